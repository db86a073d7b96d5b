#pragma once
// The EEPROM transfers of the analog-board and detector-head records over the
// channel's I2C bus, framed by the EEPROM power and data lines.
#include "instrument/EepromPort.h"

class CI2CEepromPort : public CEepromPort
{
public:
    void ReadHeadImage(BYTE channel, WORD imageOffset, BYTE* buffer, UINT len) override;
    void ReadBoard(BYTE channel, WORD offset, BYTE* buffer, UINT len) override;
    void WriteBoard(BYTE channel, WORD offset, const BYTE* data, UINT len) override;

    // The one port of the process.
    static CI2CEepromPort& Instance();
};
