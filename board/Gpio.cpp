#include "board/Gpio.h"

namespace board
{
namespace
{
// Direction register per bank of 32 pins, alternate-function register per 16 pins.
constexpr std::uint32_t kGpdr[4] = {0x0C, 0x10, 0x14, 0x10C};
constexpr std::uint32_t kGafr0 = 0x54;
} // namespace

bool Gpio::IsOutput(int pin) const
{
    if (pin < 0 || pin > 127) return false;
    return (Word(kGpdr[pin / 32]) >> (pin % 32)) & 1u;
}

int Gpio::AltFunction(int pin) const
{
    if (pin < 0 || pin > 127) return 0;
    return static_cast<int>((Word(kGafr0 + 4 * (pin / 16)) >> (2 * (pin % 16))) & 3u);
}
} // namespace board
