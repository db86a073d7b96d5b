#include "instrument/MeasurementEngine.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "datamap/DigitalFilter.h"
#include "datamap/ModeUnitTables.h"
#include "datamap/QuorException.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/Housekeeping.h"
#include "instrument/LookupTable.h"
#include "instrument/PowerManagement.h"
#include "instrument/SaveToFlash.h"
#include "platform/mmio/Mmio.h"
#include "ui/shell/MainFrame.h"

#include <cfloat>
#include <cmath>

namespace
{
// The hooks are set from outside while the measurement thread may be running, hence atomics. Null
// means not connected, and the call is skipped.
std::atomic<CMeasurementEngine::Hook> g_powerTick{nullptr};
std::atomic<CMeasurementEngine::Hook> g_displayUpdate{nullptr};
std::atomic<CMeasurementEngine::Hook> g_housekeeping{nullptr};
std::atomic<CMeasurementEngine::SaveHook> g_save{nullptr};

void PowerTick()
{
    if (auto fn = g_powerTick.load())
        return fn();
    CPowerManagement::GetInstance()->Tick();
}

void DisplayUpdate()
{
    if (auto fn = g_displayUpdate.load())
        return fn();
    if (CMainFrame* frame = GetMainFrame())
        frame->SignalDisplayUpdate();
}

void WakeHousekeeping()
{
    if (auto fn = g_housekeeping.load())
        return fn();
    CHousekeeping::Trigger();
}

void Save(int index)
{
    if (auto fn = g_save.load())
        return fn(index);
    if (CSaveToFlash* saver = CSaveToFlash::GetInstance(static_cast<BYTE>(index)))
        saver->Trigger();
}

// The samples fill words 0 to 249 and the sequence word follows directly. In a sample word the low
// 16 bits are the count and the bits from 16 up carry markers, so the count must be masked out
// before use.
constexpr int kSamples = 250;
constexpr int kSequenceWord = 250;
constexpr int kThermistorWord = 249;
constexpr DWORD kPeakBit = 1u << 16;
constexpr DWORD kBaselineBit = 1u << 18;
constexpr DWORD kTriggerBit = 1u << 19;
// Modes that need no marker bits convert every 25th sample: 0, 25, ... 225, ten for a full page.
constexpr int kStep = 25;

// A page's sequence word: the board stores it after the samples, with release.
DWORD SequenceOf(DWORD* page)
{
    return std::atomic_ref<DWORD>(page[kSequenceWord]).load(std::memory_order_acquire);
}

// An ideal board, for a channel without analog-board data.
constexpr double kDecade[8] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
// With the offset below, the 16-bit count spans a range symmetric about zero: in amplifier mode 0
// at range 0, count 0 gives -2.5e-9 and count 65535 gives 65535 * 7.629511e-14 - 2.5e-9 = +2.5e-9.
// Each higher range is ten times wider. The range must be 0 to 7, the size of kDecade.
double NominalGain(int ampMode, int range) { return (ampMode ? 7.629511e-8 : 7.629511e-14) * kDecade[range]; }
double NominalOffset(int ampMode, int range) { return (ampMode ? -2.5e-3 : -2.5e-9) * kDecade[range]; }

// Passes the thermistor reading waits for the input to settle, and skips afterwards.
constexpr int kSettlePasses = 2;

// A peak-to-peak single shot spans this many passes (the continuous one MEASTIMEOUT).
constexpr UINT kSingleShotPasses = 1000;

// Families 4 and 5 drive the amplifier negative: their counts are mirrored.
bool IsMirrored(int type) { return type == DETECTOR_FAMILY_4 || type == DETECTOR_FAMILY_5; }

unsigned CountOf(DWORD word) { return word & 0xFFFFu; }

// A power difference in dBm; none (below FLT_MIN) reads as a floor by the head.
float DbmOf(int type, float d)
{
    if (d < FLT_MIN)
        d = type == DETECTOR_PHOTODIODE ? 1.1e-14f : 0.001f;
    return 10.0f * std::log10(d) + 30.0f;
}
} // namespace

struct CMeasurementEngine::Sample
{
    unsigned n = 0; // count (mirrored for families 4 and 5)
    float a = 0;    // amplifier value, A or V
    float u = 0;    // in the unit, before the user's scaling
    float w = 0;    // the reading
    bool raw = false;
};

struct CMeasurementEngine::Pass
{
    int ch;
    const DWORD* page;
    CDataManager* dm;
    CLookupTable* t;
    CDetectorData* det;

