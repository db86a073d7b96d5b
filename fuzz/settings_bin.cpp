// A settings bin on the flash disk: the first byte picks the bin (0 is the identity
// bin), the rest is the file the restore reads.
#include "fuzz/FuzzTarget.h"

#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/FlashInterface.h"

namespace
{
int FuzzSettingsBin(const std::uint8_t* data, std::size_t size)
{
    static CFlashInterface* flash = []
    {
        fuzz::Environment();
        CDataManager* dm = CDataManager::GetInstance();
        for (BYTE c = 0; c < 2; ++c)
            dm->SetAmplifierData(c, CAmplifierData::GetInstance(c, FALSE));
        dm->SetAnalogChan(2);
        return CFlashInterface::GetInstance();
    }();
    if (size == 0) return 0;
    const BYTE bin = static_cast<BYTE>(data[0] % settingsfile::kBins);
    const CString path = CFlashInterface::BinPath(bin);
    fuzz::PutFile(path, data + 1, size - 1);
    flash->RestoreSettings(bin);
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("settings_bin", FuzzSettingsBin)
