/*
 * Plays the sampling hardware of a simulated board, turning light, head and amplifier settings
 * into pages of samples. The constructor hooks Fill into the board, so an interrupt raised by Fire
 * in lock step, or by the timed source in real time, is preceded by a fill. Fill chooses the page
 * half, FillChannel gathers one channel's setup and runs its front end, and the sequence word goes
 * out last. The setters and Configure take the lock that Fill holds throughout, so a change shows
 * from the next fill and not in the middle of a page.
 */
#include "board/Acquisition.h"

#include <chrono>
#include <cmath>

namespace board
{
namespace
{
// Bits of the FPGA control word, channel A first. With the three-bit input selects below, 0x50
// means A enabled with input 1, and 0x620 means B enabled with input 3.
constexpr std::uint32_t kEnableBit[2] = {1u << 4, 1u << 5};
constexpr int kInputShift[2] = {6, 9};
} // namespace

Acquisition::Acquisition(Board& board) : m_board(board), m_ch{Channel(101), Channel(202)}
{
    m_board.SetAcquisitionFill([this](Board& b) { Fill(b); });
}

Acquisition::~Acquisition()
{
    // Both callbacks capture this, so they are taken back before the members go, the one that
    // raises interrupts first.
    StopRealTime();
    m_board.SetAcquisitionFill(nullptr);
}

bool Acquisition::Fire(unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        if (!m_board.FireMeasurementInterrupt(true)) return false;
    return true;
}

void Acquisition::StartRealTime()
{
    // A second start changes nothing, so the running schedule in m_next is kept.
    if (m_realTime.exchange(true)) return;
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000);
    // Set before the source is installed, because the callback reads it.
    m_next = clock::now() + period;
    // Each interrupt is filled and raised by the measurement thread's own wait, so that
    // no thread of the board wakes for it; a few that fall due together come one wait
    // after another.
    platform::mmio::SetInterruptSource(Board::kMeasurementInterrupt,
                                       [this, period]
                                       {
                                           const auto now = clock::now();
                                           // Not due yet: ask to be called when a whole batch is
                                           // due. With m_next at 5 ms the answer is 14 ms, and the
                                           // ten interrupts due from 5 to 14 ms then go out one
                                           // per call.
                                           if (now < m_next) return m_next + (kBatch - 1) * period;
                                           // Far behind (a stalled host): skip, as a missed
                                           // interrupt would be lost on the board too.
                                           if (now - m_next > (kBatch + 5) * period) m_next = now;
                                           m_next += period;
                                           m_board.FireMeasurementInterrupt(false);
                                           return now;
                                       });
}

void Acquisition::StopRealTime()
{
    if (m_realTime.exchange(false))
        platform::mmio::SetInterruptSource(Board::kMeasurementInterrupt, nullptr);
}

void Acquisition::SetNoise(int channel, double rms)
{
    std::lock_guard lock(m_lock);
    m_ch[channel ? 1 : 0].noise = rms;
}

void Acquisition::SetHeadTemperature(int channel, double celsius)
{
    std::lock_guard lock(m_lock);
    m_ch[channel ? 1 : 0].temperature = celsius;
}

void Acquisition::SetTrigger(int channel, bool level)
{
    std::lock_guard lock(m_lock);
    m_ch[channel ? 1 : 0].trigger = level;
}

void Acquisition::SetCalibration(int channel, const AnalogCalibration& cal)
{
    std::lock_guard lock(m_lock);
    m_ch[channel ? 1 : 0].cal = cal;
}

Acquisition::Inputs Acquisition::ParseInputs(const std::string& boardJson)
{
    json::Value root;
    try
    {
        root = json::Parse(boardJson);
    }
    catch (const json::ParseError& e)
    {
        throw ConfigError(e.what());
    }
    Inputs in;
    const json::Value* channels = root.Find("channels");
    // Without a channels array both channels keep the defaults.
    if (!channels || !channels->IsArray()) return in;
    auto number = [](const json::Value& v, const std::string& key, double lo, double hi)
    {
        // Written as a negated range test so that NaN is refused too.
        if (!v.IsNumber() || !(v.AsNumber() >= lo && v.AsNumber() <= hi))
            throw ConfigError(key + " must be a number from " + std::to_string(lo) + " to " +
                              std::to_string(hi));
        return v.AsNumber();
    };
    for (std::size_t i = 0; i < channels->AsArray().size() && i < 2; ++i)
    {
        const json::Value& c = channels->AsArray()[i];
        const std::string key = "channels[" + std::to_string(i) + "]";
        if (const json::Value* light = c.Find("light"))
            if (const json::Value* n = light->Find("noise"))
                in.noise[i] = number(*n, key + ".light.noise", 0.0, 1e9);
        if (const json::Value* t = c.Find("temperature"))
            in.temperature[i] = number(*t, key + ".temperature", -50.0, 150.0);
    }
    return in;
}

void Acquisition::Configure(const Inputs& inputs)
{
    // Noise and temperature are both replaced, so a key absent from the parsed text returns to its
    // default and not to the earlier setting. Trigger and calibration stay.
    std::lock_guard lock(m_lock);
    for (int ch = 0; ch < 2; ++ch)
    {
        m_ch[ch].noise = inputs.noise[ch];
        m_ch[ch].temperature = inputs.temperature[ch];
    }
}

