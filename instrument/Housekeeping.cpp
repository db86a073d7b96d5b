#include "instrument/Housekeeping.h"

#include "datamap/Version.h"
#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "datamap/ModeUnitTables.h"
#include "datamap/QuorException.h"
#include "instrument/AmplifierData.h"
#include "instrument/AnalogBoard.h"
#include "instrument/DetectorData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/FlashInterface.h"
#include "instrument/I2CInterface.h"
#include "instrument/LookupTable.h"
#include "instrument/MeasurementEngine.h"
#include "instrument/PowerManagement.h"
#include "platform/fs/FileSystem.h"
#include "remote/CommandExecutive.h"
#include "ui/shell/ViewMessages.h"

#include <cfloat>
#include <cstdlib>
#include <mutex>

namespace
{
// Stays null until the constructor has returned, though the thread may already be in StartUp by
// then.
CHousekeeping* g_instance = nullptr;
std::once_flag g_once;
} // namespace

CHousekeeping* CHousekeeping::GetInstance()
{
    // Callers that arrive during the first call wait for the constructor to finish. If it throws,
    // the flag stays unset and the next call tries again.
    std::call_once(g_once, [] { g_instance = new CHousekeeping(); });
    return g_instance;
}

CHousekeeping::CHousekeeping()
{
    InitializeCriticalSection(&m_autoRangeLock);
    // The maximum of 1 merges wake-ups: however many arrive during a long pass, just one more pass
    // follows.
    m_semaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    if (!m_semaphore)
        throw CQuorException(L"CHousekeeping", L"CHousekeeping()",
                             L"Failed to create housekeeping semaphore");
    m_progress = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The thread may run before CreateThread returns, so the lock, semaphore and event that it
    // uses must exist by now.
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (!m_thread)
        throw CQuorException(L"CHousekeeping", L"CHousekeeping()",
                             L"Failed to create housekeeping thread");
    SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
}

CHousekeeping::~CHousekeeping()
{
    DeleteCriticalSection(&m_autoRangeLock);
}

void CHousekeeping::Trigger()
{
    // Reads the pointer instead of calling GetInstance, so a wake-up never creates the thread; one
    // that comes too early is dropped.
    CHousekeeping* hk = g_instance;
    if (!hk) return;
    CDataManager* dm = CDataManager::GetInstance();
    // No pass is released while the calibration flag is 1, but a pass that is already running goes
    // on to its end.
    if (dm->GetAnalogChan() >= 1 && dm->GetCalibration() == 1)
    {
        // After a calibration channel A's head is set up again.
        hk->m_forgetA = true;
        return;
    }
    ReleaseSemaphore(hk->m_semaphore, 1, nullptr);
}

void CHousekeeping::WaitForPasses(std::uint32_t n)
{
    for (;;)
    {
        // The reset must come before the check. A pass that completes between the two sets the
        // event again and the wait returns at once; resetting after the check could wipe out that
        // signal and leave the caller waiting.
        ResetEvent(m_progress);
        if (m_started && m_passes >= n) return;
        WaitForSingleObject(m_progress, INFINITE);
    }
}

void CHousekeeping::Completed() { SetEvent(m_progress); }

DWORD CHousekeeping::ThreadProc(LPVOID param)
{
    auto* self = static_cast<CHousekeeping*>(param);
    self->StartUp();
    // The flag goes up before the event, so a waiter woken by Completed finds it set. The pass
    // counter below follows the same order.
    self->m_started = true;
    self->Completed();
    for (;;)
    {
        WaitForSingleObject(self->m_semaphore, INFINITE);
        self->Pass();
        ++self->m_passes;
        self->Completed();
    }
    return 0;
}