    // snapshot
    int type = DETECTOR_NONE;
    int mode = MODE_NONE;
    int units = UNITS_WATTS;
    int range = 0;
    float zero = 0.0f;
    bool scaling = false;
    float limit = 0.0f; // over-range at the amplifier
    bool newUnits = false;

    // the range's calibration
    double g = 0.0, o = 0.0;
    float gf = 0.0f, of = 0.0f;
    unsigned mirror = 0;

    // trigger window
    int start = 0, end = kSamples;
    int state = TRIGGER_STATE_ARMED;
    int trigStop = TRIGGER_STOP_NONE;

    // the thermopile's value of this pass
    float v = 0.0f;
    bool vRaw = false;
    unsigned vCount = 0;

    // One sample of the page: its count, amplifier value, value in the unit and reading;
    // a sample over the limit makes the channel raw. Inline: the modes call it per sample.
    Sample Convert(DWORD word) const
    {
        Sample s;
        s.n = CountOf(word);
        if (IsMirrored(type))
            s.n = (mirror - s.n) & 0xFFFFu;
        s.a = static_cast<float>(s.n) * gf + of;
        if (s.a < limit)
        {
            s.u = t->ConvertUnits(s.a - zero, units);
            s.w = Scaled(s.u);
        }
        else
        {
            dm->SetRawMode(ch, 1);
            s.raw = true;
            s.u = s.w = -FLT_MAX;
        }
        return s;
    }

    // The user's scaling of a value in the unit.
    float Scaled(float u) const
    {
        if (!scaling || u == FLT_MAX || u == -FLT_MAX)
            return u;
        const float w = (u * t->m_multiplier1 + t->m_offset1) * t->m_multiplier2;
        return std::isfinite(w) ? w : FLT_MAX;
    }
};

void CMeasurementEngine::SetPowerTickHook(Hook h) { g_powerTick.store(h); }
void CMeasurementEngine::SetDisplayUpdateHook(Hook h) { g_displayUpdate.store(h); }
void CMeasurementEngine::SetHousekeepingHook(Hook h) { g_housekeeping.store(h); }
void CMeasurementEngine::SetSaveHook(SaveHook h) { g_save.store(h); }

// Returns only when the thread has either registered its interrupt or given up; m_running tells
// the two apart.
CMeasurementEngine::CMeasurementEngine()
    : m_dm(CDataManager::GetInstance()), m_fpga(CFPGAInterface::GetInstance())
{
    // Manual reset, so the signal stays set once the thread has given it, no matter when the wait
    // below begins.
    m_ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A page that fails to map stays null. Heartbeat then leaves out the channel passes but still
    // runs the hooks and the periodic work.
    for (int i = 0; i < kPages; ++i)
        m_pages[i] = static_cast<DWORD*>(MmMapIoSpace(kPagePhys[i], kPageBytes, FALSE));
    m_thread = CreateThread(nullptr, 0, MeasurementISThreadProc, this, 0, nullptr);
    if (!m_thread)
        throw CQuorException(L"CMeasurementEngine", L"CMeasurementEngine()", L"Failed to create measurement IST");
    CeSetThreadPriority(m_thread, 254);
    // The thread reads its settings once; let it register before the caller goes on.
    WaitForSingleObject(m_ready, INFINITE);
}

// The stop flag must be set before the event is signalled: the thread waits without a timeout and
// tests the flag right after waking. The handles are closed only after the thread has ended, since
// it waits on m_event until then.
CMeasurementEngine::~CMeasurementEngine()
{
    m_stop.store(true);
    // Null when Start failed before creating the event; the thread has then ended by itself.
    if (m_event)
        SetEvent(m_event);
    if (m_thread)
    {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_event)
        CloseHandle(m_event);
    if (m_ready)
        CloseHandle(m_ready);
}

DWORD CMeasurementEngine::MeasurementISThreadProc(LPVOID param)
{
    auto* self = static_cast<CMeasurementEngine*>(param);
    try
    {
        self->Run();
    }
    catch (const CQuorException& e)
    {
        // Nothing can measure without the interrupt; say why and end the thread.
        OutputDebugString(e.GetErrorMessage().GetString());
        self->m_running.store(false);
        // The constructor waits for this event without a timeout, so it has to be signalled on
        // failure too.
        SetEvent(self->m_ready);
    }
    return 0;
}

