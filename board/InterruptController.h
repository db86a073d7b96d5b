#pragma once
// The processor's interrupt controller: its mask register.
#include "board/MmioDevice.h"

namespace board
{
class InterruptController : public RegisterFile
{
public:
    static constexpr std::uint32_t kBase = 0x40D00000;
    static constexpr std::uint32_t kIcmr = 0x04; // mask register
    InterruptController() : RegisterFile(kBase, 0x40) {}

    std::uint32_t Mask() const { return Word(kIcmr); }
};
} // namespace board
