#pragma once
// The simulated board for the record tests: heads plugged into its channels and read over
// their buses; the head EEPROMs' back doors count the reads and make them fail.
#include "board/Board.h"
#include "instrument/I2CInterface.h"
#include "platform/kernel/Clock.h"

#include <cstdint>
#include <vector>

class BoardHeads
{
public:
    // The image byte a failing read returns flipped.
    static constexpr std::size_t kCorruptByte = 1100;

    BoardHeads()
    {
        platform::clock::SetSimulated(true);
        m_board.Attach();
        // The bus comes up with the expanders, as housekeeping brings it up.
        for (BYTE ch = 0; ch < 2; ++ch)
            CI2CInterface::GetInstance()->ResetExpanders(ch);
    }

    void Plug(int ch, const std::vector<std::uint8_t>& image) { m_board.PlugHead(ch, image); }
    // Whole-image reads so far: the only reads of the image's last block.
    int ImageReads(int ch) { return static_cast<int>(Head(ch).BlockReads(7)); }
    // The next n whole-image reads each return one byte flipped.
    void CorruptImageReads(int ch, unsigned n) { Head(ch).CorruptReads(kCorruptByte, n); }

private:
    board::HeadEeprom& Head(int ch) { return m_board.Analog(ch)->Head(); }

    board::Board m_board;
};
