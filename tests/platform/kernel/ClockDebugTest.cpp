/*
 * Checks the kernel clock in simulated and real mode, and the routing of debug output to captures
 * or a sink. The clock mode, the capture and the sink reach beyond a single test, so the fixture
 * switches the simulation off again, captures end with their scope and the sink is cleared by
 * hand. The simulated tests run on exact numbers, since time moves there only by Sleep and the
 * Advance calls.
 */
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "platform/kernel/Kernel.h"

#include "KernelTestSupport.h"

#include <gtest/gtest.h>

namespace clk = platform::clock;

namespace
{
struct SimulatedClock : ::testing::Test
{
    void SetUp() override { clk::SetSimulated(true); }
    // Going back to real time matters to the RealClock test, which asserts that no simulation is
    // on.
    void TearDown() override { clk::SetSimulated(false); }
};
} // namespace

TEST_F(SimulatedClock, SleepAdvancesTheClockAndReturnsAtOnce)
{
    EXPECT_EQ(0u, GetTickCount());
    Sleep(350);
    EXPECT_EQ(350u, GetTickCount());
    Sleep(1500); // an hour would cost the same
    EXPECT_EQ(1850u, clk::NowMs());
    EXPECT_EQ(1850000u, clk::NowUs());
    // The clock now stands at 1850999 us, and the millisecond count is cut off, not rounded, so it
    // stays at 1850.
    clk::AdvanceUs(999);
    EXPECT_EQ(1850u, GetTickCount());
    // Advance counts in milliseconds: 1850999 + 1000 = 1851999 us, so the odd 999 us are kept.
    clk::Advance(1);
    EXPECT_EQ(1851999u, clk::NowUs());
    Sleep(3600u * 1000u);
    EXPECT_EQ(3601851u, GetTickCount());
}

TEST_F(SimulatedClock, StandsStillAndRestartsAtZero)
{
    Sleep(10);
    DWORD t = GetTickCount();
    // A timed wait runs in real time and does not move the simulated clock.
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 5));
    CloseHandle(ev);
    EXPECT_EQ(t, GetTickCount());
    // Switching the simulation on while it is already on sets the clock back to zero.
    clk::SetSimulated(true);
    EXPECT_EQ(0u, GetTickCount());
}

TEST(RealClock, IsMonotonicAndIgnoresAdvance)
{
    ASSERT_FALSE(clk::IsSimulated());
    auto a = clk::NowUs();
    clk::Advance(100000);
    auto b = clk::NowUs();
    EXPECT_LE(a, b);
    // The advance of 100000 ms would be 100000000 us, so a smaller difference shows that the real
    // clock ignored it.
    EXPECT_LT(b - a, 100000000u);
}

TEST(Debug, OutputDebugStringGivesOneLinePerLine)
{
    platform::debug::Capture capture;
    OutputDebugString(L"first\r\n");
    OutputDebugString(L"second\nthird");
    // A null string adds no line and does not disturb the ones around it.
    OutputDebugString(nullptr);
    platform::debug::Line(L"fourth");
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second", L"third", L"fourth"}),
              capture.Lines());
    // Contains also finds a part of a line, here the middle of "third".
    EXPECT_TRUE(capture.Contains(L"hir"));
    EXPECT_FALSE(capture.Contains(L"fifth"));
}

TEST(Debug, CapturesNestAndRestore)
{
    platform::debug::Capture outer;
    {
        platform::debug::Capture inner;
        OutputDebugString(L"inner");
        EXPECT_EQ(1u, inner.Lines().size());
    }
    OutputDebugString(L"outer");
    // The inner capture kept its line to itself, and the outer one receives output again once the
    // inner has ended.
    EXPECT_EQ(std::vector<std::wstring>{L"outer"}, outer.Lines());
}

TEST(Debug, LinesFromManyThreadsAreAllKept)
{
    platform::debug::Capture capture;
    HANDLE t[4];
    for (auto& h : t)
        h = kerneltest::Start(
            []
            {
                for (int i = 0; i < 500; ++i)
                    OutputDebugString(L"line\n");
                return 0u;
            });
    for (auto h : t)
        kerneltest::Join(h);
    // Four threads with 500 lines each; all are joined before the count is read.
    EXPECT_EQ(2000u, capture.Lines().size());
}

TEST(Debug, SinkReplacesStderr)
{
    std::vector<std::wstring> got;
    platform::debug::SetSink([&](const std::wstring& s) { got.push_back(s); });
    OutputDebugString(L"to sink");
    // The sink holds a reference to got, so it has to be removed before got goes out of scope.
    platform::debug::SetSink(nullptr);
    EXPECT_EQ(std::vector<std::wstring>{L"to sink"}, got);
}