// Runs on the measurement thread, before the first wait. A failure throws and is caught in
// MeasurementISThreadProc.
void CMeasurementEngine::Start()
{
    CDataManager* dm = m_dm;
    m_channels = dm->GetAnalogChan();
    // Clamped to 0 to 2, because the count indexes the page pairs and the lookup tables.
    if (m_channels < 0)
        m_channels = 0;
    if (m_channels > 2)
        m_channels = 2;
    for (int ch = 0; ch < m_channels; ++ch)
    {
        CLookupTable* t = CLookupTable::GetInstance(ch);
        t->m_armed = 1;
        t->m_stopPending = 0;
        t->m_rmsOldest = t->m_rmsNewest = t->m_rmsCount = 0;
        CAmplifierData* amp = dm->GetAmplifierData(ch);
        // The sign is negative so that a pulse going down at the amplifier yields a positive peak
        // in modes 6 and 7. Without board data 2.004 stands in for the calibrated gain.
        t->m_pulseScale = -static_cast<float>(amp ? amp->GetPlsCalGain() : 2.004);
    }
    // Auto reset: each wait consumes one signal, and several interrupts during a long pass
    // collapse into a single wake-up.
    m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        throw CQuorException(L"CMeasurementEngine", L"MeasurementISThreadProc()",
                             L"Failed to create measurement IST event");
    if (!InterruptInitialize(SYSINTR_MEASUREMENT, m_event, nullptr, 0))
        throw CQuorException(L"CMeasurementEngine", L"MeasurementISThreadProc()",
                             L"Failed to initialize measurement interrupt");
    CFPGAInterface* fpga = m_fpga;
    // The channels are enabled last, once the event is bound to the interrupt.
    fpga->SetChannelEnable(0, 1);
    fpga->SetChannelEnable(1, 1);
}

void CMeasurementEngine::Run()
{
    Start();
    m_running.store(true);
    SetEvent(m_ready);
    while (!m_stop.load())
    {
        WaitForSingleObject(m_event, INFINITE);
        if (m_stop.load())
            break;
        // Acknowledged before the work, so the next interrupt can already be signalled while this
        // pass is still running.
        InterruptDone(SYSINTR_MEASUREMENT);
        Heartbeat();
    }
    InterruptDisable(SYSINTR_MEASUREMENT);
    m_running.store(false);
}

void CMeasurementEngine::Heartbeat()
{
    CDataManager* dm = m_dm;

    const int priority = dm->GetMeasPriority();
    if (priority != m_lastPriority)
    {
        CeSetThreadPriority(GetCurrentThread(), priority);
        m_lastPriority = priority;
    }

    PowerTick();

    std::uint32_t c = m_count.load();
    if (c % kDisplayPeriod == 0)
        DisplayUpdate();
    m_count.store(++c);

    const std::uint32_t r = c % 3000;
    dm->SetBlinkPhase(r >= 1000 ? 1 : 0);
    const BOOL led = r < 500 ? TRUE : FALSE;
    if (led != m_led)
    {
        m_fpga->SetLED(static_cast<BYTE>(led));
        m_led = led;
    }

    if (c % kHousekeepingPeriod == 0 && dm->GetPwrMgmtState() != PWR_MGMT_OFF)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (CDataStore* store = dm->GetDataStore(ch))
                if (store->GetCapacity() > 0 && store->GetCount() == store->GetCapacity())
                    store->ComputeStatistics();
        WakeHousekeeping();
    }

    if (c % kSavePeriod == 0 && dm->GetCalibration() == 0)
    {
        for (int ch = 0; ch < m_channels; ++ch)
            if (CDetectorData* det = dm->GetDetectorData(ch))
                if (det->TestAndClearDirty())
                    Save(ch);
        if (dm->TestAndClearSettingsChanged())
            Save(2);
    }

    if (!m_pages[0] || !m_pages[1] || !m_pages[2] || !m_pages[3])
        return;
    const int half = SequenceOf(m_pages[0]) > SequenceOf(m_pages[1]) ? 0 : 1;
    for (int ch = 0; ch < m_channels; ++ch)
    {
        // The board keeps filling while the pass runs: take the fresh half whole first.
        DWORD* page = m_pages[ch * 2 + half];
        SequenceOf(page);
        DWORD words[kSamples];
        for (int i = 0; i < kSamples; ++i)
            words[i] = std::atomic_ref<DWORD>(page[i]).load(std::memory_order_relaxed);
        ChannelPass(ch, words);
    }
}

