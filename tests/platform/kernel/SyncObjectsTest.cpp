#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kerneltest;

namespace
{
// A set of threads that each wait once on an object and then release "done".
struct Waiters
{
    // Starts empty and gains one unit for each finished wait; it can hold 100 that have not been
    // counted yet.
    HANDLE done = CreateSemaphore(nullptr, 0, 100, nullptr);
    std::vector<HANDLE> threads;

    // Returns once n threads wait on obj, so that a pulse right after it cannot miss them.
    // AwaitWaiters counts older waiters too, so call this only when none are left on obj.
    void Add(HANDLE obj, int n)
    {
        for (int i = 0; i < n; ++i)
            threads.push_back(Start(
                [obj, this]
                {
                    DWORD r = WaitForSingleObject(obj, INFINITE);
                    ReleaseSemaphore(done, 1, nullptr);
                    // The wait result becomes the exit code, which the destructor checks.
                    return r;
                }));
        AwaitWaiters(obj, n);
    }
    // Returns how many have finished waiting, expecting at least `expected`.
    int Finished(int expected)
    {
        // The first loop blocks until the expected number has finished and hangs if too few were
        // released. The second takes what else has been posted so far, so a surplus release can
        // show up as a higher number.
        int n = 0;
        for (; n < expected; ++n)
            WaitForSingleObject(done, INFINITE);
        while (WaitForSingleObject(done, 0) == WAIT_OBJECT_0)
            ++n;
        return n;
    }
    ~Waiters()
    {
        for (HANDLE t : threads)
            EXPECT_EQ(WAIT_OBJECT_0, Join(t));
        // Closed after the joins, since the threads still release this semaphore when their wait
        // ends.
        CloseHandle(done);
    }
};
} // namespace

TEST(PulseEvent, AutoResetReleasesOneWaiterAndLeavesNoSignal)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    {
        Waiters w;
        w.Add(ev, 2);
        ASSERT_TRUE(PulseEvent(ev));
        EXPECT_EQ(1, w.Finished(1));
        // One pulse let one of the two waiters go; the other is still blocked.
        EXPECT_EQ(1, platform::kernel::WaitingThreads(ev));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
        // Releases the second waiter too; without it the destructor of w would never return.
        PulseEvent(ev);
        EXPECT_EQ(1, w.Finished(1));
    }
    CloseHandle(ev);
}

TEST(PulseEvent, ManualResetReleasesAllPresentWaiters)
{
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    {
        Waiters w;
        w.Add(ev, 3);
        ASSERT_TRUE(PulseEvent(ev));
        EXPECT_EQ(3, w.Finished(3));
        // The pulse left the event clear although it is manual-reset, so the waiter added next
        // really blocks.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
        // A waiter that comes after the pulse is not released by it.
        w.Add(ev, 1);
        SetEvent(ev);
        EXPECT_EQ(1, w.Finished(1));
    }
    CloseHandle(ev);
}

TEST(PulseEvent, WithoutWaitersIsLostAndResetsTheEvent)
{
    for (BOOL manual : {FALSE, TRUE})
        for (BOOL initial : {FALSE, TRUE})
        {
            HANDLE ev = CreateEvent(nullptr, manual, initial, nullptr);
            ASSERT_TRUE(PulseEvent(ev));
            // An event that was created set is also clear after the pulse, whether it is
            // manual-reset or auto-reset.
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0)) << manual << initial;
            CloseHandle(ev);
        }
}

TEST(Event, AutoResetSetWithWaiterIsConsumedByIt)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    {
        Waiters w;
        w.Add(ev, 1);
        SetEvent(ev);
        EXPECT_EQ(1, w.Finished(1));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
    }
    // Without a waiter the signal stays until one wait takes it.
    SetEvent(ev);
    // An event holds one signal at most: two sets without a waiter let one wait through, and the
    // second wait times out.
    SetEvent(ev);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
    CloseHandle(ev);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    HANDLE ev = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev, 0));
    // The first wait did not clear this manual-reset event, or this one would hang.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev, INFINITE));
    ResetEvent(ev);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 1));
    CloseHandle(ev);
}

