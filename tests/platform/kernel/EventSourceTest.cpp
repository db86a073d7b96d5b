/*
 * Tests a callback attached to an event, which a thread waiting on that event runs itself and
 * which may set the event. The callback returns the time at which it wants to run next, so a wait
 * alternates between running it and sleeping until the event is set or the wait times out. Threads
 * started here hand their results over through atomics and exit codes. Each source captures locals
 * by reference, so it is removed, or no longer run, before those locals go.
 */
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace kerneltest;
using Clock = std::chrono::steady_clock;

// The source runs on the waiting thread, once per block, until it sets the event.
TEST(EventSource, RunsOnTheWaiterUntilItSetsTheEvent)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> calls{0};
    std::atomic<DWORD> caller{0};
    ASSERT_TRUE(platform::kernel::SetEventSource(ev,
                                                 [&]
                                                 {
                                                     caller = GetCurrentThreadId();
                                                     // The first two calls leave the event clear and ask
                                                     // to run again at once; the third sets it and ends
                                                     // the wait, so calls stops at 3.
                                                     if (++calls == 3) SetEvent(ev);
                                                     return Clock::now();
                                                 }));
    std::atomic<DWORD> waiter{0};
    HANDLE t = Start(
        [&]
        {
            waiter = GetCurrentThreadId();
            return WaitForSingleObject(ev, INFINITE);
        });
    EXPECT_EQ(WAIT_OBJECT_0, Join(t));
    EXPECT_EQ(3, calls.load());
    EXPECT_EQ(waiter.load(), caller.load());
    // The auto-reset event was taken by that wait; a free event needs no source.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
    // With the event already set the wait takes the signal without running the source, so the
    // count stays at 3.
    SetEvent(ev);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev, INFINITE));
    EXPECT_EQ(3, calls.load());

    // A source that never sets it lets a timed wait end on time.
    calls = 0;
    ASSERT_TRUE(platform::kernel::SetEventSource(ev,
                                                 [&]
                                                 {
                                                     ++calls;
                                                     // The next run is due in an hour, far beyond the 20
                                                     // ms wait below, so the source runs once and the
                                                     // wait then sleeps to its time-out.
                                                     return Clock::now() + std::chrono::hours(1);
                                                 }));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 20));
    EXPECT_EQ(1, calls.load());
    // A null source removes the present one, which still refers to calls.
    EXPECT_TRUE(platform::kernel::SetEventSource(ev, nullptr));
    CloseHandle(ev);
}

TEST(EventSource, AWaiterTakesUpASourceGivenWhileItWaits)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = Start([&] { return WaitForSingleObject(ev, INFINITE); });
    // The waiter must already be waiting without a source, or the test would only repeat the case
    // where the source comes first.
    AwaitWaiters(ev, 1);
    ASSERT_TRUE(platform::kernel::SetEventSource(ev,
                                                 [&]
                                                 {
                                                     // Nothing else sets the event, so the join below can
                                                     // return only if the waiter noticed the new source.
                                                     SetEvent(ev);
                                                     return Clock::now();
                                                 }));
    EXPECT_EQ(WAIT_OBJECT_0, Join(t));
    EXPECT_TRUE(platform::kernel::SetEventSource(ev, nullptr));
    CloseHandle(ev);
}

// Removing a source returns only once the wait that runs it has left it, so that what
// the source uses may go right after.
TEST(EventSource, RemovalWaitsForARunningSource)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // order hands out finishing places: whichever of the source and the removal ends first gets 1,
    // the other 2.
    std::atomic<int> order{0}, sourceEnded{0}, removed{0};
    std::atomic<bool> inside{false}, leave{false};
    ASSERT_TRUE(platform::kernel::SetEventSource(ev,
                                                 [&]
                                                 {
                                                     inside = true;
                                                     // Holds the source open, so that the removal is sure
                                                     // to meet it while it runs.
                                                     while (!leave)
                                                         std::this_thread::yield();
                                                     sourceEnded = ++order;
                                                     SetEvent(ev);
                                                     return Clock::now();
                                                 }));
    HANDLE waiter = Start([&] { return WaitForSingleObject(ev, INFINITE); });
    // A removal begun before the source is entered would have nothing to wait for.
    while (!inside)
        std::this_thread::yield();
    std::atomic<pid_t> removerTid{0};
    HANDLE remover = Start(
        [&]
        {
            // Stored before the removal starts, so that the main thread can look up whether this
            // thread sleeps in the kernel.
            removerTid = static_cast<pid_t>(::gettid());
            platform::kernel::SetEventSource(ev, nullptr);
            removed = ++order;
            return DWORD{0};
        });
    // The source goes on only once the removal waits for it.
    while (removerTid == 0 || !Blocked(removerTid))
        std::this_thread::yield();
    // Setting this any earlier could let the source finish before the removal began, and the order
    // would prove nothing.
    leave = true;
    EXPECT_EQ(0u, Join(remover));
    EXPECT_EQ(WAIT_OBJECT_0, Join(waiter));
    EXPECT_EQ(1, sourceEnded.load());
    // The second place shows that the removal returned after the source's last use of its
    // captures.
    EXPECT_EQ(2, removed.load());
    CloseHandle(ev);
}

TEST(EventSource, OnlyEventsTakeOne)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_FALSE(platform::kernel::SetEventSource(m, [] { return Clock::now(); }));
    CloseHandle(m);
    // A closed handle is refused even when the call would only remove a source.
    EXPECT_FALSE(platform::kernel::SetEventSource(m, nullptr));
}
