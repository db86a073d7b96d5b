/*
 * Decodes GPIO pin settings from register words and answers bus accesses to the PWM units and the
 * OS timer. Those accesses turn the physical address into a word index, and LaneRead or LaneMerge
 * then deals with the access width. PWM and timer state each sit behind the object's own mutex;
 * the timer's count is computed from the platform clock, not stored.
 */
#include "board/Peripherals.h"

#include "platform/kernel/Clock.h"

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
    // Pin 70 is bit 6 of the word at 0x14.
    return (Word(kGpdr[pin / 32]) >> (pin % 32)) & 1u;
}

int Gpio::AltFunction(int pin) const
{
    if (pin < 0 || pin > 127) return 0;
    // Two bits per pin: pin 33 is in the word at 0x54 + 4 * 2 = 0x5C, shifted right by 2.
    return static_cast<int>((Word(kGafr0 + 4 * (pin / 16)) >> (2 * (pin % 16))) & 3u);
}

namespace
{
constexpr std::uint32_t kPwmMask[3] = {0x7F, 0x7FF, 0x3FF};
}

std::uint32_t Pwm::Read(std::uint32_t phys, unsigned width)
{
    std::lock_guard lock(m_lock);
    const std::uint32_t i = (phys - m_base) / 4;
    return i < 3 ? LaneRead(m_regs[i], phys, width) : 0;
}

void Pwm::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    std::lock_guard lock(m_lock);
    // An address below the base wraps to a huge index, so the range test drops it too.
    const std::uint32_t i = (phys - m_base) / 4;
    if (i < 3) m_regs[i] = LaneMerge(m_regs[i], phys, value, width) & kPwmMask[i];
}

std::uint32_t Pwm::Prescale() const
{
    std::lock_guard lock(m_lock);
    return m_regs[0];
}

std::uint32_t Pwm::Duty() const
{
    std::lock_guard lock(m_lock);
    return m_regs[1];
}

std::uint32_t Pwm::Period() const
{
    std::lock_guard lock(m_lock);
    return m_regs[2];
}

double Pwm::DutyCycle() const
{
    std::lock_guard lock(m_lock);
    if (m_regs[1] & 0x400) // full duty
        return 1.0;
    // The register holds the period length less one: 1023 with duty 512 gives 512 / 1024 = 0.5.
    const double period = m_regs[2] + 1.0;
    const double duty = m_regs[1] & 0x3FF;
    return duty >= period ? 1.0 : duty / period;
}

// The caller holds m_lock. 1000 us give 3250 ticks, and the sum with the offset wraps at 32 bits.
std::uint32_t OsTimer::CountLocked() const
{
    const std::uint64_t ticks = platform::clock::NowUs() * kHz / 1000000u;
    return static_cast<std::uint32_t>(ticks) + m_offset;
}

std::uint32_t OsTimer::Count() const
{
    std::lock_guard lock(m_lock);
    return CountLocked();
}

std::uint32_t OsTimer::Read(std::uint32_t phys, unsigned width)
{
    const std::uint32_t off = phys - kBase;
    if (off / 4 == kOscr / 4)
    {
        if (platform::clock::IsSimulated()) platform::clock::AdvanceUs(kReadCostUs);
        std::lock_guard lock(m_lock);
        return LaneRead(CountLocked(), phys, width);
    }
    std::lock_guard lock(m_lock);
    return off / 4 < 8 ? LaneRead(m_regs[off / 4], phys, width) : 0;
}

void OsTimer::Write(std::uint32_t phys, std::uint32_t value, unsigned width)
{
    const std::uint32_t off = phys - kBase;
    std::lock_guard lock(m_lock);
    if (off / 4 == kOscr / 4)
    {
        const std::uint32_t now = CountLocked();
        // Only the offset moves: writing 0 at count 1000 adds -1000 modulo 2^32, and counting goes
        // on from 0.
        m_offset += LaneMerge(now, phys, value, width) - now;
    }
    else if (off / 4 < 8)
        m_regs[off / 4] = LaneMerge(m_regs[off / 4], phys, value, width);
}
} // namespace board
