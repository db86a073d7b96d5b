#include "instrument/FlashInterface.h"

#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "platform/fs/FileSystem.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/ViewMessages.h"

#include <cmath>
#include <cstdint>
#include <mutex>

namespace
{
constexpr int kFlashPriority = 254;
// The smallest normal float, 2^-126, and below it the largest finite float; both bound the offset
// worked out in RestoreSystemSettings.
constexpr double kSmallestNormal = 1.1754943508222875e-38;
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr double kOffsetLimit = 1e17; // the offset command's bound
constexpr int kNoPrefix = 5;          // 10^0

CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// One bin written or read at a time, whoever calls (commands, housekeeping).
std::mutex g_binLock;
// One write of a detector-data file at a time (channel savers and bin saves): a kernel
// mutex per file, made once.
HANDLE g_detFileLock[CDetectorData::kChannels][CDetectorData::kSlots] = {};
std::once_flag g_detFileLockOnce;

void Debug(const CString& text)
{
    OutputDebugString(text);
}

CString DetectorPath(BYTE channel, BYTE slot)
{
    CString path;
    path.Format(L"\\Flash\\DetData%d-%d.txt", channel, slot);
    return path;
}

// The number of channel blocks and board sections the program handles now.
int AnalogChannels()
{
    // Limits the count to 0..2, so that loops over it stay inside the two channels: -1 gives 0 and
    // 3 gives 2.
    const int n = DM()->GetAnalogChan();
    return n < 0 ? 0 : (n > settingsfile::kChannels ? settingsfile::kChannels : n);
}
} // namespace

CFlashInterface* CFlashInterface::GetInstance()
{
    static CFlashInterface* const instance = new CFlashInterface();
    return instance;
}

// Does not check the bin number; SaveSettings and RestoreSettings do so before they call it.
CString CFlashInterface::BinPath(BYTE bin)
{
    CString path;
    path.Format(L"\\Flash\\UsrCfg%d.txt", bin);
    return path;
}

BOOL CFlashInterface::SaveSystemSettings(platform::fs::File& file)
{
    CDataManager* dm = DM();
    settingsfile::SSystemSection s;
    s.model = dm->GetInstrumentModel();
    s.serialNumber = dm->GetInstrumentSerialNumber();
    s.beeperEnabled = dm->GetBeepEnabled();
    s.brightness = dm->GetDfltBrightness();
    s.echo = dm->GetEcho();
    s.address = dm->GetAddress();
    s.analogChannels = dm->GetAnalogChan();
    CMainFrame* frame = GetMainFrame();
    s.colorScheme = frame ? frame->GetSchemeIndex() : 0;
    s.measView = dm->GetMeasView();
    s.primaryChannel = dm->GetChannel(3);
    for (int i = 0; i < settingsfile::kCustomWavelengths; ++i)
        s.customWavelength[i] = dm->GetCustomWavelength(i);
    for (int c = 0; c < settingsfile::kChannels; ++c)
    {
        s.channel[c].multiplier1 = dm->GetMultiplier1(c);
        s.channel[c].offset1Scaled = dm->GetOffset1Scaled(c);
        s.channel[c].offset1Prefix = dm->GetOffset1Prefix(c);
        s.channel[c].multiplier2 = dm->GetMultiplier2(c);
    }
    s.acBacklightPower = dm->GetACBacklightPower();

    const std::string text = settingsfile::ComposeSystemSection(s);
    if (text.size() > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"ERROR: SaveSystemSettings buffer Size=0x%X of 0x2000\n", text.size());
        Debug(msg);
        return FALSE;
    }
    return file.Write(text) ? TRUE : FALSE;
}

// A channel without amplifier data adds no section and is no error, but the first failed write
// ends the save.
BOOL CFlashInterface::SaveAnalogBoards(platform::fs::File& file)
{
    for (int c = 0; c < AnalogChannels(); ++c)
        if (CAmplifierData* amp = DM()->GetAmplifierData(c))
            if (!amp->SaveSettings2Flash(file)) return FALSE;
    return TRUE;
}

