/*
 * Submits command lines to the executive as if they came from a port or the front panel, and
 * checks how they are split, run and answered. Small commands registered under ZT note each piece
 * they run in g_runs, while replies end up in one sink per port. A test submits a line, then takes
 * the runs and the replies and compares both. Folder and channel are kept per source and outlive a
 * test, so tests that depend on them set or read them first.
 */
#include "RemoteTestSupport.h"

#include "datamap/DataManager.h"
#include "instrument/PowerManagement.h"
#include "remote/Command.h"
#include "remote/ErrorQueue.h"
#include "remote/ObjectPool.h"
#include "remote/RawCommand.h"
#include "remote/Reply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
// What one piece looked like to the command that ran it, copied out so that it can be compared
// after Submit has returned.
struct PieceRun
{
    std::wstring keyword;
    std::wstring params;
    int source;
    bool last;
    bool query;
};

// Guards g_runs, since the test with two threads submits lines from both at once.
std::mutex g_runsMutex;
std::vector<PieceRun> g_runs;

// Swapping hands over the list and leaves an empty one behind under a single lock, so calling this
// and ignoring the result is also the way to forget earlier runs.
std::vector<PieceRun> TakeRuns()
{
    std::lock_guard<std::mutex> lock(g_runsMutex);
    std::vector<PieceRun> r;
    r.swap(g_runs);
    return r;
}

// Records each piece it runs; a query answers with the keyword it was reached by.
class RecordCommand : public CCommand
{
public:
    // With answers false a query is still recorded but sends no reply.
    explicit RecordCommand(bool answers) : m_answers(answers) {}
    void ExecuteCommand(CRawCommand* raw) override
    {
        {
            // The lock ends with this inner block, so it is not held while Reply passes through
            // the executive.
            std::lock_guard<std::mutex> lock(g_runsMutex);
            g_runs.push_back({raw->GetKeyword().str(), raw->GetParamText().str(), raw->GetPort(),
                              raw->IsLast() != 0, raw->IsQuery() != 0});
        }
        if (raw->IsQuery() && m_answers) Reply(raw, raw->GetKeyword());
    }

private:
    bool m_answers;
};

// Reports the error code given as its parameter.
class FailCommand : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override { ReportError(raw->GetParamInt(0)); }
};

// Ticks power management once: activity sets its count back to 0.
class TickCommand : public CCommand
{
public:
    void ExecuteCommand(CRawCommand*) override { CPowerManagement::GetInstance()->Tick(); }
};

// Walks up from the node and puts each parent's name in front: A below ZT gives "A", then "ZT:A".
// The root has no parent and ends the loop before its name is added, so the root and a null node
// both give an empty path.
std::wstring PathName(const CPathElement* node)
{
    std::wstring path;
    for (; node && node->GetParent(); node = node->GetParent())
        path = path.empty() ? node->GetName().str() : node->GetName().str() + L":" + path;
    return path;
}

class Executive_ : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CCommandExecutive* e = Executive();
        // This function runs once for Executive_ and again for LastFlag, which inherits it, while
        // the executive stays the same. Without the flag the keywords would be added twice.
        static bool registered = false;
        if (registered) return;
        registered = true;
        // One object serves four keywords and tells them apart by the keyword of the piece. The
        // commands are not deleted here, because the executive goes on calling them in later
        // tests.
        auto* rec = new RecordCommand(true);
        for (const wchar_t* k : {L"ZT:A", L"ZT:B", L"ZT:C", L"ZT:SEQ"})
            e->AddCommand(CString(k), rec);
        e->AddCommand(CString(L"ZT:QUIET"), new RecordCommand(false));
        e->AddCommand(CString(L"ZT:FAIL"), new FailCommand);
        e->AddCommand(CString(L"ZT:TICK"), new TickCommand);
    }

    void SetUp() override
    {
        // Echo is on here, so a reported error also shows up in COM1's sink; tests that need that
        // sink free of echoes turn it off.
        remote_test::SetEcho(true);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        TakeRuns();
    }

    void Submit(const wchar_t* line, int source) { Executive()->Submit(CString(line), source); }
};

