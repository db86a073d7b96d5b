// The FPGA interface's beeper thread against the simulated board's beeper line.
#include "board/Board.h"
#include "support/Eventually.h"
#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::Eventually;

namespace
{
class Beeper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        b.Attach();
        CDataManager::GetInstance()->SetBeepEnabled(1);
        fpga = CFPGAInterface::GetInstance();
        event = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent"); // the thread's own
        ASSERT_NE(event, nullptr);
        ASSERT_TRUE(ThreadWaits());
    }
    void TearDown() override
    {
        // Leave the thread parked on its event, so that it is never mid-call when the
        // process ends.
        EXPECT_TRUE(ThreadWaits());
        CloseHandle(event);
        b.Detach();
    }
    bool ThreadWaits()
    {
        return Eventually([&] { return platform::kernel::WaitingThreads(event) == 1; });
    }

    board::Board b;
    board::Fpga& line = b.GetFpga();
    CFPGAInterface* fpga = nullptr;
    HANDLE event = nullptr;
};
} // namespace

TEST_F(Beeper, SoundsOnAPulseForTheStoredTime)
{
    fpga->Beep(120);
    ASSERT_TRUE(line.WaitBeepsEnded(1));
    EXPECT_EQ(line.BeepsStarted(), 1u);
    EXPECT_EQ(line.LastBeepMs(), 120u);
    ASSERT_TRUE(ThreadWaits());
    fpga->KeyClick();
    ASSERT_TRUE(line.WaitBeepsEnded(2));
    EXPECT_EQ(line.LastBeepMs(), 2u);
}

TEST_F(Beeper, APulseWhileSoundingIsLostAndTheLastDurationCounts)
{
    line.Hold(board::Fpga::kBeepLed);
    fpga->Beep(10);
    // The thread is inside its beeper-on write: nobody waits on the event.
    ASSERT_TRUE(line.WaitHeldWrites(board::Fpga::kBeepLed, 1));
    EXPECT_EQ(platform::kernel::WaitingThreads(event), 0);
    fpga->Beep(20);
    line.Unhold(board::Fpga::kBeepLed);
    ASSERT_TRUE(line.WaitBeepsEnded(1));
    // Back to waiting without a second beep: the pulse that found no waiter is gone.
    ASSERT_TRUE(ThreadWaits());
    EXPECT_EQ(line.BeepsStarted(), 1u);
    EXPECT_EQ(line.LastBeepMs(), 20u);
}

TEST_F(Beeper, DisabledBeepStoresTheDurationAndSoundsNothing)
{
    CDataManager::GetInstance()->SetBeepEnabled(0);
    fpga->Beep(50);
    EXPECT_EQ(platform::kernel::WaitingThreads(event), 1);
    EXPECT_EQ(line.BeepsStarted(), 0u);
    // A pulse from elsewhere sounds the stored 50 ms.
    PulseEvent(event);
    ASSERT_TRUE(line.WaitBeepsEnded(1));
    EXPECT_EQ(line.LastBeepMs(), 50u);
    CDataManager::GetInstance()->SetBeepEnabled(1);
}

TEST_F(Beeper, LedBitSurvivesTheBeep)
{
    fpga->SetLED(1);
    EXPECT_TRUE(line.LedOn());
    fpga->Beep(3);
    ASSERT_TRUE(line.WaitBeepsEnded(1));
    EXPECT_TRUE(line.LedOn());
    EXPECT_FALSE(line.BeeperOn());
    fpga->SetLED(0);
    EXPECT_EQ(line.BeepLed(), 0u);
}