void CHousekeeping::StartUp()
{
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    CFPGAInterface* fpga = CFPGAInterface::GetInstance();
    CDataManager* dm = CDataManager::GetInstance();
    CCommandExecutive::GetInstance();
    CFlashInterface* flash = CFlashInterface::GetInstance();
    CPowerManagement* power = CPowerManagement::GetInstance();
    power->OnActivity();

    dm->SetBufferLevel(0, 0.0f);
    dm->SetBufferLevel(1, 0.0f);
    // Until the measurement engine makes a channel's first reading there is none: a host
    // that asks once the head is found reads "no valid reading", never a 0 that looks
    // like one. Straight into the element: no filter or data store has seen a sample.
    for (int ch = 0; ch < 2; ++ch)
        if (auto* lmv = dm->LookupAs<float>(ch, CString(L"LMV"))) lmv->SetValue(FLT_MAX);
    fpga->SetAuxBit1(1);
    dm->SetCurrBrightness(6);
    power->OnActivity();
    i2c->ResetExpanders(0);
    i2c->ResetExpanders(1);

    int count = 0;
    if (flash->RestoreSettings(1) && dm->GetAnalogChan() != 0)
        count = dm->GetAnalogChan();
    else
    {
        for (BYTE ch = 0; ch < 2; ++ch)
        {
            CAmplifierData* amp = CAmplifierData::GetInstance(ch, TRUE);
            dm->SetAmplifierData(ch, amp);
            if (amp && !amp->GetPartNumber().IsEmpty()) ++count;
        }
        dm->SetAnalogChan(count);
        if (count >= 1)
        {
            flash->RestoreSettings(0);
            dm->SetCurrBrightness(6);
            dm->SetDfltBrightness(6, TRUE);
            flash->SaveSettings(1);
        }
    }
    // The channel loops below index per-channel tables of two.
    if (count > 2) count = 2;
    if (count < 0) count = 0;
    m_count = count;

    dm->SetIdentity(ComposeIdentity(dm->GetInstrumentModel(), dm->GetInstrumentSerialNumber()));

    for (int ch = 0; ch < count; ++ch)
    {
        BYTE c = static_cast<BYTE>(ch);
        dm->SetAnalogFilter(ch, I2C_FILTER_5HZ);
        i2c->SetFilter(c, I2C_FILTER_5HZ);
        dm->SetAnalogOutput(ch, I2C_ANALOG_OUTPUT_0);
        i2c->SetAnalogOutput(c, I2C_ANALOG_OUTPUT_0);
        flash->RestoreDetectorData(c);
        m_present[ch] = 0;
        if (CLookupTable* lut = CLookupTable::GetInstance(ch))
            for (int r = 0; r < CLookupTable::kRanges; ++r)
            {
                lut->m_upThreshold[r] = kUpThreshold;
                lut->m_downThreshold[r] = kDownThreshold;
                lut->m_nominalFullScale[r] = 0.0f;
            }
        CheckDetector(ch);
        ApplySettings(ch);
        dm->SetAnalogBoard(ch, CAnalogBoard::GetInstance(c));
        fpga->SetTrigHoldoff(c, 0.0f);
        fpga->SetTrigEdge(c, 1);
        fpga->SetChannelNibble(c, 0);
    }

    m_engine = new CMeasurementEngine();
    SendSwitchView(101);
}

void CHousekeeping::Pass()
{
    CDataManager* dm = CDataManager::GetInstance();
    // Exchange reads and clears the request in one step, so one that arrives later is kept for the
    // next pass. With the mark cleared, CheckDetector sets up a head again although it was never
    // unplugged.
    if (m_forgetA.exchange(false)) m_present[0] = 0;
    for (int ch = 0; ch < m_count; ++ch)
    {
        AutoRange(ch);
        CheckDetector(ch);
        ApplySettings(ch);
        if (dm->GetAttSwitch(ch) == 1)
        {
            int sw = CI2CInterface::GetInstance()->GetAttenuatorSwitch(static_cast<BYTE>(ch));
            if (sw != m_lastAttSwitch[ch])
            {
                m_lastAttSwitch[ch] = sw;
                dm->SetAttenuator(ch, sw, FALSE);
                if (CDetectorData* det = dm->GetDetectorData(ch))
                {
                    det->SetAttPresent(sw, FALSE);
                    // ApplySettings has already run for this channel, so the lookup table takes
                    // over the new responsivity on the next pass.
                    dm->SetResponsivity(ch, det->GetResponsivity(static_cast<short>(dm->GetWL(ch)),
                                                                 sw ? TRUE : FALSE));
                }
            }
        }
        if (dm->GetRdbkThermAvail(ch) == 1) PollDetTemp(ch);
    }
    for (int ch = 0; ch < 2; ++ch)
        if (CDataStore* store = dm->GetDataStore(ch))
        {
            // Levels are compared as whole numbers, so smaller changes cause no update. The
            // initial -1 matches no level, so the first pass reports even a level of 0.
            int level = static_cast<unsigned short>(store->GetPercentFull());
            if (level != m_lastBufferLevel[ch])
            {
                m_lastBufferLevel[ch] = level;
                dm->SetBufferLevel(ch, static_cast<float>(level));
            }
        }
    CheckUSBDrive();
}