// One line and the last flag expected for each of its pieces, in the order they run.
struct LastCase
{
    const wchar_t* line;
    std::vector<bool> lasts;
};

class LastFlag : public Executive_, public ::testing::WithParamInterface<LastCase>
{
};

TEST_P(LastFlag, MarksTheFinalQueryOfALineAndEveryPieceAfterIt)
{
    Submit(GetParam().line, COMM_PORT_COM2);
    std::vector<bool> lasts;
    for (const PieceRun& r : TakeRuns())
        lasts.push_back(r.last);
    EXPECT_EQ(lasts, GetParam().lasts) << CString(GetParam().line).ToUtf8();
}

// A piece is last when no '?' follows it in the line, whether or not it is a query itself. In
// "ZT:A?;ZT:B 1" nothing after A holds a '?', so both are last. In "ZT:A?;ZT:B 2,?" the parameter
// of B keeps A from being last, though B asks nothing.
INSTANTIATE_TEST_SUITE_P(Lines, LastFlag,
                         ::testing::Values(LastCase{L"ZT:A", {true}},
                                           LastCase{L"ZT:A?;ZT:B?", {false, true}},
                                           LastCase{L"ZT:A?;ZT:B 1", {true, true}},
                                           LastCase{L"ZT:A?;ZT:B?;ZT:C 1", {false, true, true}},
                                           LastCase{L"ZT:A 1;ZT:B?", {false, true}},
                                           // a '?' anywhere in the rest counts, parameters too
                                           LastCase{L"ZT:A?;ZT:B 2,?", {false, true}},
                                           LastCase{L"ZT:A?;ZT:B?;ZT:C?", {false, false, true}}));

TEST_F(Executive_, RepliesOfALineArriveInOrderAndOnlyTheLastEndsIt)
{
    // B ends the reply although C still runs after it, because C is no query and will send nothing
    // that could carry the end.
    Submit(L"ZT:A?;ZT:B?;ZT:C 1", COMM_PORT_COM2);
    EXPECT_EQ(Sink(COMM_PORT_COM2).TakeReplies(),
              (std::vector<SentReply>{{L"ZT:A", false}, {L"ZT:B", true}}));
    auto runs = TakeRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].keyword, L"ZT:C");
    EXPECT_EQ(runs[2].params, L"1");
    EXPECT_TRUE(Sink(COMM_PORT_COM1).TakeReplies().empty());
    EXPECT_TRUE(Sink(COMM_PORT_BLUETOOTH).TakeReplies().empty());
}

TEST_F(Executive_, UpperCasesTheWholeLine)
{
    Submit(L"zt:a? abc,Def", COMM_PORT_BLUETOOTH);
    auto runs = TakeRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The '?' only marks the query and is not part of the keyword.
    EXPECT_EQ(runs[0].keyword, L"ZT:A");
    EXPECT_EQ(runs[0].params, L"ABC,DEF");
    EXPECT_EQ(runs[0].source, COMM_PORT_BLUETOOTH);
    EXPECT_EQ(Sink(COMM_PORT_BLUETOOTH).TakeReplies(), (std::vector<SentReply>{{L"ZT:A", true}}));
}

TEST_F(Executive_, FrontPanelRepliesAreDroppedAndGoBackToThePool)
{
    using Pool = CObjectPool<CReply>;
    const int created = Pool::CreatedCount();
    const int free = Pool::FreeCount();
    Submit(L"ZT:A?;ZT:B?", COMM_PORT_LOCAL);
    EXPECT_EQ(TakeRuns().size(), 2u);
    for (int s : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_BLUETOOTH})
        EXPECT_TRUE(Sink(s).TakeReplies().empty());
    // every reply taken for the line is back in the store
    EXPECT_EQ(Pool::FreeCount() - free, Pool::CreatedCount() - created);
}

TEST_F(Executive_, QueryWithoutReplyLeavesNothingForItsLine)
{
    // The last flag follows the text of the line and not the replies really sent: it falls to
    // QUIET, which stays silent, so nothing marks the end.
    Submit(L"ZT:A?;ZT:QUIET?", COMM_PORT_COM1);
    // The only reply is not last: the port joins it to whatever comes next.
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(), (std::vector<SentReply>{{L"ZT:A", false}}));
}