FrontEndSetup Acquisition::LastSetup(int channel) const
{
    std::lock_guard lock(m_lock);
    // A disabled channel still reports the setup of its last enabled fill.
    return m_ch[channel ? 1 : 0].last;
}

void Acquisition::Fill(Board& board)
{
    std::lock_guard lock(m_lock);
    AcquisitionPages& pages = board.GetAcquisitionPages();
    // Sequences 7 and 8 pick half 0, which becomes 9, and the next fill picks half 1. A tie, as on
    // fresh pages, picks half 0.
    const std::uint32_t control = board.GetFpga().Control();
    // The older half of channel A's pair is filled; channel B's follows the same half.
    const int half = pages.Load(0, kPageSequenceWord) > pages.Load(1, kPageSequenceWord) ? 1 : 0;
    ++m_sequence;
    for (int ch = 0; ch < 2; ++ch)
    {
        const int page = ch * 2 + half;
        if (control & kEnableBit[ch])
        {
            FillChannel(board, ch, control, m_words.data());
            pages.Store(page, m_words.data(), kPageSamples);
        }
        // Published for a disabled channel as well: channel A's words choose the half for both, so
        // the halves must go on alternating while A is off.
        pages.Publish(page, kPageSequenceWord, m_sequence);
    }
    // Counted after both channels, so that they share one start time.
    m_interrupts.fetch_add(1);
}

// Called with m_lock held; page must have room for kPageSamples words.
void Acquisition::FillChannel(Board& board, int ch, std::uint32_t control, std::uint32_t* page)
{
    Channel& c = m_ch[ch];
    AnalogBoard* analog = board.Analog(ch);
    const Light light = board.GetLight(ch);

    FrontEndSetup s;
    s.cal = c.cal;
    s.inputSelect = static_cast<int>((control >> kInputShift[ch]) & 7u);
    s.light.wavelength = light.wavelength;
    s.light.noise = c.noise;
    s.light.temperature = c.temperature;
    s.light.trigger = c.trigger;
    if (light.frequency > 0.0)
    {
        // A pulse train of the configured mean power.
        s.light.pulseRate = light.frequency;
        // 1 mW at 100 Hz gives 10 uJ per pulse.
        s.light.pulseEnergy = light.power / light.frequency;
    }
    else
        s.light.power = light.power;

    bool attenuated = false;
    if (analog)
    {
        s.amp = DecodeAmplifier(analog->Expander(AnalogBoard::kU23)->Output(),
                                analog->Expander(AnalogBoard::kU25)->Output(),
                                analog->Expander(AnalogBoard::kU26)->Output());
        attenuated = AttenuatorIn(analog->Expander(AnalogBoard::kU22)->InputPort());
        if (analog->HeadPlugged())
        {
            // Copied and compared only after a change (the count is read first, so a
            // change during the copy is seen by the next fill).
            const HeadEeprom& eeprom = analog->Head();
            const std::uint64_t changes = eeprom.Changes();
            // The empty test catches a head plugged in again: unplugging clears the image but
            // leaves the remembered change count, which may still match.
            if (&eeprom != c.imageOf || changes != c.imageChanges || c.image.empty())
            {
                c.imageOf = &eeprom;
                c.imageChanges = changes;
                std::vector<std::uint8_t> image = eeprom.Image();
                if (image != c.image)
                {
                    c.image = std::move(image);
                    c.optics = DecodeHeadOptics(c.image);
                    c.head = ToDescription(c.optics);
                }
            }
        }
        else if (!c.image.empty())
        {
            c.image.clear();
            c.optics = HeadOptics{};
            c.head = HeadDescription{};
        }
    }
    // A plugged head whose image does not decode as valid counts as no head.
    if (c.optics.valid && analog && analog->HeadPlugged())
    {
        s.responsivity = HeadResponsivity(c.head, light.wavelength, attenuated);
        // Heads of families 4 and 5 drive the amplifier negative (the program mirrors them).
        s.polarity = (c.optics.family == 4 || c.optics.family == 5) ? -1 : 1;
        // Thermal heads lag the light by their time constant.
        if (c.optics.family == 2 || c.optics.family == 5) s.timeConstant = c.optics.timeConstant;
    }
    else
        s.responsivity = 0.0; // no head: nothing reaches the amplifier

    // Time comes from the interrupt count, not a clock. 250 samples of 4 us fill exactly 1 ms, so
    // the signal runs on from page to page however late the interrupts are.
    const double t0 = static_cast<double>(m_interrupts.load()) * kInterruptPeriod;
    c.frontEnd.FillSamples(s, t0, kSamplePeriod, page, kPageSamples);
    // Must follow FillSamples, since it replaces one of the words just written.
    if (s.inputSelect == kInputThermistor)
        page[kPageThermistorWord] = ThermistorCount(c.temperature, c.optics.thermCoeffs);

    // The pulse period in steps of 50 ns: 100 Hz gives 200000. Steady light gives 0.
    board.GetFpga().SetPeriodCount(
        ch, light.frequency > 0.0 ? static_cast<std::uint32_t>(std::lround(2e7 / light.frequency))
                                  : 0u);
    c.last = s;
}
} // namespace board
