#pragma once
// The EEPROM transfers of the analog-board and detector-head records, driven over the
// channel's I2C bus.
#include "platform/kernel/Types.h"

class CEepromPort
{
public:
    virtual ~CEepromPort() = default;

    // Reads len bytes of the head's 2048-byte image from imageOffset on, across the
    // 256-byte devices 0x50..0x57, framed by EEPROM power and data line on, then off.
    virtual void ReadHeadImage(BYTE channel, WORD imageOffset, BYTE* buffer, UINT len) = 0;
    // The analog-board EEPROM at 0x51 (16-bit offsets), with the head's EEPROM taken
    // off the bus first.
    virtual void ReadBoard(BYTE channel, WORD offset, BYTE* buffer, UINT len) = 0;
    virtual void WriteBoard(BYTE channel, WORD offset, const BYTE* data, UINT len) = 0;

    // The port in use: the I2C one unless the fuzz target set another.
    static CEepromPort& Get();
    // Test seam for the EEPROM fuzz target only (over the simulated board's bus an input
    // takes 5 to 30 ms, too slow to fuzz); tests use the board. nullptr restores the I2C
    // port. The caller keeps ownership.
    static void Set(CEepromPort* port);
};
