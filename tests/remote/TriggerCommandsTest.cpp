#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/LookupTable.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/TriggerCommands.h"

#include <gtest/gtest.h>
#include <tuple>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

constexpr std::uint32_t kEdgeBit = 1u << 31; // set: falling edge, both channels

// A host on COM2 working on channel A of a two-channel instrument, triggers off.
class TriggerCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_board = new board::Board();
        s_board->Attach();
        Executive(); // with the keyword table and the recording sinks
    }
    static void TearDownTestSuite()
    {
        s_board->Detach();
        delete s_board;
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        Executive()->SetChannel(COMM_PORT_COM2, 0);
        m_analogChan = DM()->GetAnalogChan();
        DM()->SetAnalogChan(2);
        Defaults();
    }
    void TearDown() override
    {
        Defaults();
        DM()->SetAnalogChan(m_analogChan);
        Executive()->SetChannel(COMM_PORT_COM2, 0);
    }

    // The data map's defaults of the trigger keys.
    static void Defaults()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            DM()->SetTriggerEdge(ch, TRIGGER_EDGE_RISING);
            DM()->SetTriggerHoldoff(ch, 0.0f);
            DM()->SetTrigStart(ch, TRIGGER_START_NONE);
            DM()->SetTrigStop(ch, TRIGGER_STOP_NONE);
            DM()->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
            DM()->SetTrigStopVal(ch, 0.0f);
            DM()->SetTrigStopTime(ch, 100);
        }
        DM()->SetTriggerExtEnable(3);
    }

    static CDataManager* DM() { return CDataManager::GetInstance(); }

    std::pair<Replies, Errors> Run(const wchar_t* line)
    {
        return remote_test::RunLine(line);
    }

    void Expect(const std::vector<remote_test::LineCase>& cases)
    {
        remote_test::ExpectLines(cases);
    }

    // Marks the channel's look-up table as mid-measurement, to see a reset.
    static void Dirty(int ch)
    {
        CLookupTable* t = CLookupTable::GetInstance(ch);
        // Any non-zero values would do. WasReset wants both back at zero, so a partial reset does
        // not count.
        t->m_accumulator = 12.5;
        t->m_passCounter = 7;
    }
    static bool WasReset(int ch)
    {
        CLookupTable* t = CLookupTable::GetInstance(ch);
        return t->m_accumulator == 0.0 && t->m_passCounter == 0;
    }

    static board::Board* s_board;
    int m_analogChan = 1;
};
board::Board* TriggerCommands::s_board = nullptr;
} // namespace

TEST_F(TriggerCommands, ChecksInOrderAndQueries)
{
    // The argument count is checked first: EXT 9,X gives 126, although 9 is out of range and X is
    // no number. The holdoff limit of 210000 is itself allowed, while 210000.5 is not. Integer
    // keys refuse 1.0 and 0.5 with 106 instead of rounding. The holdoff reads back with four
    // decimals, the stop value in exponent form with six.
    Expect({
        {L"PM:TRIG:EXT 1;PM:TRIG:EXT?", {L"1"}, {}},
        {L"PM:TRIG:EXTERNAL 0;PM:TRIG:EXTERNAL?", {L"0"}, {}},
        {L"PM:TRIG:EXT 4", {}, {201}},
        {L"PM:TRIG:EXT -1", {}, {201}},
        {L"PM:TRIG:EXT X", {}, {106}},
        {L"PM:TRIG:EXT 1.0", {}, {106}},
        {L"PM:TRIG:EXT", {}, {126}},
        {L"PM:TRIG:EXT 9,X", {}, {126}},
        {L"PM:TRIG:EDGE 2", {}, {201}},
        {L"PM:TRIG:EDGE 0;PM:TRIG:EDGE?", {L"0"}, {}},
        {L"PM:TRIG:HOLD 210000;PM:TRIG:HOLD?", {L"210000.0000"}, {}},
        {L"PM:TRIG:HOLD 210000.5", {}, {201}},
        {L"PM:TRIG:HOLD -0.001", {}, {201}},
        {L"PM:TRIG:HOLD 1E99", {}, {201}},
        {L"PM:TRIG:HOLD 1S", {}, {106}},
        {L"PM:TRIG:HOLDOFF 0.001;PM:TRIG:HOLDOFF?", {L"0.0010"}, {}},
        {L"PM:TRIG:START 4", {}, {201}},
        {L"PM:TRIG:STOP 7", {}, {201}},
        {L"PM:TRIG:STOP 6;PM:TRIG:STOP?", {L"6"}, {}},
        {L"PM:TRIG:STATE 4", {}, {201}},
        {L"PM:TRIG:STATE -1", {}, {201}},
        {L"PM:TRIG:VALUE -2.5E-3;PM:TRIG:VALUE?", {L"-2.500000E-03"}, {}},
        {L"PM:TRIG:VALUE 1,2", {}, {126}},
        {L"PM:TRIG:VALUE ABC", {}, {106}},
        {L"PM:TRIG:TIME -40;PM:TRIG:TIME?", {L"-40"}, {}},
        {L"PM:TRIG:TIME 0.5", {}, {106}},
    });
    // A failed set leaves the value.
    EXPECT_EQ(DM()->GetTriggerHoldoff(0), 0.001f);
    EXPECT_EQ(DM()->GetTrigStop(0), 6);
}