void CMeasurementEngine::ChannelPass(int ch, const DWORD* page)
{
    Pass p{ch, page, m_dm, CLookupTable::GetInstance(ch), m_dm->GetDetectorData(ch)};
    TakeSnapshot(p);
    RestartFiltersOnNewUnits(p);
    if (!CalibrateRange(p))
        return;
    MeasureFrequency(p);
    FindTriggerWindow(p);
    ReadThermopile(p);
    if (p.dm->GetRdgDetTemp(ch) == 1)
        return ReadDetectorTemperature(p);
    if (!IsMeasuring(p))
        return;
    HandleMode(p);
    CountStopTime(p);
}

// The channel's settings into its lookup table, once per pass.
void CMeasurementEngine::TakeSnapshot(Pass& p)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    t->m_detectorType = dm->GetDetectorType(ch);
    t->m_range = static_cast<WORD>(dm->GetRange(ch));
    t->m_ampMode = dm->GetAmpMode(ch);
    t->m_mode = dm->GetMode(ch);
    t->m_units = static_cast<WORD>(dm->GetUnits(ch));
    t->m_wavelength = dm->GetWL(ch);
    t->m_responsivity = dm->GetResponsivity(ch);
    t->m_refValue = dm->GetRefValue(ch);
    t->m_zeroOffset = dm->GetZeroOffset(ch);
    t->m_spotSize = dm->GetSpotSize(ch);
    t->m_rmsFreq = dm->GetRMSFreq(ch);
    t->m_multiplier1 = dm->GetMultiplier1(ch);
    t->m_offset1 = dm->GetOffset1(ch);
    t->m_multiplier2 = dm->GetMultiplier2(ch);
    t->m_scalingActive = dm->IsScalingActive(ch) ? 1 : 0;
    float limit = dm->GetSatLevel(ch);
    if (t->m_detectorType == DETECTOR_PHOTODIODE)
        limit *= t->m_spotSize;
    else if (t->m_detectorType == DETECTOR_THERMOPILE)
        limit *= t->m_responsivity;
    t->m_overRangeLimit = limit;
    const UINT window = dm->GetRMSWindow(ch);
    if (window != t->m_rmsWindow)
    {
        t->m_rmsWindow = window;
        t->m_accumulator = 0.0;
        t->m_rmsOldest = t->m_rmsNewest = t->m_rmsCount = 0;
    }

    p.type = t->m_detectorType;
    p.mode = t->m_mode;
    p.units = t->m_units;
    p.range = t->m_range;
    p.zero = t->m_zeroOffset;
    p.scaling = t->m_scalingActive != 0;
    p.limit = limit;
}

// Readings of two units never share a filter: a new unit starts the digital filter (and
// the thermopile's smoothing) afresh, here rather than in the setter, so that no sample
// of the old unit follows the reset.
void CMeasurementEngine::RestartFiltersOnNewUnits(Pass& p)
{
    CLookupTable* t = p.t;
    p.newUnits = t->m_units != t->m_filteredUnits && t->m_filteredUnits != CLookupTable::kNoUnits;
    if (p.newUnits)
        p.dm->GetDigitalFilterObject(p.ch)->Reset();
    t->m_filteredUnits = t->m_units;
}

// The gain and offset of the range in use, the mirror point of the negative families
// and the head's time constant.
bool CMeasurementEngine::CalibrateRange(Pass& p)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    const int range = p.range;
    if (range >= CLookupTable::kRanges)
    {
        // No amplifier range of that number: no valid reading.
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLMC(ch, 65535);
        return false;
    }
    const bool voltage = t->m_ampMode != I2C_AMP_CURRENT;
    if (CAmplifierData* amp = dm->GetAmplifierData(ch))
        amp->GetAmp(voltage ? TRUE : FALSE, range, p.g, p.o);
    else
    {
        p.g = NominalGain(voltage, range);
        p.o = NominalOffset(voltage, range);
    }
    p.gf = static_cast<float>(p.g);
    p.of = static_cast<float>(p.o);
    if (p.g != 0.0)
    {
        const double m = -2.0 * p.o / p.g;
        p.mirror = m > 0.0 && m < 4294967296.0 ? static_cast<unsigned>(m) & 0xFFFFu : 0u;
    }
    if (p.det)
        t->m_K = p.det->GetTimeConstant();
    return true;
}

void CMeasurementEngine::MeasureFrequency(Pass& p)
{
    const DWORD period = m_fpga->GetFreqCount(static_cast<BYTE>(p.ch));
    // A stopped period counter means no frequency, not an infinite one.
    p.dm->SetLMFreq(p.ch, period ? 2e7f / static_cast<float>(period) : 0.0f);
}

