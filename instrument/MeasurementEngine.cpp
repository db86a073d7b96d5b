#include "instrument/MeasurementEngine.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "datamap/DigitalFilter.h"
#include "datamap/QuorException.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/LookupTable.h"
#include "platform/mmio/Mmio.h"

#include <cfloat>
#include <cmath>

namespace
{
std::atomic<CMeasurementEngine::Hook> g_powerTick{nullptr};
std::atomic<CMeasurementEngine::Hook> g_displayUpdate{nullptr};
std::atomic<CMeasurementEngine::Hook> g_housekeeping{nullptr};
std::atomic<CMeasurementEngine::SaveHook> g_save{nullptr};

void Call(const std::atomic<CMeasurementEngine::Hook>& h)
{
    if (auto fn = h.load())
        fn();
}

constexpr int kSamples = 250;
constexpr int kSequenceWord = 250;
constexpr int kThermistorWord = 249;
constexpr DWORD kPeakBit = 1u << 16;
constexpr DWORD kBaselineBit = 1u << 18;
constexpr DWORD kTriggerBit = 1u << 19;
constexpr int kStep = 25;

// A page's sequence word: the board stores it after the samples, with release.
DWORD SequenceOf(DWORD* page)
{
    return std::atomic_ref<DWORD>(page[kSequenceWord]).load(std::memory_order_acquire);
}

// An ideal board, for a channel without analog-board data.
constexpr double kDecade[8] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
double NominalGain(int ampMode, int range) { return (ampMode ? 7.629511e-8 : 7.629511e-14) * kDecade[range]; }
double NominalOffset(int ampMode, int range) { return (ampMode ? -2.5e-3 : -2.5e-9) * kDecade[range]; }

// One converted sample.
struct Sample
{
    unsigned n = 0; // count (mirrored for types 4 and 5)
    float a = 0;    // amplifier value, A or V
    float u = 0;    // in the unit, before the user's scaling
    float w = 0;    // the reading
    bool raw = false;
};
} // namespace

void CMeasurementEngine::SetPowerTickHook(Hook h) { g_powerTick.store(h); }
void CMeasurementEngine::SetDisplayUpdateHook(Hook h) { g_displayUpdate.store(h); }
void CMeasurementEngine::SetHousekeepingHook(Hook h) { g_housekeeping.store(h); }
void CMeasurementEngine::SetSaveHook(SaveHook h) { g_save.store(h); }

CMeasurementEngine::CMeasurementEngine()
    : m_dm(CDataManager::GetInstance()), m_fpga(CFPGAInterface::GetInstance())
{
    m_ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < kPages; ++i)
        m_pages[i] = static_cast<DWORD*>(MmMapIoSpace(kPagePhys[i], kPageBytes, FALSE));
    m_thread = CreateThread(nullptr, 0, MeasurementISThreadProc, this, 0, nullptr);
    if (!m_thread)
        throw CQuorException(L"CMeasurementEngine", L"CMeasurementEngine()", L"Failed to create measurement IST");
    CeSetThreadPriority(m_thread, 254);
    // The thread reads its settings once; let it register before the caller goes on.
    WaitForSingleObject(m_ready, INFINITE);
}

CMeasurementEngine::~CMeasurementEngine()
{
    m_stop.store(true);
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
        SetEvent(self->m_ready);
    }
    return 0;
}