TEST_F(Executive_, BadKeywordEchoesTheErrorToCom1AndAnswersAQueryWithABlank)
{
    const int beeps = remote_test::BeepCount();
    Submit(L"ZT:NOSUCH?", COMM_PORT_COM2);
    // The port that asked gets a single space marked as last, which completes its line; the error
    // text goes to COM1 instead.
    EXPECT_EQ(Sink(COMM_PORT_COM2).TakeReplies(), (std::vector<SentReply>{{L" ", true}}));
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(),
              (std::vector<SentReply>{{L"116,Syntax Error", true}}));
    EXPECT_EQ(remote_test::BeepCount(), beeps + 1);
    EXPECT_EQ(remote_test::LastBeepMs(), 500);
    EXPECT_EQ(CErrorQueue::GetInstance()->GetCount(), 1);
}

TEST_F(Executive_, WithEchoOffAnErrorIsOnlyQueuedAndBeeped)
{
    remote_test::SetEcho(false);
    const int beeps = remote_test::BeepCount();
    // Without a '?' there is no blank reply either, so an empty sink shows that the echo was held
    // back.
    Submit(L"ZT:NOSUCH 1", COMM_PORT_COM1);
    EXPECT_TRUE(Sink(COMM_PORT_COM1).TakeReplies().empty());
    EXPECT_EQ(remote_test::BeepCount(), beeps + 1);
    CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
    EXPECT_EQ(e->GetCode(), 116);
    CErrorReply::Release(e);
}

TEST_F(Executive_, EmptyPiecesReportSyntaxErrorsAfterTheOthersRan)
{
    remote_test::SetEcho(false);
    // The double semicolon makes one empty piece and the trailing one makes another: four pieces,
    // of which two run and two report an error.
    Submit(L"ZT:A 1;;ZT:B 2;", COMM_PORT_COM1);
    EXPECT_EQ(TakeRuns().size(), 2u);
    EXPECT_EQ(CErrorQueue::GetInstance()->GetCount(), 2);
    EXPECT_TRUE(Sink(COMM_PORT_COM1).TakeReplies().empty()); // no query, no blank reply
}

TEST_F(Executive_, ShortNamesFollowTheFolderOfTheirOwnSource)
{
    remote_test::SetEcho(false);
    // A full path leaves the folder of its source at ZT, which is what lets the short B sent on
    // COM1 below find ZT:B.
    Submit(L"ZT:A 1", COMM_PORT_COM1);
    // Earlier tests may have left COM2 in ZT, and SetUp does not reset folders. The leading colon
    // starts the search at the root.
    Submit(L":*IDN 1", COMM_PORT_COM2); // back to the root
    TakeRuns();
    remote_test::ClearSinks();
    Submit(L"B?", COMM_PORT_COM1);
    Submit(L"B?", COMM_PORT_COM2);
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(), (std::vector<SentReply>{{L"B", true}}));
    EXPECT_EQ(Sink(COMM_PORT_COM2).TakeReplies(), (std::vector<SentReply>{{L" ", true}}));
    EXPECT_EQ(PathName(Executive()->GetCurrentFolder(COMM_PORT_COM1)), L"ZT");
}

// Activity sets power management's count of interrupts back to 0 before the line's
// first command: the ticks of the line's own commands are counted after it.
TEST_F(Executive_, RemoteLinesCountAsActivityOncePerLineFrontPanelDoesNot)
{
    CDataManager::GetInstance()->SetPwrMgmtState(PWR_MGMT_ON);
    CPowerManagement* pm = CPowerManagement::GetInstance();
    // Leaves a count of at least one, so that a line which failed to reset it would end above 3.
    pm->Tick();
    // The COM1 line resets to 0 and then ticks three times, giving 3; a reset before each command
    // would give 1. The front panel's two ticks add to that, giving 5, and the Bluetooth line
    // starts again and gives 1.
    Submit(L"ZT:TICK;ZT:TICK;ZT:TICK", COMM_PORT_COM1);
    EXPECT_EQ(pm->GetActivityCounter(), 3u);
    Submit(L"ZT:TICK;ZT:TICK", COMM_PORT_LOCAL);
    EXPECT_EQ(pm->GetActivityCounter(), 5u);
    Submit(L"ZT:TICK", COMM_PORT_BLUETOOTH);
    EXPECT_EQ(pm->GetActivityCounter(), 1u);
}