TEST(Semaphore, ReleasePastMaximumFailsAndTheWakeUpIsLost)
{
    HANDLE sem = CreateSemaphore(nullptr, 0, 1, nullptr);
    LONG prev = -1;
    ASSERT_TRUE(ReleaseSemaphore(sem, 1, &prev));
    EXPECT_EQ(0, prev);
    // Set to a value no count can have, to show that the failed release does not write the
    // previous count.
    prev = -1;
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &prev));
    EXPECT_EQ(ERROR_TOO_MANY_POSTS, GetLastError());
    EXPECT_EQ(-1, prev);
    // The refused release added nothing: one unit is there to take and the next wait times out.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sem, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(sem, 0));
    CloseHandle(sem);
}

TEST(Semaphore, ReleaseGoesToWaitersFirstThenToTheCount)
{
    HANDLE sem = CreateSemaphore(nullptr, 0, 3, nullptr);
    {
        Waiters w;
        w.Add(sem, 2);
        LONG prev = -1;
        // Of the three units two go to the waiters and one stays in the count, which the two waits
        // after the block confirm. The previous count is 0 because the waiters had found nothing
        // to take.
        ASSERT_TRUE(ReleaseSemaphore(sem, 3, &prev));
        EXPECT_EQ(0, prev);
        EXPECT_EQ(2, w.Finished(2));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sem, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(sem, 0));
    CloseHandle(sem);
}

TEST(Semaphore, RefusesBadCounts)
{
    struct Case
    {
        // In turn: a negative start, a start above the maximum, a maximum of zero and a negative
        // maximum.
        LONG initial, maximum;
    } cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -5}};
    for (auto c : cases)
    {
        EXPECT_EQ(nullptr, CreateSemaphore(nullptr, c.initial, c.maximum, nullptr));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    }
    HANDLE sem = CreateSemaphore(nullptr, 0, 2, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    // A release of 3 would pass the maximum of 2 and is refused as a whole. The count is still 0
    // afterwards, so the release of 2 below fits exactly.
    EXPECT_FALSE(ReleaseSemaphore(sem, 3, nullptr));
    EXPECT_TRUE(ReleaseSemaphore(sem, 2, nullptr));
    CloseHandle(sem);
}

TEST(Mutex, RecursiveForItsOwnerAndExclusiveForOthers)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    // The creator owns the mutex already, so this wait nests to a depth of two, and two releases
    // are needed to free it.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
    auto tryTake = [m]
    {
        // The attempt needs a thread of its own, because a wait by the owner would succeed and
        // nest. If it gets the mutex it gives it back, so the main thread finds it free.
        return Join(Start(
            [m]
            {
                DWORD r = WaitForSingleObject(m, 0);
                if (r == WAIT_OBJECT_0) ReleaseMutex(m);
                return r;
            }));
    };
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WAIT_TIMEOUT, tryTake()); // still held once
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WAIT_OBJECT_0, tryTake());
    // The depth is zero by now, so a third release comes from a thread that owns nothing.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(ERROR_NOT_OWNER, GetLastError());
    CloseHandle(m);
}

TEST(Mutex, OwnershipPassesToTheWaiter)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    HANDLE taken = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Keeps the other thread in possession of the mutex until the main thread has probed it.
    HANDLE let_go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = Start(
        [&]
        {
            WaitForSingleObject(m, INFINITE);
            SetEvent(taken);
            WaitForSingleObject(let_go, INFINITE);
            // Only the owner can release, so exit code 0 shows that the wait had made this thread
            // the owner.
            return ReleaseMutex(m) ? 0u : 1u;
        });
    // The release must find the thread already waiting, or the mutex would merely be free when it
    // arrives.
    AwaitWaiters(m, 1);
    ReleaseMutex(m);
    WaitForSingleObject(taken, INFINITE);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 0));
    SetEvent(let_go);
    EXPECT_EQ(0u, Join(t));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
    ReleaseMutex(m);
    for (HANDLE h : {m, taken, let_go})
        CloseHandle(h);
}