BOOL CFlashInterface::SaveSettings(BYTE bin)
{
    if (bin >= settingsfile::kBins) return FALSE;
    std::lock_guard<std::mutex> guard(g_binLock);
    CDataManager* dm = DM();

    // Written to a temporary and renamed over the bin only when whole: a failure or a
    // power cut keeps the old file.
    platform::fs::AtomicFile file;
    if (!file.Open(BinPath(bin)))
    {
        dm->SetHintText(CString(L"Unable to save settings"));
        return FALSE;
    }
    dm->SetMeasPriority(kFlashPriority);
    BOOL ok = SaveSystemSettings(file.Stream()) && SaveAnalogBoards(file.Stream()) &&
              file.Write(settingsfile::kEndOfFile);
    // A bin the reader would refuse must not replace a good one.
    if (ok && file.Stream().Size() > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"ERROR: SaveSettings buffer Size=0x%X of 0x2000\n", file.Stream().Size());
        Debug(msg);
        ok = FALSE;
    }
    if (ok) ok = file.Commit() ? TRUE : FALSE;
    if (!ok)
    {
        file.Abandon();
        dm->SetHintText(CString(L"Unable to save settings"));
    }
    else
    {
        for (int c = 0; c < AnalogChannels(); ++c)
            if (CDetectorData* record = dm->GetDetectorData(c)) SaveDetectorFile(record);
    }
    dm->SetMeasPriority(CurrentViewPriority());
    return ok;
}

BOOL CFlashInterface::RestoreSettings(BYTE bin)
{
    if (bin >= settingsfile::kBins) return FALSE;
    std::lock_guard<std::mutex> guard(g_binLock);
    const CString path = BinPath(bin);
    platform::fs::File file(path, platform::fs::Access::ReadWrite);
    if (!file.IsOpen())
    {
        DM()->SetHintText(CString(L"Unable to restore settings"));
        return FALSE;
    }
    const std::uint64_t size = file.Size();
    if (size > settingsfile::kBinBufferSize)
    {
        CString msg;
        msg.Format(L"RestoreSettings buffer Size=0x%X of 0x2000\n", size);
        Debug(msg);
    }
    // At most 8192 bytes are read. A longer file loses its tail, and with it the end mark on its
    // last line, so the test below refuses it.
    const std::string text = file.ReadAll(settingsfile::kBinBufferSize);
    file.Close();
    // Nothing has been applied up to this point, so a refused file leaves the settings as they
    // were.
    if (text.empty() || text.find(settingsfile::kEndOfFile) == std::string::npos) return FALSE;

    if (bin == 0)
        RestoreDfltSettings(text);
    else
    {
        // The system section goes first because it can change the channel count, which
        // RestoreAnalogBoards then uses for its loop.
        RestoreSystemSettings(text);
        RestoreAnalogBoards(text);
    }
    return TRUE;
}

void CFlashInterface::RestoreSystemSettings(std::string_view text)
{
    CDataManager* dm = DM();
    const settingsfile::SSystemSection s = settingsfile::ParseSystemSection(text);
    if (s.model) dm->SetInstrumentModel(*s.model);
    if (s.serialNumber) dm->SetInstrumentSerialNumber(*s.serialNumber);
    if (s.beeperEnabled) dm->SetBeepEnabled(*s.beeperEnabled);
    if (s.brightness)
    {
        dm->SetCurrBrightness(*s.brightness);
        dm->SetDfltBrightness(*s.brightness, FALSE);
    }
    if (s.echo) dm->SetEcho(*s.echo);
    if (s.address) dm->SetAddress(*s.address);
    // A count of 0 says that no board was fitted when the bin was written: at start-up,
    // before any board is counted, the boards are then counted from their EEPROMs;
    // boards counted since are kept.
    const bool counted = dm->GetAmplifierData(0) || dm->GetAmplifierData(1);
    if (s.analogChannels && (*s.analogChannels > 0 || !counted))
        dm->SetAnalogChan(*s.analogChannels);
    CMainFrame* frame = GetMainFrame();
    if (s.colorScheme && frame) frame->SetColorScheme(*s.colorScheme);
    if (s.measView) dm->SetMeasView(*s.measView);
    if (s.primaryChannel) dm->SetCurrentChannel(*s.primaryChannel);
    for (int i = 0; i < settingsfile::kCustomWavelengths; ++i)
        if (s.customWavelength[i]) dm->SetCustomWavelength(i, *s.customWavelength[i]);
    for (int c = 0; c < settingsfile::kChannels; ++c)
    {
        const auto& ch = s.channel[c];
        if (ch.multiplier1) dm->SetMultiplier1(c, *ch.multiplier1);
        if (ch.offset1Scaled) dm->SetOffset1Scaled(c, *ch.offset1Scaled);
        if (ch.offset1Prefix) dm->SetOffset1Prefix(c, *ch.offset1Prefix);
        if (ch.multiplier2) dm->SetMultiplier2(c, *ch.multiplier2);
        if (ch.offset1Scaled && ch.offset1Prefix)
        {
            const double scaled = *ch.offset1Scaled;
            const double offset = std::fabs(scaled) > kSmallestNormal
                                      ? scaled * std::pow(10.0, 3 * (*ch.offset1Prefix - 5))
                                      : scaled;
            if (offset < kOffsetLimit && offset >= -kLargestFloat)
                dm->SetOffset1(c, static_cast<float>(offset));
            else
            {
                // What the offset command refuses (or a float cannot hold): no offset.
                CString msg;
                msg.Format(L"Restored Offset1-%d %E refused, 0 used\n", c, offset);
                OutputDebugString(msg);
                dm->SetOffset1Scaled(c, 0.0f);
                dm->SetOffset1Prefix(c, kNoPrefix);
                dm->SetOffset1(c, 0.0f);
            }
        }
    }
    if (s.acBacklightPower) dm->SetACBacklightPower(*s.acBacklightPower);

    if (CPMView* view = frame ? frame->GetCurrentView() : nullptr) view->Refresh(TRUE);
    // A restore by itself starts no background save.
    dm->SetSettingsChanged(0);
}

