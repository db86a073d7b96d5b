// Interrupt registration, acknowledgement and lock-step firing through platform/mmio.
#include "board/Board.h"

#include "platform/kernel/Kernel.h"
#include "platform/mmio/Mmio.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
constexpr DWORD kIrq = 30;

// A service thread as a driver would run it: wait for the event, acknowledge, count. The event is
// auto-reset, so one signal lets the thread through once.
struct Ist
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> handled{0};
    std::atomic<bool> stop{false};
    HANDLE thread = nullptr;

    static DWORD Proc(LPVOID p)
    {
        auto* self = static_cast<Ist*>(p);
        for (;;)
        {
            WaitForSingleObject(self->event, INFINITE);
            InterruptDone(kIrq);
            if (self->stop) return 0;
            // Counted after the acknowledgement, so InterruptDone alone does not show that a round
            // is finished. The lock-step test relies on the thread being back in its wait.
            self->handled++;
        }
    }
    void Start() { thread = CreateThread(nullptr, 0, Proc, this, 0, nullptr); }
    // The stop flag is set before the event, so the woken thread sees it and returns. The event is
    // closed last, once the thread no longer waits on it.
    ~Ist()
    {
        if (thread)
        {
            stop = true;
            SetEvent(event);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        InterruptDisable(kIrq);
        CloseHandle(event);
    }
};
} // namespace

TEST(Interrupts, RaiseSetsTheRegisteredEventAndHoldsOneUntilAcknowledged)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(platform::mmio::RaiseInterrupt(kIrq)); // nobody registered: dropped
    ASSERT_TRUE(InterruptInitialize(kIrq, ev, nullptr, 0));
    // A second registration, here with a null event, is refused, and the first event stays in use
    // as the next raise shows.
    EXPECT_FALSE(InterruptInitialize(kIrq, nullptr, nullptr, 0));

    EXPECT_TRUE(platform::mmio::RaiseInterrupt(kIrq));
    EXPECT_FALSE(platform::mmio::RaiseInterrupt(kIrq)); // in service: held pending
    EXPECT_FALSE(platform::mmio::RaiseInterrupt(kIrq)); // still one pending, not two
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    // The wait before took the one signal; the two held raises have not reached the event yet.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    InterruptDone(kIrq); // the held one fires now
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    InterruptDone(kIrq);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    // Both InterruptDone calls count, also the second, which found nothing pending.
    EXPECT_EQ(platform::mmio::AckCount(kIrq), 2u);

    InterruptDisable(kIrq);
    EXPECT_FALSE(platform::mmio::IsRegistered(kIrq));
    EXPECT_FALSE(platform::mmio::RaiseInterrupt(kIrq));
    CloseHandle(ev);
}

TEST(Interrupts, LockStepFiringReturnsOnceTheThreadWaitsAgain)
{
    Ist ist;
    ASSERT_TRUE(InterruptInitialize(kIrq, ist.event, nullptr, 0));
    ist.Start();
    board::Board b;
    int fills = 0;
    // Runs once per firing and leaves the running number in the page, so a skipped or doubled fill
    // shows in both final checks.
    b.SetAcquisitionFill(
        [&](board::Board& bd)
        {
            ++fills;
            bd.GetAcquisitionPages().Page(0)[250] = static_cast<std::uint32_t>(fills);
        });
    for (int i = 1; i <= 500; ++i)
    {
        ASSERT_TRUE(b.FireMeasurementInterrupt(true));
        ASSERT_EQ(ist.handled.load(), i); // no sleeps: handled before the call returned
    }
    EXPECT_EQ(fills, 500);
    EXPECT_EQ(b.GetAcquisitionPages().Page(0)[250], 500u);
}

TEST(Interrupts, LockStepFiringOfAnUnregisteredInterruptFails)
{
    // Makes sure no registration is left, so FireAndWait has to fail and not wait for a thread.
    InterruptDisable(kIrq);
    EXPECT_FALSE(platform::mmio::FireAndWait(kIrq));
}