void CMeasurementEngine::Start()
{
    CDataManager* dm = m_dm;
    m_channels = dm->GetAnalogChan();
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
        t->m_pulseScale = -static_cast<float>(amp ? amp->GetPlsCalGain() : 2.004);
    }
    m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        throw CQuorException(L"CMeasurementEngine", L"MeasurementISThreadProc()",
                             L"Failed to create measurement IST event");
    if (!InterruptInitialize(SYSINTR_MEASUREMENT, m_event, nullptr, 0))
        throw CQuorException(L"CMeasurementEngine", L"MeasurementISThreadProc()",
                             L"Failed to initialize measurement interrupt");
    CFPGAInterface* fpga = m_fpga;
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

    Call(g_powerTick);

    std::uint32_t c = m_count.load();
    if (c % kDisplayPeriod == 0)
        Call(g_displayUpdate);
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
        Call(g_housekeeping);
    }

    // Without a saver connected the flags stay set, so nothing is lost.
    auto save = g_save.load();
    if (c % kSavePeriod == 0 && dm->GetCalibration() == 0 && save)
    {
        for (int ch = 0; ch < m_channels; ++ch)
            if (CDetectorData* det = dm->GetDetectorData(ch))
                if (det->TestAndClearDirty())
                    save(ch);
        if (dm->TestAndClearSettingsChanged())
            save(2);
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
    CDataManager* dm = m_dm;
    CLookupTable* t = CLookupTable::GetInstance(ch);
    CDetectorData* det = dm->GetDetectorData(ch);

    // Step 1: snapshot.
    t->m_detectorType = dm->GetDetectorType(ch);
    t->m_range = static_cast<WORD>(dm->GetRange(ch));
    t->m_ampMode = dm->GetAmpMode(ch);
    t->m_mode = dm->GetMode(ch);
    t->m_units = static_cast<WORD>(dm->GetUnits(ch));
    // Readings of two units never share a filter: a new unit starts the digital filter
    // (and the thermopile's smoothing, step 4) afresh, here rather than in the setter, so
    // that no sample of the old unit follows the reset.
    const bool newUnits = t->m_units != t->m_filteredUnits && t->m_filteredUnits != CLookupTable::kNoUnits;
    if (newUnits) dm->GetDigitalFilterObject(ch)->Reset();
    t->m_filteredUnits = t->m_units;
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
    if (t->m_detectorType == 1)
        limit *= t->m_spotSize;
    else if (t->m_detectorType == 2)
        limit *= t->m_responsivity;
    t->m_overRangeLimit = limit;
    const UINT window = dm->GetRMSWindow(ch);
    if (window != t->m_rmsWindow)
    {
        t->m_rmsWindow = window;
        t->m_accumulator = 0.0;
        t->m_rmsOldest = t->m_rmsNewest = t->m_rmsCount = 0;
    }

    const int type = t->m_detectorType;
    const int mode = t->m_mode;
    const int units = t->m_units;
    const int range = t->m_range;
    const float zero = t->m_zeroOffset;
    const bool scaling = t->m_scalingActive != 0;
    auto scaled = [&](float u) {
        if (!scaling || u == FLT_MAX || u == -FLT_MAX)
            return u;
        const float w = (u * t->m_multiplier1 + t->m_offset1) * t->m_multiplier2;
        return std::isfinite(w) ? w : FLT_MAX;
    };

    // Step 2: the range's calibration.
    if (range > 7)
    {
        // No amplifier range of that number: no valid reading.
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLMC(ch, 65535);
        return;
    }
    double g, o;
    if (CAmplifierData* amp = dm->GetAmplifierData(ch))
        amp->GetAmp(t->m_ampMode ? TRUE : FALSE, range, g, o);
    else
    {
        g = NominalGain(t->m_ampMode, range);
        o = NominalOffset(t->m_ampMode, range);
    }
    unsigned mirror = 0;
    if (g != 0.0)
    {
        const double m = -2.0 * o / g;
        mirror = m > 0.0 && m < 4294967296.0 ? static_cast<unsigned>(m) & 0xFFFFu : 0u;
    }
    if (det)
        t->m_K = det->GetTimeConstant();
    const DWORD period = m_fpga->GetFreqCount(static_cast<BYTE>(ch));
    // A stopped period counter means no frequency, not an infinite one.
    dm->SetLMFreq(ch, period ? 2e7f / static_cast<float>(period) : 0.0f);

    // Step 3: trigger window.
    int start = 0, end = kSamples;
    const bool ext = (dm->GetTriggerExtEnable() >> ch) & 1u;
    int state = dm->GetTrigState(ch);
    const int trigStart = dm->GetTrigStart(ch);
    const int trigStop = dm->GetTrigStop(ch);
    if (state == 1 && (dm->GetHWConfig() & 1u) && !t->m_armed && (mode == 2 || mode == 5 || mode == 7))
    {
        state = 0;
        dm->SetTrigState(ch, static_cast<enumTriggerState>(0));
    }
    if (state == 1)
    {
        if (trigStop == 1 && ext)
        {
            bool found = false;
            for (int i = 0; i < kSamples; ++i)
            {
                t->m_trigBit = (page[i] & kTriggerBit) ? 1 : 0;
                if (t->m_trigBit && !t->m_prevTrigBit && !found)
                {
                    end = i;
                    t->m_stopPending = 1;
                    found = true;
                }
                t->m_prevTrigBit = t->m_trigBit;
            }
        }
    }
    else if (state == 0)
    {
        if (trigStart == 1 && ext)
        {
            for (int i = 0; i < kSamples; ++i)
            {
                t->m_trigBit = (page[i] & kTriggerBit) ? 1 : 0;
                if (t->m_trigBit && !t->m_prevTrigBit && start == 0)
                {
                    start = i;
                    state = 1;
                    t->ResetStatistics();
                    dm->SetTrigState(ch, static_cast<enumTriggerState>(1));
                }
                t->m_prevTrigBit = t->m_trigBit;
            }
        }
    }

    const float gf = static_cast<float>(g);
    const float of = static_cast<float>(o);
    auto convert = [&](DWORD word) {
        Sample s;
        s.n = word & 0xFFFFu;
        if (type == 4 || type == 5)
            s.n = (mirror - s.n) & 0xFFFFu;
        s.a = static_cast<float>(s.n) * gf + of;
        if (s.a < limit)
        {
            s.u = t->ConvertUnits(s.a - zero, units);
            s.w = scaled(s.u);
        }
        else
        {
            dm->SetRawMode(ch, 1);
            s.raw = true;
            s.u = s.w = -FLT_MAX;
        }
        return s;
    };
    auto setReading = [&](const Sample& s) {
        dm->SetLMV(ch, s.w);
        dm->SetLDMV(ch, s.u);
        dm->SetLMC(ch, s.n);
    };

    // Step 4: thermopile value, every pass.
    float v = 0.0f;
    bool raw2 = false;
    unsigned n2 = 0;
    if (type == 2)
    {
        // A stop edge on the first sample leaves no sample before it: use sample 0.
        const int idx = end > 0 ? end - 1 : 0;
        n2 = page[idx] & 0xFFFFu;
        const float value = static_cast<float>(static_cast<double>(static_cast<float>(n2 * g + o)) - 8e-6);
        if (value < limit)
        {
            dm->SetRawMode(ch, 0);
            dm->SetLMVBU(ch, value);
            const float conv = t->ConvertUnits(value, units);
            if (newUnits && conv != FLT_MAX) t->RestartPrediction(conv);
            v = conv == FLT_MAX ? FLT_MAX : t->ProcessValue(ch, conv) - zero;
        }
        else
        {
            dm->SetRawMode(ch, 1);
            raw2 = true;
            v = -FLT_MAX;
        }
    }

    // Step 5: gating.
    const int rdgTemp = dm->GetRdgDetTemp(ch);
    if (rdgTemp == 1)
    {
        // Step 8: detector temperature.
        ++m_settle[ch];
        if (m_settle[ch] <= 2)
            return;
        CFPGAInterface* fpga = m_fpga;
        if (fpga->GetInputSelect(static_cast<BYTE>(ch)) == 6)
        {
            const unsigned n = page[kThermistorWord] & 0xFFFFu;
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
                dm->SetResponsivity(ch, det->GetResponsivity(static_cast<short>(t->m_wavelength),
                                                             dm->GetAttenuator(ch)));
            fpga->SetInputSelect(static_cast<BYTE>(ch), (mode == 6 || mode == 7) ? 5 : 0);
            dm->SetRdgDetTemp(ch, 0);
            m_settle[ch] = 2;
        }
        else
        {
            // The input was switched away before the thermistor could be read (a mode
            // change): give the reading up rather than leave the channel parked.
            dm->SetRdgDetTemp(ch, 0);
            m_settle[ch] = 0;
        }
        return;
    }
    if (m_settle[ch] != 0)
    {
        --m_settle[ch];
        return;
    }
    if (state != 1)
        return;
    if (t->m_stopPending)
    {
        t->m_stopPending = 0;
        dm->SetTrigState(ch, static_cast<enumTriggerState>(0));
        return;
    }

    dm->SetRawMode(ch, 0);
    const bool rangeing = dm->GetRangeing(ch) != 0;
    auto fromV = [&]() {
        if (raw2)
        {
            dm->SetRawMode(ch, 1);
            dm->SetLMV(ch, -FLT_MAX);
            dm->SetLDMV(ch, -FLT_MAX);
        }
        else
        {
            dm->SetLMV(ch, scaled(v));
            dm->SetLDMV(ch, v);
        }
        dm->SetLMC(ch, n2);
    };
    auto dbmOf = [&](float d) {
        if (d < FLT_MIN)
            d = type == 1 ? 1.1e-14f : 0.001f;
        return 10.0f * std::log10(d) + 30.0f;
    };
    // Modes 4 and 5: extremes of a period.
    auto peakToPeakSamples = [&](Sample& last) {
        for (int i = start; i < end; i += kStep)
        {
            last = convert(page[i]);
            if (last.raw)
            {
                t->m_runningMax = FLT_MAX;
                t->m_runningMin = -FLT_MAX;
                continue;
            }
            const float u = units == 6 ? t->ConvertUnits(last.a - zero, 2) : last.u;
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
        dm->SetLMVBU(ch, last.a);
    };
    auto deliverPeakToPeak = [&](const Sample& last) {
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
            if (units == 6)
                d = dbmOf(d);
            dm->SetLMV(ch, scaled(d));
            dm->SetLDMV(ch, d);
        }
        dm->SetLMC(ch, last.n);
    };
    // Modes 6 and 7.
    auto pulseSamples = [&](bool single) {
        unsigned lastCount = 0;
        bool any = false;
        for (int i = start; i < end; ++i)
        {
            const DWORD word = page[i];
            const unsigned n = word & 0xFFFFu;
            lastCount = n;
            any = true;
            t->AddHistory(static_cast<unsigned short>(n));
            if (word & kBaselineBit)
            {
                const unsigned m = t->GetHistoryMin();
                t->m_heldMin = t->ConvertUnits(static_cast<float>(m) * gf + of - zero, units);
                lastCount = m;
            }
            else if (word & kPeakBit)
            {
                const float conv = t->ConvertUnits(static_cast<float>(n) * gf + of - zero, units);
                const float p = conv == FLT_MAX ? FLT_MAX : t->m_pulseScale * conv;
                t->m_heldMax = p;
                dm->SetLMP(ch, p);
                dm->SetLMC(ch, n);
                dm->SetPulseTimeout(ch, 0);
                const float d = (p == FLT_MAX || t->m_heldMin == FLT_MAX) ? FLT_MAX : p - t->m_heldMin;
                dm->SetLMV(ch, scaled(d));
                dm->SetLDMV(ch, d);
                if (single)
                    t->m_armed = 0;
            }
        }
        if (any)
            dm->SetADCCount(ch, lastCount);
    };

    if (mode < 1 || mode > 8)
    {
        dm->SetLMV(ch, FLT_MAX);
        dm->SetLMC(ch, 65535);
    }
    else if (!rangeing)
    {
        switch (mode)
        {
        case 1:
            if (type == 2)
                fromV();
            else
            {
                Sample s;
                bool first = true;
                for (int i = start; i < end; i += kStep)
                {
                    s = convert(page[i]);
                    if (first || units != 6)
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
            break;
        case 2:
            if (!t->m_armed)
                dm->SetLMC(ch, page[kSamples - 1] & 0xFFFFu);
            else
            {
                if (type == 2)
                    fromV();
                else
                {
                    const Sample s = convert(page[start]);
                    setReading(s);
                    dm->SetLMVBU(ch, s.a);
                }
                t->m_armed = 0;
            }
            break;
        case 3:
        {
            Sample s;
            float p;
            bool raw;
            if (type == 2)
            {
                p = v;
                raw = raw2;
                s.n = n2;
            }
            else
            {
                s = convert(page[start]);
                dm->SetLMVBU(ch, s.a);
                p = s.u;
                raw = s.raw;
            }
            if (raw)
            {
                t->m_accumulator = 0.0;
                dm->SetRawMode(ch, 1);
                dm->SetLMV(ch, -FLT_MAX);
            }
            else if (p == FLT_MAX)
            {
                // No valid power (no responsivity): nothing to integrate.
                dm->SetLMV(ch, FLT_MAX);
                dm->SetLDMV(ch, FLT_MAX);
            }
            else
            {
                t->m_accumulator += p * 0.001;
                const float acc = static_cast<float>(t->m_accumulator);
                dm->SetLMP(ch, p);
                dm->SetLMV(ch, scaled(acc));
                dm->SetLDMV(ch, acc);
                if (trigStop == 4 && t->m_accumulator > zero + dm->GetTrigStopVal(ch))
                    t->m_stopPending = 1;
            }
            dm->SetLMC(ch, s.n);
            break;
        }
        case 4:
        {
            Sample last;
            peakToPeakSamples(last);
            ++t->m_passCounter;
            if (t->m_passCounter < dm->GetMeasTimeout(ch))
                dm->SetLMC(ch, last.n);
            else
            {
                t->m_passCounter = 0;
                deliverPeakToPeak(last);
                t->m_runningMax = -FLT_MAX;
                t->m_runningMin = FLT_MAX;
            }
            break;
        }
        case 5:
            if (!t->m_armed)
                dm->SetLMC(ch, page[kSamples - 1] & 0xFFFFu);
            else
            {
                Sample last;
                peakToPeakSamples(last);
                ++t->m_passCounter;
                if (t->m_passCounter < 1000)
                    dm->SetLMC(ch, last.n);
                else
                {
                    deliverPeakToPeak(last);
                    t->m_armed = 0;
                }
            }
            break;
        case 6:
            pulseSamples(false);
            break;
        case 7:
            if (t->m_armed)
                pulseSamples(true);
            break;
        case 8:
        {
            // A window of 0 is taken as 1; the ring holds at most 2000 values.
            UINT w = t->m_rmsWindow == 0 ? 1 : t->m_rmsWindow;
            if (w > static_cast<UINT>(CLookupTable::kRmsRingSize))
                w = CLookupTable::kRmsRingSize;
            if (t->m_rmsNewest >= w || t->m_rmsOldest >= w)
                t->m_rmsNewest = t->m_rmsOldest = t->m_rmsCount = 0;
            const float f = t->m_rmsFreq;
            const float c1 = 20000.0f / (f + 20000.0f);
            const float c2 = f / (f + 20000.0f);
            Sample s;
            bool raw = false, invalid = false;
            float rms = 0.0f;
            for (int i = start; i < end; i += kStep)
            {
                s = convert(page[i]);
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
                dm->SetLMV(ch, scaled(rms));
                dm->SetLDMV(ch, rms);
            }
            dm->SetLMC(ch, s.n);
            break;
        }
        }
    }

    // Step 7: stop after a time.
    if (trigStop == 5)
    {
        ++t->m_stopTimeCounter;
        if (static_cast<int>(t->m_stopTimeCounter) > dm->GetTrigStopTime(ch))
            t->m_stopPending = 1;
    }
}