void CHousekeeping::AutoRange(int ch)
{
    if (ch < 0 || ch > 1) return;
    CDataManager* dm = CDataManager::GetInstance();
    CLookupTable* lut = CLookupTable::GetInstance(ch);
    if (!lut) return;
    const int mode = dm->GetMode(ch);
    int t = 0;
    if (mode == MODE_PULSE_CONTINUOUS)
    {
        EnterCriticalSection(&m_autoRangeLock);
        t = dm->GetPulseTimeout(ch) + 1;
        dm->SetPulseTimeout(ch, t);
        int m = static_cast<int>(dm->GetMeasTimeout(ch) * 0.004 + 0.5);
        int rangeMode = dm->GetRangeMode(ch);
        if (t > m && (rangeMode == RANGEMODE_MANUAL || (rangeMode == RANGEMODE_AUTO && dm->GetRange(ch) == 0)))
        {
            dm->SetLMC(ch, 65535);
            dm->SetLMP(ch, 0.0f);
            dm->SetLMV(ch, 0.0f);
        }
        LeaveCriticalSection(&m_autoRangeLock);
    }
    if (dm->GetRangeMode(ch) != RANGEMODE_AUTO || dm->GetRangeing(ch) != 0) return;

    int d = std::abs(static_cast<int>(static_cast<WORD>(dm->GetLMC(ch))) - 32768);
    const int highest = HighestRange(dm->GetAmpMode(ch));
    const int range = dm->GetRange(ch);
    if (range >= CLookupTable::kRanges) return;
    int next = range;
    if (mode != MODE_PULSE_CONTINUOUS || t == 1)
    {
        if (d >= lut->m_upThreshold[range])
        {
            if (range < highest) next = range + 1;
        }
        else if (d < lut->m_downThreshold[range] && range > 0)
            next = range - 1;
    }
    else
    {
        int m = static_cast<int>(dm->GetMeasTimeout(ch) * 0.004 + 0.5);
        if (t > m)
        {
            if (dm->GetADCCount(ch) < 64224)
            {
                if (range > 0) next = range - 1;
            }
            else if (range < highest)
                next = range + 1;
        }
    }
    if (next == range) return;

    dm->SetRangeing(ch, 1);
    dm->SetRange(ch, static_cast<unsigned short>(next));
    CI2CInterface::GetInstance()->SetRange(static_cast<BYTE>(ch), next);
    if (dm->GetDetectorType(ch) == DETECTOR_THERMOPILE && dm->GetThermPredict(ch) == 1)
    {
        ::Sleep(1500);
        dm->SetRangeing(ch, 0);
        ::Sleep(50);
    }
    else
    {
        ::Sleep(50);
        dm->SetRangeing(ch, 0);
        ::Sleep(50);
    }
}

