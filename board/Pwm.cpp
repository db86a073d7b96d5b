#include "board/Pwm.h"

namespace board
{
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
    const double period = m_regs[2] + 1.0;
    const double duty = m_regs[1] & 0x3FF;
    return duty >= period ? 1.0 : duty / period;
}
} // namespace board