TEST(Named, CreateOrOpenSharesTheObject)
{
    HANDLE e1 = CreateEvent(nullptr, FALSE, FALSE, L"TestNamedEvent");
    // Creation sets the last error to success for a new object, which is how a caller tells it
    // from one that was opened.
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    HANDLE e2 = CreateEvent(nullptr, TRUE, TRUE, L"TestNamedEvent");
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    ASSERT_NE(nullptr, e2);
    // The opener's parameters are ignored: still auto-reset and clear.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e2, 0));
    SetEvent(e1);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e2, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e1, 0));

    HANDLE s1 = CreateSemaphore(nullptr, 0, 1, L"TestNamedSemaphore");
    HANDLE s2 = CreateSemaphore(nullptr, 1, 5, L"TestNamedSemaphore");
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    ReleaseSemaphore(s2, 1, nullptr);
    // The maximum is still 1 as s1 set it, not the 5 asked for through s2. The release through s2
    // has filled the count, so this one fails.
    EXPECT_FALSE(ReleaseSemaphore(s1, 1, nullptr));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s1, 0));

    HANDLE m1 = CreateMutex(nullptr, TRUE, L"TestNamedMutex");
    HANDLE m2 = CreateMutex(nullptr, FALSE, L"TestNamedMutex");
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    // m2 is the mutex this thread owns through m1, so the probe has to come from another thread to
    // be refused.
    EXPECT_EQ(WAIT_TIMEOUT, Join(Start([m2] { return WaitForSingleObject(m2, 0); })));
    ReleaseMutex(m1);
    EXPECT_EQ(WAIT_OBJECT_0, Join(Start(
                                 [m2]
                                 {
                                     DWORD r = WaitForSingleObject(m2, 0);
                                     ReleaseMutex(m2);
                                     return r;
                                 })));

    // A name held by another kind of object is not opened.
    EXPECT_EQ(nullptr, CreateMutex(nullptr, FALSE, L"TestNamedEvent"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());

    for (HANDLE h : {e1, e2, s1, s2, m1, m2})
        EXPECT_TRUE(CloseHandle(h));
    // With every handle closed the name makes a new object.
    HANDLE e3 = CreateEvent(nullptr, TRUE, TRUE, L"TestNamedEvent");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    // Created set and manual-reset, unlike the first event of that name, so success here shows
    // that the new parameters were used.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e3, 0));
    CloseHandle(e3);
}

TEST(Handles, ClosedOrBogusHandlesFailCleanly)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(ev));
    // Nothing is created between the two closes, so the old handle value cannot have been given to
    // another object.
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(ev, 0));
    EXPECT_FALSE(SetEvent(ev));
    EXPECT_FALSE(SetEvent(nullptr));
    HANDLE sem = CreateSemaphore(nullptr, 0, 1, nullptr);
    EXPECT_FALSE(SetEvent(sem)); // wrong kind
    // A semaphore handle is valid here but is refused by calls meant for events or mutexes.
    EXPECT_FALSE(ReleaseMutex(sem));
    CloseHandle(sem);
}

TEST(CriticalSection, ExcludesAndNests)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    auto body = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            EnterCriticalSection(&cs);
            // The same thread enters twice and must leave twice before the other thread can get
            // in.
            EnterCriticalSection(&cs);
            ++counter;
            LeaveCriticalSection(&cs);
            LeaveCriticalSection(&cs);
        }
        return 0u;
    };
    HANDLE a = Start(body);
    HANDLE b = Start(body);
    Join(a);
    Join(b);
    // counter is a plain long, so 2 * 20000 comes out exactly only if the section kept the
    // increments apart.
    EXPECT_EQ(40000, counter);
    DeleteCriticalSection(&cs);
}

TEST(Handles, ObjectsOfOtherLayersLiveUntilClosed)
{
    struct Port : platform::kernel::HandleObject
    {
        explicit Port(bool* gone) : gone(gone) {}
        ~Port() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    // The shared pointer is a temporary, so the handle is left as the object's owner and closing
    // it runs the destructor, which sets gone.
    HANDLE h = platform::kernel::NewHandle(std::make_shared<Port>(&gone));
    ASSERT_NE(nullptr, h);
    // The pointer returned here ends with the statement and does not keep the object alive past
    // CloseHandle.
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Port>(platform::kernel::GetHandleObject(h)));
    // This object cannot be waited on, so even an endless wait fails at once instead of blocking.
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(h, INFINITE));
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // An event is a valid handle, but this lookup gives null for it.
    EXPECT_EQ(nullptr, platform::kernel::GetHandleObject(ev));
    CloseHandle(ev);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(gone);
    EXPECT_EQ(nullptr, platform::kernel::GetHandleObject(h));
}

