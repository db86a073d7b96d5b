/*
 * Covers a thread's life through its handle: exit code and signal, priority on two scales, the
 * current-thread pseudo handle and the end of the process while threads still run. Auto-reset
 * events hold a thread at a known point so that its state can be checked while it is alive. Join
 * waits, reads the exit code and closes the handle, so it comes last for each thread.
 */
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kerneltest;

TEST(Thread, HandleIsSignalledAtExitWithTheExitCode)
{
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD
        {
            // Keeps the thread alive until go is set, so that the checks for a running thread
            // cannot come too late.
            WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
            return 42;
        },
        go, 0, &id);
    ASSERT_NE(nullptr, t);
    EXPECT_NE(0u, id);
    EXPECT_NE(GetCurrentThreadId(), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(t, 0));
    SetEvent(go);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 0)); // stays signalled
    // Join also closes t, so the handle needs no CloseHandle here.
    EXPECT_EQ(42u, Join(t));
    CloseHandle(go);
}

TEST(Thread, PrioritiesAreRecordedOnBothScales)
{
    // Auto-reset, so each set lets the thread pass one of its two waits: the first to read its own
    // priority, the second to end.
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE seen = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    int ownView = -1;
    HANDLE t = Start(
        [&]
        {
            WaitForSingleObject(go, INFINITE);
            ownView = CeGetThreadPriority(GetCurrentThread());
            SetEvent(seen);
            WaitForSingleObject(go, INFINITE);
            return 0u;
        });
    EXPECT_EQ(248 + THREAD_PRIORITY_NORMAL, CeGetThreadPriority(t));
    EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(t));

    struct Case
    {
        // The eight levels 0 to 7 lie on the kernel scale at 248 plus the level, so NORMAL, 3,
        // gives 251.
        int eight, kernel;
    } eightLevel[] = {{THREAD_PRIORITY_TIME_CRITICAL, 248},
                      {THREAD_PRIORITY_NORMAL, 251},
                      {THREAD_PRIORITY_IDLE, 255}};
    for (auto c : eightLevel)
    {
        ASSERT_TRUE(SetThreadPriority(t, c.eight));
        EXPECT_EQ(c.kernel, CeGetThreadPriority(t));
        EXPECT_EQ(c.eight, GetThreadPriority(t));
    }
    ASSERT_TRUE(CeSetThreadPriority(t, 74));
    EXPECT_EQ(74, CeGetThreadPriority(t));
    // 74 lies outside the range 248 to 255 and is reported as the nearest level, the most urgent.
    // 253 below is inside it and gives 253 - 248 = 5.
    EXPECT_EQ(THREAD_PRIORITY_TIME_CRITICAL, GetThreadPriority(t));
    ASSERT_TRUE(CeSetThreadPriority(t, 253));
    EXPECT_EQ(5, GetThreadPriority(t));

    for (int bad : {-1, 8})
        EXPECT_FALSE(SetThreadPriority(t, bad));
    for (int bad : {-1, 256})
        EXPECT_FALSE(CeSetThreadPriority(t, bad));
    // The four refused calls left the priority as it was.
    EXPECT_EQ(253, CeGetThreadPriority(t));

    SetEvent(go);
    // ownView is a plain int, so it is read only after the thread has signalled its write. This
    // also keeps the second set of go apart from the first.
    WaitForSingleObject(seen, INFINITE);
    EXPECT_EQ(253, ownView);
    SetEvent(go);
    Join(t);
    // Join has closed the handle, so the query reports an error.
    EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, CeGetThreadPriority(t));
    CloseHandle(go);
    CloseHandle(seen);
}

TEST(Thread, CurrentThreadPseudoHandle)
{
    ASSERT_TRUE(CeSetThreadPriority(GetCurrentThread(), 100));
    EXPECT_EQ(100, CeGetThreadPriority(GetCurrentThread()));
    // The test runs on the runner's own thread, so its priority is set back to normal for the
    // tests that follow.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    // Closing the pseudo handle reports success but closes nothing, as the next query shows.
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
    EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
}

// Threads of the program are never joined: the process may end while they still wait.
TEST(ThreadDeathTest, ProcessEndsCleanlyWhileThreadsStillUseKernelObjects)
{
    // In this style the child runs the test program afresh up to this statement, instead of going
    // on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ExitWhileWaiting");
            HANDLE running = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            for (int i = 0; i < 4; ++i)
                Start(
                    [ev, running]
                    {
                        // Manual-reset, so the first thread to get here lets the main thread exit;
                        // the others may still be starting.
                        SetEvent(running);
                        for (;;)
                        {
                            WaitForSingleObject(ev, 0);
                            // Opens the event that ev keeps alive and closes only the extra
                            // handle, so the name table is in use while the process exits.
                            CloseHandle(CreateEvent(nullptr, FALSE, FALSE, L"ExitWhileWaiting"));
                            OutputDebugString(L"");
                        }
                        // Never reached, but it gives the lambda the return type that Start needs.
                        return 0u;
                    });
            WaitForSingleObject(running, INFINITE);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