// Where in the page the measurement starts and ends, by the external trigger input.
void CMeasurementEngine::FindTriggerWindow(Pass& p)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    const DWORD* page = p.page;
    const bool ext = (dm->GetTriggerExtEnable() >> ch) & 1u;
    p.state = dm->GetTrigState(ch);
    const int trigStart = dm->GetTrigStart(ch);
    p.trigStop = dm->GetTrigStop(ch);
    // A single shot already taken waits for a new trigger, where the board asks for it.
    if (p.state == TRIGGER_STATE_TRIGGERED && (dm->GetHWConfig() & 1u) && !t->m_armed &&
        IsSingleShotMode(p.mode))
    {
        p.state = TRIGGER_STATE_ARMED;
        dm->SetTrigState(ch, TRIGGER_STATE_ARMED);
    }
    if (p.state == TRIGGER_STATE_TRIGGERED)
    {
        if (p.trigStop == TRIGGER_STOP_TRIG_IN && ext)
        {
            bool found = false;
            for (int i = 0; i < kSamples; ++i)
            {
                t->m_trigBit = (page[i] & kTriggerBit) ? 1 : 0;
                if (t->m_trigBit && !t->m_prevTrigBit && !found)
                {
                    p.end = i;
                    t->m_stopPending = 1;
                    found = true;
                }
                t->m_prevTrigBit = t->m_trigBit;
            }
        }
    }
    else if (p.state == TRIGGER_STATE_ARMED)
    {
        if (trigStart == TRIGGER_START_TRIG_IN && ext)
        {
            for (int i = 0; i < kSamples; ++i)
            {
                t->m_trigBit = (page[i] & kTriggerBit) ? 1 : 0;
                if (t->m_trigBit && !t->m_prevTrigBit && p.start == 0)
                {
                    p.start = i;
                    p.state = TRIGGER_STATE_TRIGGERED;
                    t->ResetStatistics();
                    dm->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
                }
                t->m_prevTrigBit = t->m_trigBit;
            }
        }
    }
}

// The thermopile's value, predicted and smoothed, on every pass whatever the mode.
void CMeasurementEngine::ReadThermopile(Pass& p)
{
    if (p.type != DETECTOR_THERMOPILE)
        return;
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    // A stop edge on the first sample leaves no sample before it: use sample 0.
    const int idx = p.end > 0 ? p.end - 1 : 0;
    p.vCount = CountOf(p.page[idx]);
    const float amp = static_cast<float>(p.vCount * p.g + p.o);
    const float value = static_cast<float>(static_cast<double>(amp) - 8e-6);
    if (value < p.limit)
    {
        dm->SetRawMode(ch, 0);
        dm->SetLMVBU(ch, value);
        const float conv = t->ConvertUnits(value, p.units);
        if (p.newUnits && conv != FLT_MAX) t->RestartPrediction(conv);
        p.v = conv == FLT_MAX ? FLT_MAX : t->ProcessValue(ch, conv) - p.zero;
    }
    else
    {
        dm->SetRawMode(ch, 1);
        p.vRaw = true;
        p.v = -FLT_MAX;
    }
}

// The head's thermistor, read once the input has settled on it; the responsivity then
// follows the temperature, and the pass skips while the input settles back.
void CMeasurementEngine::ReadDetectorTemperature(Pass& p)
{
    CDataManager* dm = p.dm;
    const int ch = p.ch;
    CDetectorData* det = p.det;
    ++m_settle[ch];
    if (m_settle[ch] <= kSettlePasses)
        return;
    CFPGAInterface* fpga = m_fpga;
    if (fpga->GetInputSelect(static_cast<BYTE>(ch)) == CFPGAInterface::kInputThermistor)
    {
        const unsigned n = CountOf(p.page[kThermistorWord]);
        const float x = static_cast<float>(n) * 0.0007629511f - 25.0f;
        float T = 0.0f;
        if (x > 0.001f)
        {
            float c[3] = {1.129241f, 2.341077f, 0.8775468f};
            if (det)
                det->GetRdbkThermCoeffs(c);
            const double L = std::log(1000.0 * x);
            T = static_cast<float>(1e7 / (c[0] * 10000.0 + (c[1] * 1000.0 + c[2] * L * L) * L) - 273.15);
        }
        dm->SetDetectorTemp(ch, T);
        if (det)
            dm->SetResponsivity(ch, det->GetResponsivity(static_cast<short>(p.t->m_wavelength),
                                                         dm->GetAttenuator(ch)));
        fpga->SetInputSelect(static_cast<BYTE>(ch), CFPGAInterface::InputOf(p.mode));
        dm->SetRdgDetTemp(ch, 0);
        m_settle[ch] = kSettlePasses;
    }
    else
    {
        // The input was switched away before the thermistor could be read (a mode
        // change): give the reading up rather than leave the channel parked.
        dm->SetRdgDetTemp(ch, 0);
        m_settle[ch] = 0;
    }
}

