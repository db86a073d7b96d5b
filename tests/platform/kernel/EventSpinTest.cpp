// Waits on an event that polls before it sleeps: the poll counts as waiting, a release
// during it or after it reaches the waiter, it ends at the wait's time-out, and an
// event with a source never polls.
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

using namespace kerneltest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{
struct SpinningWait
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<pid_t> tid{0};
    HANDLE thread = nullptr;

    explicit SpinningWait(std::chrono::microseconds spin)
    {
        platform::kernel::SetEventSpin(event, spin);
    }
    ~SpinningWait() { CloseHandle(event); }

    // A thread that waits once, forever; returns once it is among the waiters.
    void StartWaiter()
    {
        thread = Start(
            [this]
            {
                tid = static_cast<pid_t>(::gettid());
                return WaitForSingleObject(event, INFINITE);
            });
        AwaitWaiters(event, 1);
    }
};
} // namespace

TEST(EventSpin, OnlyEventsTakeOne)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE s = CreateSemaphore(nullptr, 0, 1, nullptr);
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(platform::kernel::SetEventSpin(m, 100us));
    EXPECT_FALSE(platform::kernel::SetEventSpin(s, 100us));
    EXPECT_TRUE(platform::kernel::SetEventSpin(e, 100us));
    EXPECT_TRUE(platform::kernel::SetEventSpin(e, 0us));
    for (HANDLE h : {m, s, e})
        CloseHandle(h);
    EXPECT_FALSE(platform::kernel::SetEventSpin(e, 100us));
}

TEST(EventSpin, APollingWaiterIsWaitingAwakeAndTakesTheEvent)
{
    SpinningWait w(std::chrono::hours(1));
    w.StartWaiter();
    // It polls: among the waiters, yet not asleep in the kernel.
    EXPECT_EQ(1, platform::kernel::WaitingThreads(w.event));
    EXPECT_FALSE(Blocked(w.tid));
    SetEvent(w.event);
    EXPECT_EQ(WAIT_OBJECT_0, Join(w.thread));
    // The auto-reset event went to that waiter.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(w.event, 0));
}

TEST(EventSpin, AfterThePollTheWaiterSleepsAndIsStillReleased)
{
    SpinningWait w(1ms);
    w.StartWaiter();
    while (!Blocked(w.tid))
        std::this_thread::yield();
    EXPECT_EQ(1, platform::kernel::WaitingThreads(w.event));
    SetEvent(w.event);
    EXPECT_EQ(WAIT_OBJECT_0, Join(w.thread));
}

TEST(EventSpin, ThePollEndsAtTheWaitsTimeOut)
{
    SpinningWait w(std::chrono::hours(1));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(w.event, 20));
    EXPECT_EQ(0, platform::kernel::WaitingThreads(w.event));
}

TEST(EventSpin, AnEventWithASourceNeverPolls)
{
    SpinningWait w(std::chrono::hours(1));
    ASSERT_TRUE(platform::kernel::SetEventSource(w.event, []
                                                 { return Clock::now() + std::chrono::hours(1); }));
    w.StartWaiter();
    // An hour's poll would keep it awake: it sleeps at once, until the source wants to
    // run again (here: when it is changed).
    while (!Blocked(w.tid))
        std::this_thread::yield();
    ASSERT_TRUE(platform::kernel::SetEventSource(w.event,
                                                 [&]
                                                 {
                                                     SetEvent(w.event);
                                                     return Clock::now();
                                                 }));
    EXPECT_EQ(WAIT_OBJECT_0, Join(w.thread));
    EXPECT_TRUE(platform::kernel::SetEventSource(w.event, nullptr));
}

// A lock-step hand-off, as a board's driver and the interrupt thread do it: every
// release reaches the waiter whether it polls or has just gone to sleep.
TEST(EventSpin, LockStepHandOffsLoseNoRelease)
{
    constexpr int kRounds = 2000;
    for (auto spin : {0us, 2us, 100us})
    {
        SCOPED_TRACE(std::to_string(spin.count()) + " us poll");
        SpinningWait w(spin);
        std::atomic<int> taken{0};
        HANDLE t = Start(
            [&]
            {
                while (taken < kRounds)
                {
                    if (WaitForSingleObject(w.event, INFINITE) != WAIT_OBJECT_0) return DWORD{1};
                    ++taken;
                }
                return DWORD{0};
            });
        for (int i = 0; i < kRounds; ++i)
        {
            AwaitWaiters(w.event, 1);
            SetEvent(w.event);
            while (taken <= i)
                std::this_thread::yield();
        }
        EXPECT_EQ(0u, Join(t));
        EXPECT_EQ(kRounds, taken.load());
    }
}