TEST_F(TriggerCommands, HardwareFollowsEdgeAndHoldoff)
{
    Run(L"PM:TRIG:HOLD 0.001");
    EXPECT_EQ(s_board->GetFpga().Holdoff(0), 17u); // 20 ticks of 50 us, less the FPGA's own 3
    // One above the limit, so it is refused and the register must keep the 17 of the line before.
    Run(L"PM:TRIG:HOLD 210001");
    EXPECT_EQ(s_board->GetFpga().Holdoff(0), 17u);

    Run(L"PM:TRIG:EDGE 1");
    EXPECT_EQ(s_board->GetFpga().Control() & kEdgeBit, 0u);
    // Channel B's falling edge is the one hardware bit of both channels; channel A's
    // key keeps its value.
    Executive()->SetChannel(COMM_PORT_COM2, 1);
    // 0.5 s is 10000 ticks of 50 us, less 3, which gives the 9997 expected below. Channel A's
    // holdoff register and key must not move.
    Expect({{L"PM:TRIG:EDGE 0;PM:TRIG:HOLD 0.5", {}, {}}});
    EXPECT_EQ(s_board->GetFpga().Control() & kEdgeBit, kEdgeBit);
    EXPECT_EQ(DM()->GetTriggerEdge(1), 0);
    EXPECT_EQ(DM()->GetTriggerEdge(0), 1);
    EXPECT_EQ(s_board->GetFpga().Holdoff(1), 9997u);
    EXPECT_EQ(s_board->GetFpga().Holdoff(0), 17u);
    EXPECT_EQ(DM()->GetTriggerHoldoff(1), 0.5f);
    EXPECT_EQ(DM()->GetTriggerHoldoff(0), 0.001f);
}

TEST_F(TriggerCommands, StartAndStopConditionsSetTheState)
{
    // A row sets the start condition and state directly, runs one line and names the state
    // expected afterwards. Removing the stop condition starts a channel only if its start
    // condition is 0 too: STOP 0 turns state 0 into 1 after start 0, but leaves it at 0 after
    // start 2.
    struct Case
    {
        const wchar_t* line;
        int startBefore;
        int stateBefore;
        int stateAfter;
    };
    const Case cases[] = {
        {L"PM:TRIG:START 0", 3, 0, 1},                               // measures at once
        {L"PM:TRIG:START 3", 0, 1, 0},                               // armed
        {L"PM:TRIG:START 1", 0, 1, 0}, {L"PM:TRIG:STOP 0", 0, 0, 1}, // nothing to wait for
        {L"PM:TRIG:STOP 0", 2, 0, 0},                                // still waits for its start
        {L"PM:TRIG:STOP 3", 0, 0, 0},  {L"PM:TRIG:STOP 9", 0, 0, 0}, // refused: nothing changes
    };
    for (const Case& c : cases)
    {
        // Only the start condition and the state are set anew for each row; the stop condition
        // carries over from the row before.
        DM()->SetTrigStart(0, static_cast<enumTriggerStart>(c.startBefore));
        DM()->SetTrigState(0, static_cast<enumTriggerState>(c.stateBefore));
        Run(c.line);
        EXPECT_EQ(DM()->GetTrigState(0), c.stateAfter)
            << CString(c.line).ToUtf8() << " after start " << c.startBefore;
        EXPECT_EQ(DM()->GetTrigState(1), 1) << "channel B untouched";
    }
}

TEST_F(TriggerCommands, CommandStartsAndStopsOnlyWhereTheConditionIsCommand)
{
    // Start 3 arms the channel until the state command starts it, with fresh statistics.
    Expect({{L"PM:TRIG:START 3;PM:TRIG:STATE?", {L"0"}, {}}});
    // Marked after the arming line, so that a reset seen below can come only from the start
    // command.
    Dirty(0);
    Expect({{L"PM:TRIG:STATE 1;PM:TRIG:STATE?", {L"1"}, {}}});
    EXPECT_TRUE(WasReset(0));

    // A stop whose condition is not "Command" is ignored without an error.
    Expect({{L"PM:TRIG:STATE 0;PM:TRIG:STATE?", {L"1"}, {}}});
    // With stop condition 3 the same STATE 0 that was ignored a line earlier now takes effect.
    Expect({{L"PM:TRIG:STOP 3;PM:TRIG:STATE 0;PM:TRIG:STATE?", {L"0"}, {}}});

    // So is a start on a channel that starts by its trigger input.
    Run(L"PM:TRIG:START 1");
    Dirty(0);
    Expect({{L"PM:TRIG:STATE 1;PM:TRIG:STATE?", {L"0"}, {}}});
    // The marks survive, so the ignored start does not clear the statistics either.
    EXPECT_FALSE(WasReset(0));
}