void CHousekeeping::CheckDetector(int ch)
{
    if (ch < 0 || ch > 1) return;
    CDataManager* dm = CDataManager::GetInstance();
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    const BYTE c = static_cast<BYTE>(ch);
    bool present = dm->GetPwrMgmtState() != PWR_MGMT_OFF && CFPGAInterface::GetInstance()->GetDetectorSense(c) == 0;
    if (dm->GetI2CFailure(ch) == 1)
    {
        dm->SetI2CFailure(ch, 0);
        i2c->ResetExpanders(c);
        present = false;
    }
    if (!present)
    {
        if (m_absence[ch] < 61)
        {
            ++m_absence[ch];
            if (m_absence[ch] == 20 || m_absence[ch] == 40 || m_absence[ch] == 60)
                dm->SetI2CFailure(ch, 1);
        }
        dm->SetDetPresent(ch, 0);
        if (dm->GetMode(ch) != MODE_NONE)
        {
            dm->SetMode(ch, MODE_NONE);
            dm->SetDetectorType(ch, DETECTOR_NONE);
            dm->SetAmpMode(ch, I2C_AMP_CURRENT);
            dm->SetUnits(ch, UNITS_WATTS);
            dm->SetResponsivity(ch, FLT_MAX);
            dm->SetRangeMode(ch, RANGEMODE_MANUAL);
            dm->SetRange(ch, HighestRange(I2C_AMP_CURRENT));
            i2c->SetRange(c, HighestRange(I2C_AMP_CURRENT));
            dm->SetAnalogFilter(ch, I2C_FILTER_NONE);
            i2c->SetFilter(c, I2C_FILTER_NONE);
            dm->SetDetectorData(ch, nullptr);
        }
        dm->SetAttSwitch(ch, 0);
        dm->SetRdbkThermAvail(ch, 0);
        dm->SetTempCompEn(ch, 0);
    }
    else if (!m_present[ch])
    {
        m_absence[ch] = 0;
        dm->SetDetectorData(ch, CDetectorData::ReadHeader(c));
        SetupDetector(ch);
        dm->SetDetPresent(ch, 1);
    }
    m_present[ch] = present ? 1 : 0;
}

void CHousekeeping::SetupDetector(int ch)
{
    if (ch < 0 || ch > 1) return;
    CDataManager* dm = CDataManager::GetInstance();
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    const BYTE c = static_cast<BYTE>(ch);
    CDetectorData* det = dm->GetDetectorData(ch);
    const int family = det ? int{det->GetFamily()} : int{DETECTOR_NONE};
    dm->SetDetectorType(ch, family);
    const int amp = CDetectorData::AmpModeOf(family);
    dm->SetAmpMode(ch, static_cast<T_I2C_AMP_MODE>(amp));
    i2c->SetAmpMode(c, static_cast<T_I2C_AMP_MODE>(amp));
    if (family == DETECTOR_PYROELECTRIC)
    {
        dm->SetLMV(ch, 0.0f);
        dm->SetUnitPrefixIndex(ch, CDataManager::kNoPrefix);
    }
    if (!det) return;

    dm->SetMode(ch, static_cast<enumModes>(det->GetMeasMode()));
    dm->SetRangeMode(ch, static_cast<enumRangeMode>(det->GetRangeMode()));
    dm->SetRange(ch, det->GetRange());
    i2c->SetRange(c, det->GetRange());
    const short wl = det->GetInitWavelength();
    dm->SetWL(ch, static_cast<USHORT>(wl));
    dm->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(det->GetAnalogFilter()));
    i2c->SetFilter(c, det->GetAnalogFilter());
    dm->SetDigitalFilter(ch, static_cast<unsigned int>(det->GetDigitalFilter()));
    const BOOL attenuated = det->GetAttStatus() ? TRUE : FALSE;
    // A head whose unit text names no unit keeps the channel's unit.
    int units = CDataManager::ParseUnitLetter(attenuated ? det->GetAttUnits() : det->GetUnits());
    if (units >= 0) dm->SetUnits(ch, static_cast<enumUnitType>(units));
    dm->SetResponsivity(ch, det->GetResponsivity(wl, attenuated));
    dm->SetAttSwitch(ch, det->HasAttSwitch() ? 1 : 0);
    dm->SetTempCompEn(ch, det->HasTempComp() ? 1 : 0);
    dm->SetRdbkThermAvail(ch, det->HasRdbkTherm() ? 1 : 0);
    if (det->HasAttSwitch())
        m_lastAttSwitch[ch] = i2c->GetAttenuatorSwitch(c) == 0 ? 1 : 0;
    dm->SetDisplayPrecision(ch, det->GetDisplayPrecision());
    dm->SetMeasTimeout(ch, static_cast<unsigned int>(det->GetMeasTimeout()));
    dm->SetThermPredict(ch, det->GetThermPrediction());
    dm->SetThermAutoScale(ch, det->GetThermAutoscale());
}

