#pragma once
// The settings bins "\Flash\UsrCfg%d.txt" (0 the identity file, 1 the power-up
// settings, 2..5 user bins) and the start-up restore of the detector-data files. The
// files' text is settingsfile's (instrument/SettingsFile.h).
#include "instrument/SettingsFile.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

class CDetectorData;
namespace platform::fs
{
class File;
}

class CFlashInterface
{
public:
    static CFlashInterface* GetInstance();
    virtual ~CFlashInterface() = default;
    CFlashInterface(const CFlashInterface&) = delete;
    CFlashInterface& operator=(const CFlashInterface&) = delete;

    // TRUE when the bin (0..5) was read and applied.
    BOOL RestoreSettings(BYTE bin);
    // TRUE when the bin (0..5) was written; the old file stays whole otherwise.
    BOOL SaveSettings(BYTE bin);
    // Start-up: every complete detector-data file of the channel becomes a record.
    void RestoreDetectorData(BYTE channel);

    // Writes a record's detector-data file under the file's lock, so that two writes
    // of one file never overlap.
    static BOOL SaveDetectorFile(CDetectorData* record);
    // The kernel mutex held while a detector-data file is written; other writers of
    // the file take it too. nullptr outside the channels and slots.
    static HANDLE GetDetectorFileLock(BYTE channel, BYTE slot);
    static CString BinPath(BYTE bin);

private:
    CFlashInterface() = default;

    BOOL SaveSystemSettings(platform::fs::File& file);
    BOOL SaveAnalogBoards(platform::fs::File& file);
    void RestoreSystemSettings(std::string_view text);
    void RestoreAnalogBoards(std::string_view text);
    void RestoreDfltSettings(std::string_view text);
};