void CFlashInterface::RestoreAnalogBoards(std::string_view text)
{
    const std::string copy(text);
    for (int c = 0; c < AnalogChannels(); ++c)
    {
        CAmplifierData* amp = CAmplifierData::GetInstance(static_cast<BYTE>(c), FALSE);
        if (!amp) continue;
        DM()->SetAmplifierData(c, amp);
        if (amp->RstrStngsFromFlsh(copy.c_str())) continue;
        // Never a half-filled calibration: the board's own EEPROM holds it.
        CString msg;
        msg.Format(L"RestoreAnalogBoards: board section %d unreadable, calibration from "
                   L"its EEPROM\n",
                   c);
        OutputDebugString(msg);
        amp->ReadEEPROMText();
    }
}

// The model is replaced even when the file has no model line, by the default; a missing serial
// number or address leaves the present one.
void CFlashInterface::RestoreDfltSettings(std::string_view text)
{
    CDataManager* dm = DM();
    const settingsfile::SIdentity id = settingsfile::ParseIdentity(text);
    dm->SetInstrumentModel(id.model);
    if (id.serialNumber) dm->SetInstrumentSerialNumber(*id.serialNumber);
    if (id.address) dm->SetAddress(*id.address);
}

void CFlashInterface::RestoreDetectorData(BYTE channel)
{
    if (channel >= CDetectorData::kChannels) return;
    for (BYTE slot = 0; slot < CDetectorData::kSlots; ++slot)
    {
        platform::fs::File file(DetectorPath(channel, slot), platform::fs::Access::Read);
        // A slot without a file is skipped, and the remaining slots are still tried.
        if (!file.IsOpen()) continue;
        const std::uint64_t size = file.Size();
        if (size > settingsfile::kDetBufferSize)
        {
            CString msg;
            msg.Format(L"RestoreDetectorData buffer Size=0x%X of 0x4000\n", size);
            Debug(msg);
        }
        const std::string text = file.ReadAll(settingsfile::kDetBufferSize);
        // Tested before CreateRecord is called, so an incomplete file leaves no record behind.
        if (text.empty() || text.find(settingsfile::kEndOfFile) == std::string::npos) continue;
        if (CDetectorData* record = CDetectorData::CreateRecord(channel, slot))
            record->RstrStngsFromFlsh(text.c_str());
    }
}

HANDLE CFlashInterface::GetDetectorFileLock(BYTE channel, BYTE slot)
{
    if (channel >= CDetectorData::kChannels || slot >= CDetectorData::kSlots) return nullptr;
    // All the mutexes are made on the first valid request, whichever file it names, and concurrent
    // first callers wait until the table is filled.
    std::call_once(g_detFileLockOnce,
                   []
                   {
                       // Created without an owner and kept for the life of the program. A failed
                       // creation leaves nullptr in the table, which SaveDetectorFile reports as a
                       // failed save.
                       for (auto& row : g_detFileLock)
                           for (HANDLE& h : row)
                               h = CreateMutex(nullptr, FALSE, nullptr);
                   });
    return g_detFileLock[channel][slot];
}

// SaveSettings calls this with the bin mutex held, so the order is bin mutex first, file mutex
// second. Code that holds a file mutex must not start a save or restore of a bin, or the two could
// wait for each other.
BOOL CFlashInterface::SaveDetectorFile(CDetectorData* record)
{
    if (!record) return FALSE;
    HANDLE lock = GetDetectorFileLock(record->GetChannel(), record->GetSlot());
    if (!lock || WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0) return FALSE;
    const BOOL ok = record->SaveSettings2Flash();
    ReleaseMutex(lock);
    return ok;
}
