// The program's FPGA interface driving the simulated board's FPGA.
#include "instrument/FPGAInterface.h"
#include "support/Eventually.h"
#include "board/Board.h"
#include "datamap/DataManager.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::Eventually;

namespace
{
using board::Fpga;

// One board for the whole program: the interface is a process-wide singleton, and
// its construction is seen by the board plugged in first.
board::Board* g_board = nullptr;
// The fixture's tests change these registers, so the state left by construction has to be copied
// in SetUp before the first of them runs.
DWORD g_auxAfterConstruction = 0;
DWORD g_controlWritesAtConstruction = 0;

class BoardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        g_board = new board::Board();
        g_board->Attach();
        // The first GetInstance call constructs the interface, and its register writes go to
        // whatever board is attached. The simulated clock and the board therefore have to be in
        // place beforehand.
        CFPGAInterface::GetInstance();
        g_auxAfterConstruction = g_board->GetFpga().Aux();
        g_controlWritesAtConstruction = g_board->GetFpga().ControlWrites();
    }
    void TearDown() override
    {
        // The beep thread parked on its event before the process ends.
        HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
        // There is no timeout here: the loop spins until exactly one thread waits on the named
        // event.
        while (platform::kernel::WaitingThreads(ev) != 1)
            std::this_thread::yield();
        CloseHandle(ev);
    }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

class FpgaTest : public ::testing::Test
{
protected:
    // Bound when each test object is constructed, which googletest does after the global
    // environment's SetUp, so g_board is no longer null.
    Fpga& hw = g_board->GetFpga();
    CFPGAInterface* fpga = CFPGAInterface::GetInstance();
};
} // namespace

TEST_F(FpgaTest, ConstructionSetsAuxLineZeroAndTheBacklightAndLeavesTheControlAlone)
{
    EXPECT_EQ(g_auxAfterConstruction, 0x5u);
    EXPECT_EQ(g_controlWritesAtConstruction, 0u);
    EXPECT_EQ(CFPGAInterface::GetInstance(), fpga);
}

TEST_F(FpgaTest, StatusSenseVersionAndPeriodCounts)
{
    board::BoardConfig cfg;
    cfg.fpgaVersion = 0x35; // board revision 6
    cfg.channels[0].head = board::json::Value::MakeObject({});
    board::Board other(cfg);
    other.Attach();
    // The sense reading is 0 with a head present and 1 without. An empty JSON object is enough to
    // count as a head on channel 0.
    EXPECT_EQ(fpga->GetDetectorSense(0), 0); // head on A
    EXPECT_EQ(fpga->GetDetectorSense(1), 1);
    EXPECT_EQ(fpga->GetDetectorSense(7), 1); // any other channel is B
    EXPECT_EQ(fpga->GetBoardVersion(), 6);
    EXPECT_EQ((fpga->ReadStatus() >> 17) & 0x3F, 0x35u);
    other.GetFpga().SetPeriodCount(0, 20000);
    other.GetFpga().SetPeriodCount(1, 400);
    EXPECT_EQ(fpga->GetFreqCount(0), 20000u);
    EXPECT_EQ(fpga->GetFreqCount(1), 400u);
    EXPECT_EQ(fpga->GetFreqCount(2), 400u);
    // The local board dies at the end of this test, so the shared one has to take its place again
    // for the tests that follow.
    g_board->Attach();
}

TEST_F(FpgaTest, SelectI2CChannelWritesAndPausesOnlyOnAChange)
{
    fpga->SelectI2CChannel(0);
    const struct
    {
        BYTE channel;
        bool writes;
        // Expected value of control bits 0 and 1 after the step. Channel 5 following channel 1
        // must neither write nor pause, and the field stays 1.
        unsigned bits;
    } steps[] = {{0, false, 0}, {1, true, 1}, {1, false, 1},
                 {5, false, 1}, {2, true, 2}, {0, true, 0}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(int(s.channel));
        const unsigned writes = hw.ControlWrites();
        const auto t0 = platform::clock::NowMs();
        fpga->SelectI2CChannel(s.channel);
        EXPECT_EQ(hw.ControlWrites() - writes, s.writes ? 1u : 0u);
        // An exact 5 ms can be demanded because the pause is measured on the simulated clock.
        EXPECT_EQ(platform::clock::NowMs() - t0, s.writes ? 5u : 0u);
        EXPECT_EQ(hw.Control() & 3u, s.bits);
    }
}