namespace
{
// Times the thread went to sleep of its own accord: a wake-up that finds it cannot
// proceed, so that it sleeps again, adds one.
long VoluntarySwitches(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Threads that each run body once (which waits on obj first); the constructor returns
// once all of them sleep in the kernel on it.
struct SleepingWaiters
{
    std::vector<HANDLE> threads;
    std::vector<std::atomic<pid_t>> tids;
    std::vector<long> switches;

    SleepingWaiters(HANDLE obj, int n, std::function<DWORD()> body) : tids(n)
    {
        for (int i = 0; i < n; ++i)
            threads.push_back(Start(
                [this, i, body]
                {
                    tids[i] = static_cast<pid_t>(::gettid());
                    return body();
                }));
        AwaitWaiters(obj, n);
        for (auto& tid : tids)
        {
            while (tid == 0 || !Blocked(tid))
                std::this_thread::yield();
            switches.push_back(VoluntarySwitches(tid));
        }
    }
    int Ended()
    {
        int n = 0;
        for (HANDLE t : threads)
            n += WaitForSingleObject(t, 0) == WAIT_OBJECT_0;
        return n;
    }
    // Waiters still asleep that no wake-up has reached since the constructor.
    int Untouched()
    {
        int n = 0;
        for (size_t i = 0; i < threads.size(); ++i)
            n += WaitForSingleObject(threads[i], 0) == WAIT_TIMEOUT && Blocked(tids[i]) &&
                 VoluntarySwitches(tids[i]) == switches[i];
        return n;
    }
    ~SleepingWaiters()
    {
        for (HANDLE t : threads)
            EXPECT_EQ(WAIT_OBJECT_0, Join(t));
    }
};
} // namespace

// A release wakes the waiter it releases and no other: the others sleep on untouched.
TEST(Wake, OnlyTheReleasedWaiterWakes)
{
    struct Case
    {
        const char* what;
        HANDLE object;
        void (*releaseOne)(HANDLE);
    } cases[] = {
        {"auto-reset event", CreateEvent(nullptr, FALSE, FALSE, nullptr),
         [](HANDLE h) { SetEvent(h); }},
        {"pulsed event", CreateEvent(nullptr, FALSE, FALSE, nullptr),
         [](HANDLE h) { PulseEvent(h); }},
        {"semaphore", CreateSemaphore(nullptr, 0, 3, nullptr),
         [](HANDLE h) { ReleaseSemaphore(h, 1, nullptr); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HANDLE obj = c.object;
        SleepingWaiters w(obj, 3, [obj] { return WaitForSingleObject(obj, INFINITE); });
        c.releaseOne(obj);
        while (w.Ended() < 1)
            std::this_thread::yield();
        EXPECT_EQ(2, w.Untouched());
        c.releaseOne(obj);
        c.releaseOne(obj);
    }
    for (const auto& c : cases)
        CloseHandle(c.object);
}

// A released mutex wakes one sleeper to take it; the others sleep on untouched while
// that one holds it.
TEST(Wake, AMutexReleaseWakesOneSleeper)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> holders{0};
    {
        SleepingWaiters w(m, 3,
                          [&]
                          {
                              if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 1u;
                              ++holders;
                              WaitForSingleObject(go, INFINITE);
                              return ReleaseMutex(m) ? 0u : 1u;
                          });
        ReleaseMutex(m);
        while (holders < 1)
            std::this_thread::yield();
        EXPECT_EQ(2, platform::kernel::WaitingThreads(m));
        EXPECT_EQ(2, w.Untouched());
        SetEvent(go);
    }
    EXPECT_EQ(3, holders.load());
    CloseHandle(m);
    CloseHandle(go);
}

// A released mutex is free at once: its releaser (or any locker) may take it again
// before the sleeper woken for it runs. No hand-off to the sleeper is forced.
TEST(Mutex, AReleasedMutexIsFreeForTheNextLocker)
{
    // A mutex handed to its waiter could never be taken back here. Several rounds, so
    // that one round whose owner is preempted before it tries again cannot fail it.
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    int retaken = 0;
    for (int round = 0; round < 20; ++round)
    {
        HANDLE t = Start(
            [m]
            {
                DWORD r = WaitForSingleObject(m, INFINITE);
                ReleaseMutex(m);
                return r;
            });
        AwaitWaiters(m, 1);
        ReleaseMutex(m);
        if (WaitForSingleObject(m, 0) == WAIT_OBJECT_0)
        {
            ++retaken;
            ReleaseMutex(m);
        }
        // The sleeper gets it once it is let go for good.
        EXPECT_EQ(WAIT_OBJECT_0, Join(t));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, INFINITE));
    }
    EXPECT_GT(retaken, 0);
    ReleaseMutex(m);
    CloseHandle(m);
}

