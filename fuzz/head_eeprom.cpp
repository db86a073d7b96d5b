// A detector head's 2048-byte EEPROM image (short inputs padded with erased bytes),
// decoded into a record that is then used as the instrument uses one.
#include "fuzz/FuzzTarget.h"

#include "instrument/DetectorData.h"

#include <algorithm>
#include <vector>

namespace
{
int FuzzHeadEeprom(const std::uint8_t* data, std::size_t size)
{
    fuzz::Environment();
    std::vector<BYTE> image(CDetectorData::kImageSize, 0xFF);
    std::copy_n(data, std::min<std::size_t>(size, image.size()), image.begin());
    CDetectorData record(0, 0, FALSE);
    if (record.DecodeImage(image.data(), static_cast<UINT>(image.size())))
    {
        record.ComposeFileText();
        for (short nm = 0; nm < 3000; nm += 250)
            record.GetResponsivity(nm, nm % 500 == 0);
    }
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("head_eeprom", FuzzHeadEeprom)
