#pragma once
// Waits for a condition another thread makes true. The limit only stops a hang: every
// check holds as soon as the condition does, never after a fixed time. Between looks it
// sleeps a millisecond, leaving the processor to the threads it waits on.
#include <chrono>
#include <thread>

namespace testsupport
{
constexpr std::chrono::seconds kWaitLimit{20};
constexpr std::chrono::milliseconds kPollInterval{1};

template <class F> bool Eventually(F done, std::chrono::steady_clock::duration limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}
} // namespace testsupport