void CHousekeeping::ApplySettings(int ch)
{
    CDataManager* dm = CDataManager::GetInstance();
    CLookupTable* lut = CLookupTable::GetInstance(ch);
    if (!lut) return;
    lut->m_ampMode = dm->GetAmpMode(ch);
    lut->m_units = static_cast<WORD>(dm->GetUnits(ch));
    lut->m_mode = dm->GetMode(ch);
    lut->m_wavelength = dm->GetWL(ch);
    lut->m_responsivity = dm->GetResponsivity(ch);
    lut->m_spotSize = dm->GetSpotSize(ch);
    if (lut->m_applied && lut->m_ampMode == lut->m_appliedAmpMode &&
        lut->m_units == lut->m_appliedUnits && lut->m_mode == lut->m_appliedMode &&
        lut->m_wavelength == lut->m_appliedWavelength &&
        lut->m_responsivity == lut->m_appliedResponsivity &&
        lut->m_spotSize == lut->m_appliedSpotSize)
        return;

    if (!lut->m_applied || lut->m_ampMode != lut->m_appliedAmpMode || lut->m_mode != lut->m_appliedMode)
    {
        lut->ComputeRangeTable();
        CFPGAInterface* fpga = CFPGAInterface::GetInstance();
        const BYTE c = static_cast<BYTE>(ch);
        const int mode = lut->m_mode;
        if (IsMeasurementMode(mode)) fpga->SetInputSelect(c, CFPGAInterface::InputOf(mode));
        switch (mode)
        {
        case MODE_CW_INTEGRATE:
        case MODE_RMS: CI2CInterface::GetInstance()->SetPot2C(c, CI2CInterface::kPot2CWiper2, 36); break;
        case MODE_PKPK_CONTINUOUS:
        case MODE_PKPK_SINGLE:
            lut->m_runningMax = -FLT_MAX;
            lut->m_heldMax = -FLT_MAX;
            lut->m_runningMin = FLT_MAX;
            lut->m_heldMin = FLT_MAX;
            break;
        default: break;
        }
        lut->ResetStatistics();
    }
    lut->UpdateFullScales(lut->m_units);
    lut->m_appliedAmpMode = lut->m_ampMode;
    lut->m_appliedUnits = lut->m_units;
    lut->m_appliedMode = lut->m_mode;
    lut->m_appliedWavelength = lut->m_wavelength;
    lut->m_appliedResponsivity = lut->m_responsivity;
    lut->m_appliedSpotSize = lut->m_spotSize;
    lut->m_applied = 1;
}

void CHousekeeping::PollDetTemp(int ch)
{
    if (ch < 0 || ch > 1) return;
    CDataManager* dm = CDataManager::GetInstance();
    if (dm->GetTempPoll(ch) == 0) return;
    if (m_pollCounter[ch]++ > 39)
    {
        m_pollCounter[ch] = 0;
        dm->SetRdgDetTemp(ch, 1);
        CFPGAInterface::GetInstance()->SetInputSelect(static_cast<BYTE>(ch), CFPGAInterface::kInputThermistor);
    }
}

void CHousekeeping::CheckUSBDrive()
{
    CDataManager* dm = CDataManager::GetInstance();
    DWORD attr = GetFileAttributesW(L"\\Hard Disk");
    // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set and would pass as
    // a directory.
    dm->SetThumbDrive(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
    // The prompt appears once per run, even if the drive is pulled and plugged in again. A drive
    // without a full pair does not use it up and is looked at again on the next pass.
    if (dm->GetThumbDrive() != 1 || m_promptShown) return;
    // The same pairs as in CFwrDownload, so keep both lists in step. The model plays no part here;
    // ChoosePair looks at it when the update runs.
    static const wchar_t* const pairs[][2] = {
        {L"\\Hard Disk\\VA6174App.exe", L"\\Hard Disk\\XMLFile4.xml"},
        {L"\\Hard Disk\\VA6174TApp.exe", L"\\Hard Disk\\XMLFile6.xml"},
        {L"\\Hard Disk\\ZE6173App.exe", L"\\Hard Disk\\XMLFile1.xml"},
    };
    for (const auto& p : pairs)
        if (FileExists(p[0]) && FileExists(p[1]))
        {
            m_promptShown = true;
            dm->SetHintText(L"New firmware detected. Download?");
            SendSwitchView(110);
            return;
        }
}