TEST_F(TriggerCommands, AllChannelFormsNeedEveryChannelOnCommand)
{
    // Only channel A starts by command: 115, neither channel starts.
    DM()->SetTrigStart(0, TRIGGER_START_COMMAND);
    DM()->SetTrigStart(1, TRIGGER_START_TRIG_IN);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Both channels are armed and marked, so a start of either one would show in its state or
        // in its table.
        DM()->SetTrigState(ch, TRIGGER_STATE_ARMED);
        Dirty(ch);
    }
    // STATE 3 starts all channels and STATE 2 stops all. The conditions of all of them must be
    // checked before the first is changed, or channel A would already be running when 115 is
    // reported.
    Expect({{L"PM:TRIG:STATE 3", {}, {115}}});
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(DM()->GetTrigState(ch), 0) << ch;
        EXPECT_FALSE(WasReset(ch)) << ch;
    }

    // Both on command: both start, each with fresh statistics.
    DM()->SetTrigStart(1, TRIGGER_START_COMMAND);
    Expect({{L"PM:TRIG:STATE 3", {}, {}}});
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(DM()->GetTrigState(ch), 1) << ch;
        EXPECT_TRUE(WasReset(ch)) << ch;
    }

    // Stop all: the same rule with the stop conditions.
    DM()->SetTrigStop(0, TRIGGER_STOP_COMMAND);
    // Channel B still has the default stop condition, none, so the stop is refused and channel A
    // keeps measuring.
    Expect({{L"PM:TRIG:STATE 2", {}, {115}}});
    EXPECT_EQ(DM()->GetTrigState(0), 1);
    DM()->SetTrigStop(1, TRIGGER_STOP_COMMAND);
    Expect({{L"PM:TRIG:STATE 2", {}, {}}});
    EXPECT_EQ(DM()->GetTrigState(0), 0);
    EXPECT_EQ(DM()->GetTrigState(1), 0);
}

TEST_F(TriggerCommands, AllChannelFormsLookOnlyAtTheMeasuredChannels)
{
    // On a one-channel instrument channel B's conditions do not count.
    DM()->SetAnalogChan(1);
    // Only channel A is put on command; channel B keeps the defaults, which would give 115 if it
    // were counted. It is armed as well, so that a start reaching it by mistake would be seen.
    DM()->SetTrigStart(0, TRIGGER_START_COMMAND);
    DM()->SetTrigStop(0, TRIGGER_STOP_COMMAND);
    DM()->SetTrigState(0, TRIGGER_STATE_ARMED);
    DM()->SetTrigState(1, TRIGGER_STATE_ARMED);
    Expect({{L"PM:TRIG:STATE 3", {}, {}}});
    EXPECT_EQ(DM()->GetTrigState(0), 1);
    EXPECT_EQ(DM()->GetTrigState(1), 0);
    Expect({{L"PM:TRIG:STATE 2", {}, {}}});
    EXPECT_EQ(DM()->GetTrigState(0), 0);
}

TEST_F(TriggerCommands, KeysBelongToTheSourcesChannel)
{
    Executive()->SetChannel(COMM_PORT_COM2, 1);
    // Start condition 2 arms channel B, hence state 0 below, while channel A must still show its
    // defaults: start 0, stop time 100 and state 1.
    Expect({{L"PM:TRIG:START 2;PM:TRIG:STOP 4;PM:TRIG:VALUE 3;PM:TRIG:TIME 7", {}, {}}});
    EXPECT_EQ(DM()->GetTrigStart(1), 2);
    EXPECT_EQ(DM()->GetTrigStop(1), 4);
    EXPECT_EQ(DM()->GetTrigStopVal(1), 3.0f);
    EXPECT_EQ(DM()->GetTrigStopTime(1), 7);
    EXPECT_EQ(DM()->GetTrigState(1), 0);
    EXPECT_EQ(DM()->GetTrigStart(0), 0);
    EXPECT_EQ(DM()->GetTrigStopTime(0), 100);
    EXPECT_EQ(DM()->GetTrigState(0), 1);
    // The external enable is one mask for the instrument.
    Run(L"PM:TRIG:EXT 2");
    // The mask was set while COM2 worked on channel B; reading the same 2 from channel A shows
    // that it does not belong to a channel.
    Executive()->SetChannel(COMM_PORT_COM2, 0);
    Expect({{L"PM:TRIG:EXT?", {L"2"}, {}}});
}