bool CMeasurementEngine::IsMeasuring(Pass& p)
{
    const int ch = p.ch;
    if (m_settle[ch] != 0)
    {
        --m_settle[ch];
        return false;
    }
    if (p.state != TRIGGER_STATE_TRIGGERED)
        return false;
    if (p.t->m_stopPending)
    {
        p.t->m_stopPending = 0;
        p.dm->SetTrigState(ch, TRIGGER_STATE_ARMED);
        return false;
    }
    return true;
}

// The mode's own work; every mode waits while the range changes.
void CMeasurementEngine::HandleMode(Pass& p)
{
    p.dm->SetRawMode(p.ch, 0);
    if (p.dm->GetRangeing(p.ch) != 0 && IsMeasurementMode(p.mode))
        return;
    // The mode's handler, picked once per pass (a switch, so that the compiler inlines it).
    switch (p.mode)
    {
    case MODE_CW_CONTINUOUS: return CwContinuous(p);
    case MODE_CW_SINGLE: return CwSingle(p);
    case MODE_CW_INTEGRATE: return CwIntegrate(p);
    case MODE_PKPK_CONTINUOUS: return PeakToPeakContinuous(p);
    case MODE_PKPK_SINGLE: return PeakToPeakSingle(p);
    case MODE_PULSE_CONTINUOUS: return PulseContinuous(p);
    case MODE_PULSE_SINGLE: return PulseSingle(p);
    case MODE_RMS: return Rms(p);
    default: return NoReading(p);
    }
}

// Stop after a count of passes.
void CMeasurementEngine::CountStopTime(Pass& p)
{
    if (p.trigStop != TRIGGER_STOP_TIME)
        return;
    ++p.t->m_stopTimeCounter;
    if (static_cast<int>(p.t->m_stopTimeCounter) > p.dm->GetTrigStopTime(p.ch))
        p.t->m_stopPending = 1;
}

// ---------------------------------------------------------------- what the handlers share

void CMeasurementEngine::SetReading(Pass& p, const Sample& s)
{
    p.dm->SetLMV(p.ch, s.w);
    p.dm->SetLDMV(p.ch, s.u);
    p.dm->SetLMC(p.ch, s.n);
}

void CMeasurementEngine::SetReadingFromThermopile(Pass& p)
{
    CDataManager* dm = p.dm;
    const int ch = p.ch;
    if (p.vRaw)
    {
        dm->SetRawMode(ch, 1);
        dm->SetLMV(ch, -FLT_MAX);
        dm->SetLDMV(ch, -FLT_MAX);
    }
    else
    {
        dm->SetLMV(ch, p.Scaled(p.v));
        dm->SetLDMV(ch, p.v);
    }
    dm->SetLMC(ch, p.vCount);
}

// The running extremes of a peak-to-peak period over this page's samples.
void CMeasurementEngine::CollectExtremes(Pass& p, Sample& last)
{
    CLookupTable* t = p.t;
    for (int i = p.start; i < p.end; i += kStep)
    {
        last = p.Convert(p.page[i]);
        if (last.raw)
        {
            t->m_runningMax = FLT_MAX;
            t->m_runningMin = -FLT_MAX;
            continue;
        }
        // A level in dBm has no difference: the extremes are taken in W.
        const float u = p.units == UNITS_DBM ? t->ConvertUnits(last.a - p.zero, UNITS_WATTS) : last.u;
        if (u == FLT_MAX)
        {
            // No valid value (no responsivity): the period has no reading.
            t->m_runningMax = FLT_MAX;
            continue;
        }
        if (u > t->m_runningMax)
            t->m_runningMax = u;
        if (u < t->m_runningMin)
            t->m_runningMin = u;
    }
    p.dm->SetLMVBU(p.ch, last.a);
}

void CMeasurementEngine::DeliverPeakToPeak(Pass& p, const Sample& last)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    t->m_heldMax = t->m_runningMax;
    t->m_heldMin = t->m_runningMin;
    if (t->m_heldMin == FLT_MAX)
    {
        // Not one valid sample in the period (none at all, or no responsivity).
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLDMV(ch, FLT_MAX);
    }
    else if (t->m_heldMax == FLT_MAX || t->m_heldMin == -FLT_MAX)
    {
        dm->SetLMV(ch, -FLT_MAX);
        dm->SetLDMV(ch, -FLT_MAX);
    }
    else
    {
        float d = t->m_heldMax - t->m_heldMin;
        if (p.units == UNITS_DBM)
            d = DbmOf(p.type, d);
        dm->SetLMV(ch, p.Scaled(d));
        dm->SetLDMV(ch, d);
    }
    dm->SetLMC(ch, last.n);
}

