// Housekeeping as the instrument runs it: its start-up on a simulated board with a head
// on each channel, then its passes, each woken by the measurement thread after the 250
// interrupts the test fires. Host lines go through the command executive.
#include "board/Acquisition.h"
#include "board/Board.h"
#include "board/HeadImage.h"
#include "datamap/DataManager.h"
#include "instrument/Housekeeping.h"
#include "instrument/I2CInterface.h"
#include "instrument/PowerManagement.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// One start-up for the program: housekeeping is a singleton that starts once.
class Instrument
{
public:
    Instrument() : m_acq(m_board)
    {
        platform::clock::SetSimulated(true);
        m_folder.emplace("housekeeping-pass");
        m_root = m_folder->Path();
        fs::create_directories(m_root / "Flash");
        platform::fs::SetDataRoot(m_root);
        m_board.PlugHead(0, board::BuildHeadImage(board::DefaultHead(1)));
        m_board.PlugHead(1, board::BuildHeadImage(board::DefaultHead(2)));
        m_board.Attach();
        m_hk = CHousekeeping::GetInstance();
        m_hk->WaitForPasses(0);
        // What a host reads once the start-up is done, before the first interrupt.
        for (int ch = 0; ch < 2; ++ch)
            m_startLmv[ch] = CDataManager::GetInstance()->GetLMV(ch);
        Pass(); // finds the heads and sets them up
    }

    // One pass: the interrupts that wake it, then the pass itself.
    void Pass()
    {
        const std::uint32_t done = m_hk->GetPassCount();
        ASSERT_TRUE(m_acq.Fire(250));
        m_hk->WaitForPasses(done + 1);
    }
    // The same interrupts; true once the pass they should have woken has completed.
    bool PassWithin()
    {
        const std::uint32_t done = m_hk->GetPassCount();
        return m_acq.Fire(250) &&
               testsupport::Eventually([&] { return m_hk->GetPassCount() >= done + 1; });
    }

    // A host line on COM2; the errors it queued, oldest first.
    std::vector<int> Line(const wchar_t* line)
    {
        CErrorQueue* q = CErrorQueue::GetInstance();
        while (true)
        {
            CErrorReply* e = q->Pop(TRUE);
            const int code = e->GetCode();
            CErrorReply::Release(e);
            if (code == 0) break;
        }
        CCommandExecutive::GetInstance()->Submit(CString(line), COMM_PORT_COM2);
        std::vector<int> codes;
        while (true)
        {
            CErrorReply* e = q->Pop(TRUE);
            const int code = e->GetCode();
            CErrorReply::Release(e);
            if (code == 0) break;
            codes.push_back(code);
        }
        return codes;
    }

    void Remove()
    {
        platform::fs::SetDataRoot({});
        m_folder.reset();
    }

    board::Board& Board() { return m_board; }
    float StartLmv(int ch) const { return m_startLmv[ch]; }
    board::DualPot& Pot2C() { return *m_board.Analog(0)->Pot(CI2CInterface::kPot2C); }

private:
    board::Board m_board;
    board::Acquisition m_acq;
    std::optional<testsupport::TempFolder> m_folder;
    fs::path m_root;
    CHousekeeping* m_hk = nullptr;
    float m_startLmv[2] = {};
};

Instrument& Inst()
{
    // Made on first use, kept for the process: its threads run until the end.
    static Instrument* instrument = new Instrument;
    return *instrument;
}

class Cleanup : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // The FPGA interface's beep thread parked on its event before the process ends.
        HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, L"ZE6173BeepEvent");
        while (platform::kernel::WaitingThreads(ev) != 1)
            std::this_thread::yield();
        CloseHandle(ev);
        Inst().Remove();
    }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

// Before the measurement thread has made a reading a channel has none (status bit 0),
// not a 0 that a host would take for one.
TEST(HousekeepingPass, NoChannelHasAReadingBeforeTheFirstInterrupt)
{
    Instrument& inst = Inst();
    EXPECT_EQ(inst.StartLmv(0), FLT_MAX);
    EXPECT_EQ(inst.StartLmv(1), FLT_MAX);
}

