/*
 * Derives the count from the platform clock on demand, with m_offset standing for what was written
 * to it; the other registers just store values.
 */
#include "board/OsTimer.h"

#include "platform/kernel/Clock.h"

namespace board
{
std::uint32_t OsTimer::CountLocked() const
{
    // Multiplying first keeps the fraction: 10 us give 32 ticks, not 30.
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
        // Advances before counting, so this read already includes the cost.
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
        // Wraps modulo 2^32, so setting the count back works too.
        m_offset += LaneMerge(now, phys, value, width) - now;
    }
    else if (off / 4 < 8)
        m_regs[off / 4] = LaneMerge(m_regs[off / 4], phys, value, width);
}
} // namespace board
