#pragma once
// The processor's GPIO: pin directions and alternate functions.
#include "board/MmioDevice.h"

namespace board
{
class Gpio : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x40E00000;
    Gpio() : RegisterFile(kBase, 0x200) {}

    // Pin direction (true = output) and alternate function (0..3), pins 0..127.
    bool IsOutput(int pin) const;
    int AltFunction(int pin) const;
};
} // namespace board
