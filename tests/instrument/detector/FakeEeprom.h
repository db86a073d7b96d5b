#pragma once
// An EEPROM port for the record tests: a head image per channel and a board EEPROM
// per channel, with reads that can be made to fail.
#include "instrument/EepromPort.h"

#include <algorithm>
#include <cstring>
#include <vector>

class FakeEeprom : public CEepromPort
{
public:
    std::vector<unsigned char> head[2];
    int imageReads[2] = {0, 0};  // full-image reads
    int headerReads[2] = {0, 0}; // 64-byte header reads
    int corruptImageReads = 0;   // the next n full-image reads return a flipped byte

    FakeEeprom()
    {
        head[0].assign(2048, 0xFF);
        head[1].assign(2048, 0xFF);
        CEepromPort::Set(this);
    }
    ~FakeEeprom() override { CEepromPort::Set(nullptr); }

    void ReadHeadImage(BYTE ch, WORD off, BYTE* buf, UINT len) override
    {
        for (UINT i = 0; i < len; ++i)
            buf[i] = off + i < head[ch].size() ? head[ch][off + i] : 0xFF;
        if (off == 0 && len == 2048)
        {
            ++imageReads[ch];
            if (corruptImageReads > 0)
            {
                --corruptImageReads;
                buf[1100] ^= 0x5A;
            }
        }
        else
            ++headerReads[ch];
    }
    void ReadBoard(BYTE, WORD, BYTE* buf, UINT len) override { std::memset(buf, 0xFF, len); }
    void WriteBoard(BYTE, WORD, const BYTE*, UINT) override {}
};