// Every sample of the window (raw counts): baselines hold the minimum, each peak gives
// a reading; a single shot disarms on its peaks.
void CMeasurementEngine::FindPulses(Pass& p, bool single)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    unsigned lastCount = 0;
    bool any = false;
    for (int i = p.start; i < p.end; ++i)
    {
        const DWORD word = p.page[i];
        const unsigned n = CountOf(word);
        lastCount = n;
        any = true;
        t->AddHistory(static_cast<unsigned short>(n));
        if (word & kBaselineBit)
        {
            const unsigned m = t->GetHistoryMin();
            t->m_heldMin = t->ConvertUnits(static_cast<float>(m) * p.gf + p.of - p.zero, p.units);
            lastCount = m;
        }
        else if (word & kPeakBit)
        {
            const float conv = t->ConvertUnits(static_cast<float>(n) * p.gf + p.of - p.zero, p.units);
            const float pulse = conv == FLT_MAX ? FLT_MAX : t->m_pulseScale * conv;
            t->m_heldMax = pulse;
            dm->SetLMP(ch, pulse);
            dm->SetLMC(ch, n);
            dm->SetPulseTimeout(ch, 0);
            const float d = (pulse == FLT_MAX || t->m_heldMin == FLT_MAX) ? FLT_MAX : pulse - t->m_heldMin;
            dm->SetLMV(ch, p.Scaled(d));
            dm->SetLDMV(ch, d);
            if (single)
                t->m_armed = 0;
        }
    }
    if (any)
        dm->SetADCCount(ch, lastCount);
}

// ---------------------------------------------------------------- the mode handlers

// A mode outside the table: no valid reading.
void CMeasurementEngine::NoReading(Pass& p)
{
    p.dm->SetLMV(p.ch, FLT_MAX);
    p.dm->SetLMC(p.ch, 65535);
}

// Every sample a reading (only the first in dBm), through the filter and the store.
void CMeasurementEngine::CwContinuous(Pass& p)
{
    if (p.type == DETECTOR_THERMOPILE)
        return SetReadingFromThermopile(p);
    CDataManager* dm = p.dm;
    const int ch = p.ch;
    Sample s;
    bool first = true;
    for (int i = p.start; i < p.end; i += kStep)
    {
        s = p.Convert(p.page[i]);
        if (first || p.units != UNITS_DBM)
            dm->SetLMV(ch, s.w);
        first = false;
    }
    if (!first)
    {
        dm->SetLDMV(ch, s.u);
        dm->SetLMVBU(ch, s.a);
        dm->SetLMC(ch, s.n);
    }
}

// One reading at the window's start, then disarmed.
void CMeasurementEngine::CwSingle(Pass& p)
{
    CLookupTable* t = p.t;
    if (!t->m_armed)
        return p.dm->SetLMC(p.ch, CountOf(p.page[kSamples - 1]));
    if (p.type == DETECTOR_THERMOPILE)
        SetReadingFromThermopile(p);
    else
    {
        const Sample s = p.Convert(p.page[p.start]);
        SetReading(p, s);
        p.dm->SetLMVBU(p.ch, s.a);
    }
    t->m_armed = 0;
}

// The energy: the power of each pass integrated over its millisecond.
void CMeasurementEngine::CwIntegrate(Pass& p)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    Sample s;
    float power;
    bool raw;
    if (p.type == DETECTOR_THERMOPILE)
    {
        power = p.v;
        raw = p.vRaw;
        s.n = p.vCount;
    }
    else
    {
        s = p.Convert(p.page[p.start]);
        dm->SetLMVBU(ch, s.a);
        power = s.u;
        raw = s.raw;
    }
    if (raw)
    {
        t->m_accumulator = 0.0;
        dm->SetRawMode(ch, 1);
        dm->SetLMV(ch, -FLT_MAX);
    }
    else if (power == FLT_MAX)
    {
        // No valid power (no responsivity): nothing to integrate.
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLDMV(ch, FLT_MAX);
    }
    else
    {
        t->m_accumulator += power * 0.001;
        const float acc = static_cast<float>(t->m_accumulator);
        dm->SetLMP(ch, power);
        dm->SetLMV(ch, p.Scaled(acc));
        dm->SetLDMV(ch, acc);
        if (p.trigStop == TRIGGER_STOP_ENERGY && t->m_accumulator > p.zero + dm->GetTrigStopVal(ch))
            t->m_stopPending = 1;
    }
    dm->SetLMC(ch, s.n);
}