// An owner that takes the mutex again at once, over and over, starves no sleeper.
TEST(Mutex, ABusyOwnerLetsASleeperIn)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    std::atomic<bool> got{false};
    HANDLE t = Start(
        [&]
        {
            DWORD r = WaitForSingleObject(m, INFINITE);
            got = true;
            ReleaseMutex(m);
            return r;
        });
    AwaitWaiters(m, 1);
    long rounds = 0;
    while (!got)
    {
        ReleaseMutex(m);
        WaitForSingleObject(m, INFINITE);
        ++rounds;
    }
    ReleaseMutex(m);
    EXPECT_EQ(WAIT_OBJECT_0, Join(t));
    EXPECT_GT(rounds, 0);
    CloseHandle(m);
}

// Rounds a busy owner (normal priority, taking the mutex again at once) makes from its
// first release, which wakes a waiter of the given kernel priority asleep on the mutex,
// until that waiter has it.
long BusyOwnerRoundsBeforeWaiterGetsIt(int priority)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> got{false};
    HANDLE t = Start(
        [&]
        {
            CeSetThreadPriority(GetCurrentThread(), priority);
            tid = static_cast<pid_t>(::gettid());
            DWORD r = WaitForSingleObject(m, INFINITE);
            got = true;
            ReleaseMutex(m);
            return r;
        });
    AwaitWaiters(m, 1);
    while (tid == 0 || !Blocked(tid))
        std::this_thread::yield();
    long rounds = 0;
    while (!got)
    {
        ReleaseMutex(m);
        WaitForSingleObject(m, INFINITE);
        ++rounds;
    }
    ReleaseMutex(m);
    EXPECT_EQ(WAIT_OBJECT_0, Join(t));
    CloseHandle(m);
    return rounds;
}

// A waiter of a higher priority than a busy owner does not wait for the owner's turn to
// end; one of the same priority does. Compared as rounds, the best of several tries
// against the worst, so that neither the machine's speed nor a preempted thread decides.
TEST(Mutex, AHigherPriorityWaiterDoesNotWaitForTheOwnersTurn)
{
    long urgent = LONG_MAX, same = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        urgent = std::min(urgent, BusyOwnerRoundsBeforeWaiterGetsIt(248 + THREAD_PRIORITY_HIGHEST));
        same = std::max(same, BusyOwnerRoundsBeforeWaiterGetsIt(248 + THREAD_PRIORITY_NORMAL));
    }
    EXPECT_LT(urgent * 4, same) << "higher priority " << urgent << ", same " << same;
}

// A timed wait on a held mutex ends on time; a wait that ends so does not keep the
// mutex from the sleepers behind it.
TEST(Mutex, TimedWaitsEndAndPassTheMutexOn)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    HANDLE shortWait = Start([m] { return WaitForSingleObject(m, 30); });
    AwaitWaiters(m, 1);
    HANDLE longWait = Start(
        [m]
        {
            DWORD r = WaitForSingleObject(m, INFINITE);
            ReleaseMutex(m);
            return r;
        });
    AwaitWaiters(m, 2);
    EXPECT_EQ(WAIT_TIMEOUT, Join(shortWait));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(longWait, 0));
    ReleaseMutex(m);
    EXPECT_EQ(WAIT_OBJECT_0, Join(longWait));
    EXPECT_EQ(0, platform::kernel::WaitingThreads(m));
    CloseHandle(m);
}
