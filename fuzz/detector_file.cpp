// A detector-data file on the flash disk: the first byte picks the channel and slot,
// the rest is the file the start-up restore reads into the channel's records. A
// record that took the file is then used as the instrument uses one.
#include "fuzz/FuzzTarget.h"

#include "instrument/DetectorData.h"
#include "instrument/FlashInterface.h"
#include "platform/fs/FileSystem.h"

namespace
{
int FuzzDetectorFile(const std::uint8_t* data, std::size_t size)
{
    fuzz::Environment();
    if (size == 0) return 0;
    const BYTE channel =
        static_cast<BYTE>(data[0] / CDetectorData::kSlots % CDetectorData::kChannels);
    const BYTE slot = static_cast<BYTE>(data[0] % CDetectorData::kSlots);
    // Emptied first, so that only this input can make the record valid.
    CDetectorData* record = CDetectorData::CreateRecord(channel, slot);
    const CString path = CString::Formatted(L"\\Flash\\DetData%d-%d.txt", channel, slot);
    fuzz::PutFile(path, data + 1, size - 1);
    CFlashInterface::GetInstance()->RestoreDetectorData(channel);
    if (record->IsValid())
    {
        record->ComposeFileText();
        for (short nm = 0; nm < 3000; nm += 250)
            record->GetResponsivity(nm, nm % 500 == 0);
    }
    platform::fs::DeleteFile(path);
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("detector_file", FuzzDetectorFile)
