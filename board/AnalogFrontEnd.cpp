/*
 * Turns light on a head into the ADC words of an acquisition page. Expander bytes become an
 * amplifier mode and range, the head's EEPROM image becomes a responsivity table and a time
 * constant, and FillSamples combines them with the light and passes each analog value through
 * CountOf. Pulse mode writes a zero line and then overlays marked peaks; the other input selects
 * follow the mean power through a first-order lag. That lag and the noise generator carry over
 * from one window to the next, so windows should be filled in time order.
 */
#include "board/AnalogFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace board
{
namespace
{
// Indexed by range. Bit 7 is clear in each pattern, so none can be taken for voltage mode, and
// DecodeAmplifier wants the whole byte to match.
constexpr std::uint8_t kCurrentPattern[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1C, 0x3C, 0x78};

// The calibration text keeps seven digits; the board's values are those digits.
double SevenDigits(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0.6e", v);
    return std::strtod(text, nullptr);
}

constexpr float kDefaultTherm[3] = {1.129241f, 2.341077f, 0.8775468f};
constexpr double kThermCountScale = 0.0007629511;
} // namespace

AmplifierSetting DecodeAmplifier(std::uint8_t u23, std::uint8_t u25, std::uint8_t u26)
{
    AmplifierSetting s;
    if (u23 & 0x80)
    {
        s.ampMode = 1;
        s.valid = true;
        // The first set bit of U25 wins, in the order 7, 6, 5; with none of them set the range is
        // 5.
        if (u25 & 0x80)
            s.range = 0;
        else if (u25 & 0x40)
            s.range = 4;
        else if (u25 & 0x20)
        {
            // Bit 0 is masked off because it is EE_DATA, so switching the EEPROMs does not disturb
            // the range. With U25 = 0x20, a U26 of 0x14 or 0x15 gives range 2.
            switch (u26 & 0x1E)
            {
            case 0x0C:
                s.range = 1;
                break;
            case 0x14:
                s.range = 2;
                break;
            case 0x18:
                s.range = 3;
                break;
            default:
                s.valid = false;
                break;
            }
        }
        else
            s.range = 5;
        return s;
    }
    // A byte that matches no pattern leaves valid false, which CountOf turns into mid-scale.
    for (int r = 0; r < 8; ++r)
        if (u23 == kCurrentPattern[r])
        {
            s.ampMode = 0;
            s.range = r;
            s.valid = true;
        }
    return s;
}

bool AttenuatorIn(std::uint8_t u22Input)
{
    return (u22Input & 0x80) == 0;
}

AnalogCalibration DefaultCalibration()
{
    // Built once: every setup starts from it, and the text round trip is not cheap.
    static const AnalogCalibration s_default = []
    {
        AnalogCalibration c{};
        double k = 1.0;
        for (int r = 0; r < 8; ++r, k *= 10.0)
        {
            // Gain and offset grow together by ten per range, so analog zero stays at the same
            // place, 2.5e-3 / 7.629511e-8 or about count 32767.5, in each range and both modes.
            c.voltGain[r] = SevenDigits(7.629511e-8 * k);
            c.voltOffset[r] = SevenDigits(-2.5e-3 * k);
            c.currGain[r] = SevenDigits(7.629511e-14 * k);
            c.currOffset[r] = SevenDigits(-2.5e-9 * k);
        }
        c.pulseGain = 2.004;
        return c;
    }();
    return s_default;
}

double HeadResponsivity(const HeadDescription& head, double wavelength, bool attenuated)
{
    const auto& t = head.table;
    if (t.empty()) return 1.0;
    const bool att = attenuated && !head.attSerial.empty();
    auto value = [&](size_t i) { return att ? t[i].attResponsivity : t[i].responsivity; };
    if (wavelength <= 0.0 || t.size() == 1) return value(0);
    // Finds the segment whose upper point is the first at or above the wavelength, stopping at the
    // last one. Beyond the table the same line carries on: points 500 nm = 0.2 and 600 nm = 0.3
    // give 0.35 at 650 nm. The table must be in rising order.
    size_t hi = 1;
    while (hi + 1 < t.size() && wavelength > t[hi].wavelength)
        ++hi;
    const size_t lo = hi - 1;
    const double w0 = t[lo].wavelength, w1 = t[hi].wavelength;
    // Two points at one wavelength would divide by zero.
    if (w1 == w0) return value(hi);
    return value(lo) + (value(hi) - value(lo)) * (wavelength - w0) / (w1 - w0);
}

namespace
{
std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 8) | b[at + 1];
}
float BeFloat(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t bits = (Be16(b, at) << 16) | Be16(b, at + 2);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
float Compact(const std::vector<std::uint8_t>& b, std::size_t at, std::uint8_t exponent)
{
    // Equals (value << 11) + (exponent << 23): the byte is added to the float's exponent field and
    // the low 12 bits of the value become the top of the mantissa. With exponent 127, value 0
    // gives 1.0 and 0x0800 gives 1.5.
    std::uint32_t bits = (Be16(b, at) + exponent * 4096u) * 2048u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

HeadOptics DecodeHeadOptics(const std::vector<std::uint8_t>& img)
{
    HeadOptics h;
    // The fixed offsets below are read without further checks and rely on this one.
    if (img.size() < kHeadImageSize) return h;
    h.family = img[512];
    // A blank or foreign image describes no head this board knows how to light.
    h.valid = h.family >= 1 && h.family <= 5;
    if (!h.valid) return h;
    h.attenuator = img[540] != 0 && img[540] != ' ' && img[540] != 0xFF;
    const float tc = BeFloat(img, 607);
    // A zero, negative or NaN time constant becomes 0, which FillSamples takes as no lag.
    h.timeConstant = tc > 0.0f ? tc * 0.33377835 : 0.0;
    for (int i = 0; i < 3; ++i)
        h.thermCoeffs[i] = BeFloat(img, 645 + 4 * static_cast<std::size_t>(i));
    const int n = img[589];
    const bool tables = img[557] == 1 || img[571] == 1;
    // The head stays valid with an empty table here, and HeadResponsivity then answers 1.0.
    if (!tables || n == 0xFF) return h;
    int w = static_cast<std::int16_t>(Be16(img, 585));
    for (int i = 0; i < n; ++i)
    {
        // Wavelengths are stored as a signed 16-bit start and unsigned byte steps, so the table
        // cannot fall: start 400 with steps 10 and 20 gives 400, 410, 430. The step byte of point
        // 0 is not used.
        if (i > 0) w += img[768 + static_cast<std::size_t>(i)];
        HeadPoint p;
        p.wavelength = w;
        p.responsivity = Compact(img, 1024 + 2 * static_cast<std::size_t>(i), img[570]);
        p.attResponsivity = h.attenuator
                                ? Compact(img, 1536 + 2 * static_cast<std::size_t>(i), img[584])
                                : p.responsivity;
        h.table.push_back(p);
    }
    return h;
}

HeadDescription ToDescription(const HeadOptics& optics)
{
    HeadDescription d;
    d.family = optics.family;
    // HeadResponsivity only tests whether the serial is empty, so one character is enough to mark
    // a fitted attenuator.
    if (optics.attenuator) d.attSerial.push_back('A');
    d.table = optics.table;
    return d;
}

std::uint16_t CountOf(double analog, const AnalogCalibration& cal, const AmplifierSetting& amp)
{
    if (!amp.valid || amp.range < 0 || amp.range > 7 || !std::isfinite(analog)) return 32768;
    const double g = amp.ampMode ? cal.voltGain[amp.range] : cal.currGain[amp.range];
    const double o = amp.ampMode ? cal.voltOffset[amp.range] : cal.currOffset[amp.range];
    // Written as a negated comparison so that a NaN gain is caught along with zero and negative
    // ones.
    if (!(g > 0.0)) return 32768;
    // Rounded to the nearest count, halves away from zero, and saturated; without a
    // library call, as this runs for every sample.
    const double n = (analog - o) / g;
    // Both limits are tested before the cast, since converting an out-of-range double to an
    // integer is undefined. In voltage range 0 of the default board, 0.5 mV gives 3.0e-3 /
    // 7.629511e-8, which rounds to 39321.
    if (!(n > 0.0)) return 0;
    if (n >= 65534.5) return 65535;
    return static_cast<std::uint16_t>(n + 0.5);
}

std::uint16_t ThermistorCount(double celsius, const float coeffs[3])
{
    // The head's coefficients are used as a set: if one is not positive, all three defaults apply.
    const bool own = coeffs && coeffs[0] > 0 && coeffs[1] > 0 && coeffs[2] > 0;
    const double A = own ? coeffs[0] : kDefaultTherm[0];
    const double B = own ? coeffs[1] : kDefaultTherm[1];
    const double C = own ? coeffs[2] : kDefaultTherm[2];
    const double target = 1e7 / (celsius + 273.15);
    // A x 10^4 + (B x 10^3 + C L^2) L rises with L = ln(ohms): bisect it.
    double lo = 0.0, hi = 30.0;
    for (int i = 0; i < 200; ++i)
    {
        const double L = 0.5 * (lo + hi);
        const double f = A * 10000.0 + (B * 1000.0 + C * L * L) * L;
        (f < target ? lo : hi) = L;
    }
    const double kohm = std::exp(0.5 * (lo + hi)) / 1000.0;
    // Undoes a count that reads as kilohms plus 25. At 25 degrees C the defaults give about 10
    // kilohms, so 35 / 0.0007629511, about 45874.
    const double n = std::round((kohm + 25.0) / kThermCountScale);
    return static_cast<std::uint16_t>(std::clamp(n, 0.0, 65535.0));
}

std::uint64_t NormalSource::Next()
{
    // A SplitMix64 step: the odd increment walks through all 64-bit states, so a seed of zero
    // works as well as another.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double NormalSource::operator()()
{
    if (m_hasSpare)
    {
        m_hasSpare = false;
        return m_spare;
    }
    for (;;)
    {
        const std::uint64_t r = Next();
        const double u = static_cast<double>(static_cast<std::int32_t>(r)) * 0x1p-31;
        const double v = static_cast<double>(static_cast<std::int32_t>(r >> 32)) * 0x1p-31;
        const double s = u * u + v * v;
        // Points outside the unit circle are drawn again, and so is the exact centre, where the
        // logarithm and the division would fail.
        if (s >= 1.0 || s == 0.0) continue;
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        m_spare = v * f;
        m_hasSpare = true;
        return u * f;
    }
}

AnalogFrontEnd::AnalogFrontEnd(std::uint32_t seed) : m_normal(seed) {}

double AnalogFrontEnd::Noise(double rms)
{
    // With no noise set nothing is drawn, so the generator does not advance.
    return rms > 0.0 ? rms * m_normal() : 0.0;
}

void AnalogFrontEnd::FillSamples(const FrontEndSetup& s, double t0, double dt, std::uint32_t* words,
                                 int n)
{
    const LightInput& L = s.light;
    const std::uint32_t trig = L.trigger ? kTriggerInput : 0u;
    const double rate = L.pulseRate > 0.0 ? L.pulseRate : 0.0;
    // A thermal head integrates the pulse train into its mean power.
    const double mean = L.power + L.pulseEnergy * rate;
    // The share of the remaining difference closed per sample; without a time constant it is 1 and
    // the power follows at once.
    const double lag = s.timeConstant > 0.0 ? 1.0 - std::exp(-dt / s.timeConstant) : 1.0;

    if (s.inputSelect == kInputPulse)
    {
        // The peak detector's output: the analog zero between pulses.
        for (int i = 0; i < n; ++i)
        {
            const double a = s.polarity * Noise(L.noise) * s.responsivity;
            words[i] = CountOf(a, s.cal, s.amp) | trig;
        }
        if (rate > 0.0 && s.cal.pulseGain != 0.0)
        {
            const double t1 = t0 + n * dt;
            // Pulse k falls at k / rate, counted from time 0 and not from the window, so the train
            // runs on across windows. The small tolerances give a pulse on a boundary to the later
            // window: at 1000 Hz the window from 1 ms to 2 ms holds only k = 1, at sample 0.
            for (double k = std::ceil(t0 * rate - 1e-9); k / rate < t1 - 1e-12; k += 1.0)
            {
                const int i = std::clamp(static_cast<int>((k / rate - t0) / dt), 0, n - 1);
                const double e = L.pulseEnergy + Noise(L.noise);
                const double a = -(e * s.responsivity) / s.cal.pulseGain;
                words[i] = CountOf(a, s.cal, s.amp) | kPeakMarker | trig;
                // A peak at sample 10 marks its baseline at 8, and one at sample 1 marks sample 0.
                // A peak at sample 0 has no earlier sample here and gets no baseline marker.
                const int b = i - kBaselineLead < 0 ? 0 : i - kBaselineLead;
                if (b != i) words[b] |= kBaselineMarker;
            }
        }
        return;
    }

    // The first window outside pulse mode sets the starting point: a thermal head starts cold,
    // others start at the mean. Pulse windows return earlier and leave the lagged power as it was.
    if (!m_lagStarted)
    {
        m_lagStarted = true;
        m_lagged = s.timeConstant > 0.0 ? 0.0 : mean;
    }
    // A steady light without noise gives one count for the whole window: convert each
    // new power once.
    double last = std::nan("");
    std::uint32_t word = 0;
    for (int i = 0; i < n; ++i)
    {
        m_lagged += (mean - m_lagged) * lag;
        const double p = m_lagged + Noise(L.noise);
        // The starting NaN equals nothing, so the first sample is always converted before word is
        // stored.
        if (!(p == last))
        {
            last = p;
            word = CountOf(s.polarity * p * s.responsivity, s.cal, s.amp) | trig;
        }
        words[i] = word;
    }
}
} // namespace board