// The difference of the extremes over MEASTIMEOUT passes, period after period.
void CMeasurementEngine::PeakToPeakContinuous(Pass& p)
{
    CLookupTable* t = p.t;
    Sample last;
    CollectExtremes(p, last);
    ++t->m_passCounter;
    if (t->m_passCounter < p.dm->GetMeasTimeout(p.ch))
        return p.dm->SetLMC(p.ch, last.n);
    t->m_passCounter = 0;
    DeliverPeakToPeak(p, last);
    t->m_runningMax = -FLT_MAX;
    t->m_runningMin = FLT_MAX;
}

// One peak-to-peak reading over a fixed span, then disarmed.
void CMeasurementEngine::PeakToPeakSingle(Pass& p)
{
    CLookupTable* t = p.t;
    if (!t->m_armed)
        return p.dm->SetLMC(p.ch, CountOf(p.page[kSamples - 1]));
    Sample last;
    CollectExtremes(p, last);
    ++t->m_passCounter;
    if (t->m_passCounter < kSingleShotPasses)
        return p.dm->SetLMC(p.ch, last.n);
    DeliverPeakToPeak(p, last);
    t->m_armed = 0;
}

void CMeasurementEngine::PulseContinuous(Pass& p) { FindPulses(p, false); }

void CMeasurementEngine::PulseSingle(Pass& p)
{
    if (p.t->m_armed)
        FindPulses(p, true);
}

// The RMS of the high-passed signal over a ring of the last RMSWINDOW samples.
void CMeasurementEngine::Rms(Pass& p)
{
    CDataManager* dm = p.dm;
    CLookupTable* t = p.t;
    const int ch = p.ch;
    // A window of 0 is taken as 1; the ring holds at most 2000 values.
    UINT w = t->m_rmsWindow == 0 ? 1 : t->m_rmsWindow;
    if (w > static_cast<UINT>(CLookupTable::kRmsRingSize))
        w = CLookupTable::kRmsRingSize;
    if (t->m_rmsNewest >= w || t->m_rmsOldest >= w)
        t->m_rmsNewest = t->m_rmsOldest = t->m_rmsCount = 0;
    // A first-order high-pass by the bilinear transform (2/T = 20000).
    const float f = t->m_rmsFreq;
    const float c1 = 20000.0f / (f + 20000.0f);
    const float c2 = f / (f + 20000.0f);
    Sample s;
    bool raw = false, invalid = false;
    float rms = 0.0f;
    for (int i = p.start; i < p.end; i += kStep)
    {
        s = p.Convert(p.page[i]);
        if (!s.raw && s.u == FLT_MAX)
        {
            // No valid value (no responsivity): keep it out of the filter.
            invalid = true;
            continue;
        }
        if (s.raw)
            raw = true;
        else
            t->m_P = s.u;
        t->m_Q = (t->m_P - t->m_Pp + t->m_Qp) * c1 - t->m_Qp * c2;
        t->m_Pp = t->m_P;
        t->m_Qp = t->m_Q;
        if (raw)
            continue;
        if (t->m_rmsCount < w)
            ++t->m_rmsCount;
        const double sq = t->m_Q * t->m_Q;
        t->m_rmsRing[t->m_rmsNewest] = sq;
        t->m_accumulator += sq;
        if (t->m_accumulator < 0.0)
        {
            t->m_accumulator = 0.0;
            rms = 0.0f;
        }
        else
            rms = static_cast<float>(std::sqrt(t->m_accumulator / t->m_rmsCount));
        t->m_rmsNewest = (t->m_rmsNewest + 1) % w;
        if (t->m_rmsNewest == t->m_rmsOldest)
        {
            t->m_accumulator -= t->m_rmsRing[t->m_rmsOldest];
            t->m_rmsOldest = (t->m_rmsOldest + 1) % w;
        }
    }
    if (raw)
    {
        dm->SetLMV(ch, -FLT_MAX);
        dm->SetLDMV(ch, -FLT_MAX);
    }
    else if (invalid)
    {
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLDMV(ch, FLT_MAX);
    }
    else
    {
        dm->SetLMV(ch, p.Scaled(rms));
        dm->SetLDMV(ch, rms);
    }
    dm->SetLMC(ch, s.n);
}
