#pragma once
// Waits for a condition another thread makes true. The limit only stops a hang: every
// check holds as soon as the condition does, never after a fixed time.
#include <chrono>
#include <thread>

namespace testsupport
{
constexpr std::chrono::seconds kWaitLimit{20};

template <class F> bool Eventually(F done, std::chrono::steady_clock::duration limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace testsupport