// Auto-ranging: each pass moves one range towards the one that holds the reading.
TEST(HousekeepingPass, APowerStepWalksToTheRightRange)
{
    Instrument& inst = Inst();
    CDataManager* dm = CDataManager::GetInstance();
    // Passes until the range has not moved for two of them; the ranges visited.
    auto walk = [&]
    {
        std::vector<int> visited{dm->GetRange(0)};
        for (int pass = 0, still = 0; pass < 12 && still < 2; ++pass)
        {
            inst.Pass();
            if (dm->GetRange(0) == visited.back())
                ++still;
            else
                visited.push_back(dm->GetRange(0)), still = 0;
        }
        return visited;
    };
    inst.Board().SetLight(0, board::Light{1e-6, 633, 0});
    ASSERT_EQ(inst.Line(L"PM:CHAN 1;PM:MODE 0;PM:L 633;PM:RAN 7;PM:AUTO 1"), std::vector<int>{});
    EXPECT_EQ(walk(), (std::vector<int>{7, 6, 5, 4, 3}));
    EXPECT_NEAR(dm->GetLMV(0), 1e-6f, 5e-9f);

    inst.Board().SetLight(0, board::Light{1e-3, 633, 0});
    EXPECT_EQ(walk(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_NEAR(dm->GetLMV(0), 1e-3f, 5e-6f);
    // Manual ranging: the range stays where it is set.
    ASSERT_EQ(inst.Line(L"PM:RAN 2"), std::vector<int>{});
    EXPECT_EQ(walk(), (std::vector<int>{2}));
}

// Modes 3 and 8 set the second wiper of pot 0x2C to 36 when housekeeping applies them;
// other modes leave the pot alone.
TEST(HousekeepingPass, EnergyAndRmsModesSetTheSecondWiperOfPot2C)
{
    Instrument& inst = Inst();
    CDataManager* dm = CDataManager::GetInstance();
    ASSERT_EQ(dm->GetDetPresent(0), 1);
    struct Row
    {
        const wchar_t* line;
        int mode;
        unsigned writes; // of the second wiper, by this pass
    };
    const Row rows[] = {
        {L"PM:MODE 1", 2, 0}, {L"PM:MODE 2", 3, 1}, {L"PM:MODE 0", 1, 0},
        {L"PM:MODE 7", 8, 1}, {L"PM:MODE 0", 1, 0},
    };
    for (const Row& r : rows)
    {
        const unsigned first = inst.Pot2C().Writes(0);
        const unsigned second = inst.Pot2C().Writes(1);
        EXPECT_EQ(inst.Line(r.line), std::vector<int>{}) << CString(r.line).ToUtf8();
        inst.Pass();
        EXPECT_EQ(dm->GetMode(0), r.mode);
        EXPECT_EQ(inst.Pot2C().Writes(1) - second, r.writes) << CString(r.line).ToUtf8();
        EXPECT_EQ(inst.Pot2C().Writes(0), first);
        if (r.writes)
        {
            EXPECT_EQ(inst.Pot2C().Wiper(1), 36);
        }
    }
    EXPECT_EQ(inst.Pot2C().Wiper(0), 127);
}
} // namespace

// Power-off wakes housekeeping itself: its interrupt (the 2000th after the instrument went to
// sleep, a multiple of 250) wakes no pass, since the instrument is off by then. That pass
// lets the heads go; the first after the wake-up finds them again.
TEST(HousekeepingPass, PowerOffWakesAPass)
{
    Instrument& inst = Inst();
    CDataManager* dm = CDataManager::GetInstance();
    CPowerManagement* pm = CPowerManagement::GetInstance();
    pm->Sleep();
    for (int i = 0; i < 7; ++i)
        inst.Pass();
    ASSERT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ASLEEP);
    ASSERT_EQ(dm->GetDetPresent(0), 1);
    EXPECT_TRUE(inst.PassWithin());
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_OFF);
    EXPECT_EQ(dm->GetDetPresent(0), 0);
    EXPECT_EQ(dm->GetDetPresent(1), 0);
    pm->OnActivity();
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ON);
    inst.Pass();
    EXPECT_EQ(dm->GetDetPresent(0), 1);
    EXPECT_EQ(dm->GetDetPresent(1), 1);
}
