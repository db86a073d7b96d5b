#include "instrument/I2CEepromPort.h"

#include "instrument/I2CInterface.h"

#include <algorithm>

namespace
{
constexpr UINT kHeadBlock = 256;
constexpr UINT kHeadImage = 2048;

// The head's EEPROM answers at 0x51 as well, so it is taken off the bus first.
void HeadOffTheBus(BYTE channel)
{
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    i2c->SetEEDataEnable(channel, 0);
    i2c->SetEEPowerEnable(channel, 0);
}
} // namespace

CI2CEepromPort& CI2CEepromPort::Instance()
{
    static CI2CEepromPort s_port;
    return s_port;
}

void CI2CEepromPort::ReadHeadImage(BYTE channel, WORD imageOffset, BYTE* buffer, UINT len)
{
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    i2c->SetEEPowerEnable(channel, 1);
    i2c->SetEEDataEnable(channel, 1);
    // Block k of the image is the device at 0x50 + k; a read never crosses a block.
    UINT at = imageOffset;
    UINT done = 0;
    while (done < len && at < kHeadImage)
    {
        const UINT n = std::min(len - done, kHeadBlock - at % kHeadBlock);
        i2c->ReadDetEEPROM(channel, static_cast<BYTE>(CI2CInterface::kHeadEeprom + at / kHeadBlock),
                           static_cast<BYTE>(at % kHeadBlock), buffer + done, n);
        done += n;
        at += n;
    }
    i2c->SetEEDataEnable(channel, 0);
    i2c->SetEEPowerEnable(channel, 0);
}

void CI2CEepromPort::ReadBoard(BYTE channel, WORD offset, BYTE* buffer, UINT len)
{
    HeadOffTheBus(channel);
    CI2CInterface::GetInstance()->ReadEEPROM(channel, CI2CInterface::kBoardEeprom, offset, buffer,
                                             len);
}

void CI2CEepromPort::WriteBoard(BYTE channel, WORD offset, const BYTE* data, UINT len)
{
    HeadOffTheBus(channel);
    CI2CInterface::GetInstance()->WriteEEPROM(channel, CI2CInterface::kBoardEeprom, offset, data,
                                              len);
}
