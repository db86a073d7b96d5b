#pragma once
// The processor's clock manager: the clock-enable register.
#include "board/MmioDevice.h"

namespace board
{
class ClockManager : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x41300000;
    static constexpr std::uint32_t kCken = 0x04; // clock-enable register
    static constexpr int kI2cClock = 14;
    ClockManager() : RegisterFile(kBase, 0x10) {}

    bool ClockEnabled(int bit) const { return (Word(kCken) >> bit) & 1u; }
};
} // namespace board