TEST_F(Executive_, ChannelIsKeptPerSource)
{
    CCommandExecutive* e = Executive();
    // These are read and not assumed, because channels chosen by earlier tests are still in force.
    const int com2 = e->GetChannel(COMM_PORT_COM2);
    const int local = e->GetChannel(COMM_PORT_LOCAL);
    // Setting 1 and then 0 shows a real change whichever value was there before.
    e->SetChannel(COMM_PORT_COM1, 1);
    EXPECT_EQ(e->GetChannel(COMM_PORT_COM1), 1);
    e->SetChannel(COMM_PORT_COM1, 0);
    EXPECT_EQ(e->GetChannel(COMM_PORT_COM1), 0);
    EXPECT_EQ(e->GetChannel(COMM_PORT_COM2), com2);
    EXPECT_EQ(e->GetChannel(COMM_PORT_LOCAL), local);
    // A number that is no source reads as channel 0.
    EXPECT_EQ(e->GetChannel(7), 0);
}

TEST_F(Executive_, InvalidSourceIsIgnored)
{
    Submit(L"ZT:A?", 4);
    Submit(L"ZT:A?", -1);
    EXPECT_TRUE(TakeRuns().empty());
}

TEST_F(Executive_, RawOutputGoesUnchangedToThePort)
{
    // The line break inside the text must arrive as it is, and raw output is recorded apart from
    // replies.
    Executive()->SendRaw("1.0E-3\r\n2", COMM_PORT_COM2, TRUE);
    Executive()->SendRaw("x", COMM_PORT_LOCAL, FALSE); // no port: nothing happens
    EXPECT_EQ(Sink(COMM_PORT_COM2).TakeRaw(), "1.0E-3\r\n2");
    EXPECT_TRUE(Sink(COMM_PORT_COM2).TakeReplies().empty());
}

TEST_F(Executive_, IlInfoGoesToCom1OnlyWhileEnabled)
{
    ILInfo(CString(L"FLASH ID 89"));
    EXPECT_TRUE(Sink(COMM_PORT_COM1).TakeReplies().empty());
    SetILDebug(TRUE);
    ILInfo(CString(L"FLASH ID 89"));
    // Turned off again so that later tests do not find extra lines in COM1's sink.
    SetILDebug(FALSE);
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(),
              (std::vector<SentReply>{{L"IL_INFO: FLASH ID 89\r\n", true}}));
}

TEST_F(Executive_, LinesFromTwoThreadsNeverInterleave)
{
    remote_test::SetEcho(false);
    auto sender = [this](int source)
    {
        for (int i = 0; i < 200; ++i)
            Submit(L"ZT:SEQ 1;ZT:SEQ 2;ZT:SEQ 3", source);
    };
    std::thread a(sender, COMM_PORT_COM1), b(sender, COMM_PORT_BLUETOOTH);
    a.join();
    b.join();
    // Taken only after both joins, when no thread can add to the list any more.
    auto runs = TakeRuns();
    // Two threads send 200 lines of three pieces each, so 1200 runs. The test must stop on any
    // other count, since the loop reads up to i + 2.
    ASSERT_EQ(runs.size(), 1200u);
    // Each group of three has to be one whole line: parameters 1, 2, 3 and a single source. A
    // piece from the other thread in between would break the pattern.
    for (size_t i = 0; i < runs.size(); i += 3)
    {
        EXPECT_EQ(runs[i].params, L"1");
        EXPECT_EQ(runs[i + 1].params, L"2");
        EXPECT_EQ(runs[i + 2].params, L"3");
        EXPECT_EQ(runs[i + 1].source, runs[i].source);
        EXPECT_EQ(runs[i + 2].source, runs[i].source);
    }
}
} // namespace