TEST_F(FpgaTest, ControlFieldsKeepEachOther)
{
    fpga->SelectI2CChannel(1);
    fpga->SetChannelEnable(0, 1);
    fpga->SetChannelEnable(1, 1);
    fpga->SetInputSelect(0, 6);
    fpga->SetInputSelect(1, 0xFD); // low three bits: 5
    fpga->SetChannelNibble(0, 0xA);
    fpga->SetChannelNibble(1, 0x1F); // low four bits: 0xF
    fpga->SetTrigEdge(1, 0);
    // Bus select is in bits 0-1, the enables in 4 and 5, the input selects in 6-8 and 9-11, the
    // nibbles in 20-23 and 27-30, the edge in 31. Without its three-bit mask, 0xFD << 9 would
    // spill into bits 12-16.
    EXPECT_EQ(hw.Control(),
              0x1u | 0x30u | (6u << 6) | (5u << 9) | (0xAu << 20) | (0xFu << 27) | 0x80000000u);
    EXPECT_EQ(fpga->GetInputSelect(0), 6);
    EXPECT_EQ(fpga->GetInputSelect(1), 5);

    // The edge bit is shared: edge 1 on A clears what edge 0 on B set.
    fpga->SetTrigEdge(0, 1);
    EXPECT_EQ(hw.Control() & 0x80000000u, 0u);
    fpga->SetTrigEdge(0, 0);
    EXPECT_NE(hw.Control() & 0x80000000u, 0u);
    fpga->SetTrigEdge(1, 2);
    EXPECT_EQ(hw.Control() & 0x80000000u, 0u);

    fpga->SetChannelEnable(0, 0);
    fpga->SetInputSelect(0, 0);
    fpga->SetChannelNibble(0, 0);
    fpga->SetChannelNibble(1, 0);
    // Clearing A's fields and both nibbles must leave B's enable (0x20), B's input 5 and the bus
    // select as they were.
    EXPECT_EQ(hw.Control(), 0x1u | 0x20u | (5u << 9));
    fpga->SetChannelEnable(1, 0);
    fpga->SetInputSelect(1, 0);
    fpga->SelectI2CChannel(0);
    EXPECT_EQ(hw.Control(), 0u);
}

TEST_F(FpgaTest, TriggerHoldoffTicks)
{
    const struct
    {
        float seconds;
        // From 0.0003 s up the rows fit 20000 ticks a second less 3: 0.001 s gives 20 - 3 = 17. At
        // 0.00015 s the 3 ticks stay 3, while 0.0001 s and negative times give 0.
        DWORD value;
    } cases[] = {{0.0f, 0},    {0.0001f, 0},  {0.00015f, 3}, {0.0003f, 3},
                 {0.001f, 17}, {1.0f, 19997}, {-1.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        fpga->SetTrigHoldoff(0, c.seconds);
        EXPECT_EQ(hw.Holdoff(0), c.value);
        EXPECT_EQ(CFPGAInterface::HoldoffCount(c.seconds), c.value);
    }
    fpga->SetTrigHoldoff(1, 0.001f);
    EXPECT_EQ(hw.Holdoff(1), 17u);
    EXPECT_EQ(hw.Holdoff(0), 0u);
}

TEST_F(FpgaTest, AuxiliaryLinesAndBacklight)
{
    fpga->SetAuxBit1(1);
    // Starts from the 0x5 that construction left: adding bit 1 gives 7, dropping bit 2 gives 3,
    // dropping bit 0 gives 2. The last calls restore 0x5.
    EXPECT_EQ(hw.Aux(), 0x7u);
    fpga->SetBacklightPower(0);
    EXPECT_EQ(hw.Aux(), 0x3u);
    fpga->SetAuxBit0(0);
    EXPECT_EQ(hw.Aux(), 0x2u);
    fpga->SetAuxBit0(1);
    fpga->SetAuxBit1(0);
    fpga->SetBacklightPower(1);
    EXPECT_EQ(hw.Aux(), 0x5u);
}

TEST_F(FpgaTest, BacklightSetterOfTheDataMapSwitchesThePowerLine)
{
    CDataManager::GetInstance()->SetBacklightOn(0);
    EXPECT_FALSE(hw.BacklightPowered());
    CDataManager::GetInstance()->SetBacklightOn(1);
    EXPECT_TRUE(hw.BacklightPowered());
}

// Two threads changing different auxiliary lines at once must not lose either bit:
// the writer that reaches the register last must carry both.
TEST_F(FpgaTest, ConcurrentAuxiliaryChangesLoseNoBit)
{
    fpga->SetAuxBit1(0);
    fpga->SetBacklightPower(0);
    ASSERT_EQ(hw.Aux(), 0x1u);
    HANDLE lock = CreateMutex(nullptr, FALSE, L"ZE6173BeepLEDMutex");
    ASSERT_NE(lock, nullptr);

    // Holding the register stops the first writer in the middle of its update, which opens the
    // window in which a second writer could compute from a stale value.
    hw.Hold(Fpga::kAux);
    std::thread backlight([&] { fpga->SetBacklightPower(1); });
    ASSERT_TRUE(hw.WaitHeldWrites(Fpga::kAux, 1));
    std::thread line1([&] { fpga->SetAuxBit1(1); });
    // The second writer either waits for the first (guarded) or reaches the register.
    ASSERT_TRUE(Eventually(
        [&]
        { return platform::kernel::WaitingThreads(lock) >= 1 || hw.HeldWrites(Fpga::kAux) >= 2; }));
    hw.ReleaseNewest(Fpga::kAux);
    hw.Unhold(Fpga::kAux);
    backlight.join();
    line1.join();
    EXPECT_EQ(hw.Aux(), 0x7u);
    CloseHandle(lock);
    fpga->SetAuxBit1(0);
}
