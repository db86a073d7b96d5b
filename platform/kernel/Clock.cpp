/*
 * Serves time in microseconds, and in truncated milliseconds, either from a steady clock counted
 * from its first reading or from an atomic counter that callers advance, with one mode flag
 * choosing the source.
 */
#include "platform/kernel/Clock.h"

#include <atomic>
#include <chrono>

namespace platform::clock
{
namespace
{
using Steady = std::chrono::steady_clock;

std::atomic<bool> g_simulated{false};
std::atomic<std::uint64_t> g_simUs{0};

std::uint64_t RealUs()
{
    static const Steady::time_point g_start = Steady::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - g_start).count());
}
} // namespace

void SetSimulated(bool simulated)
{
    // Zeroed before the flag turns on, so switching from real mode never shows an earlier run's
    // count.
    if (simulated) g_simUs.store(0);
    g_simulated.store(simulated);
}

bool IsSimulated()
{
    return g_simulated.load();
}

std::uint64_t NowUs()
{
    return g_simulated.load() ? g_simUs.load() : RealUs();
}

std::uint64_t NowMs()
{
    return NowUs() / 1000;
}

void Advance(std::uint64_t milliseconds)
{
    AdvanceUs(milliseconds * 1000);
}

void AdvanceUs(std::uint64_t microseconds)
{
    if (g_simulated.load()) g_simUs.fetch_add(microseconds);
}
} // namespace platform::clock
