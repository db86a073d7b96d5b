#pragma once
// The detector record table as at power-on: every slot forgets its head, and the next
// head read takes the slot after 0.
#include "instrument/DetectorData.h"

inline void ForgetHeadRecords()
{
    for (BYTE ch = 0; ch < CDetectorData::kChannels; ++ch)
        for (int slot = CDetectorData::kSlots - 1; slot >= 0; --slot)
            CDetectorData::CreateRecord(ch, static_cast<BYTE>(slot));
}
