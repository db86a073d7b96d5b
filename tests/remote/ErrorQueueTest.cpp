/*
 * Checks what becomes of an error code once a command reports it: it is queued, echoed to COM1
 * when echo is on, and beeped. Codes go in through Raiser or as faulty lines submitted to the
 * executive, and come out through Pop or the ERR? query. The queue, the sinks, the echo switch and
 * the object pool are shared by the whole process, so SetUp puts the first three into a known
 * state and the pool test compares counts taken before and after.
 */
#include "RemoteTestSupport.h"

#include "remote/Command.h"
#include "remote/ErrorQueue.h"
#include "remote/ObjectPool.h"

#include <gtest/gtest.h>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
// Lets the test raise errors the way a command body does.
struct Raiser : CCommand
{
    void ExecuteCommand(CRawCommand*) override {}
    using CCommand::ReportError;
};

class ErrorQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is dropped: the call is there so that the executive and its recording sinks
        // exist before anything is raised.
        remote_test::Executive();
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
    }
    void TearDown() override { remote_test::SetEcho(true); }

    // Pop(TRUE) removes the entry and leaves the caller to release it. The code is read first,
    // because a released object may be handed out again. An empty queue still yields an object,
    // with code 0.
    int PopCode()
    {
        CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
        const int code = e->GetCode();
        CErrorReply::Release(e);
        return code;
    }
};

TEST_F(ErrorQueueTest, KeepsTheFourNewestAndThenAnswersZero)
{
    // Six codes meet a queue of four, so 101 and 102 are pushed out. The last two of the six pops
    // find it empty and give 0.
    for (int code : {101, 102, 103, 104, 105, 106})
        Raiser::ReportError(code);
    EXPECT_EQ(CErrorQueue::GetInstance()->GetCount(), 4);
    std::vector<int> codes;
    for (int i = 0; i < 6; ++i)
        codes.push_back(PopCode());
    EXPECT_EQ(codes, (std::vector<int>{103, 104, 105, 106, 0, 0}));
}

TEST_F(ErrorQueueTest, OneQueueForEveryPortAndTheFrontPanel)
{
    // Errors of the front panel, COM1 and COM5, read on COM2 oldest first.
    Executive()->Submit(L"PM:RANGE 99", COMM_PORT_LOCAL);
    Executive()->Submit(L"FOO", COMM_PORT_COM1);
    Executive()->Submit(L"ADDR X", COMM_PORT_BLUETOOTH);
    std::vector<std::wstring> replies;
    // Three errors are waiting, so the fourth query finds the queue empty and answers 0.
    for (int i = 0; i < 4; ++i)
        Executive()->Submit(L"ERR?", COMM_PORT_COM2);
    for (const auto& r : Sink(COMM_PORT_COM2).TakeReplies())
        replies.push_back(r.text);
    EXPECT_EQ(replies, (std::vector<std::wstring>{L"201", L"116", L"106", L"0"}));
}

TEST_F(ErrorQueueTest, DroppedErrorsGoBackToThePool)
{
    using Pool = CObjectPool<CErrorReply>;
    // Filling the queue first means that each later push must drop an entry.
    for (int i = 0; i < 4; ++i)
        Raiser::ReportError(116);
    const int created = Pool::CreatedCount();
    const int free = Pool::FreeCount();
    for (int i = 0; i < 50; ++i)
        Raiser::ReportError(201);
    // each push past four drops one object back: the pool does not drain
    EXPECT_EQ(Pool::CreatedCount(), created);
    EXPECT_EQ(Pool::FreeCount(), free);
}

TEST_F(ErrorQueueTest, LookingWithoutRemovingHandsOutACopy)
{
    Raiser::ReportError(218);
    CErrorQueue* q = CErrorQueue::GetInstance();
    CErrorReply* peek = q->Pop(FALSE);
    EXPECT_EQ(peek->GetCode(), 218);
    CErrorReply::Release(peek); // as every caller does
    // Objects taken from the pool now must not be the one the queue still holds.
    std::vector<CErrorReply*> taken;
    // Holding all 300 at once makes them distinct objects. Had the release above given back the
    // queued entry itself, one of these could be that entry, and its code would turn from 218 into
    // 1.
    for (int i = 0; i < 300; ++i)
    {
        taken.push_back(CErrorReply::Allocate());
        taken.back()->SetCode(1);
    }
    for (CErrorReply* e : taken)
        CErrorReply::Release(e);
    EXPECT_EQ(q->GetCount(), 1);
    EXPECT_EQ(PopCode(), 218);
}

TEST_F(ErrorQueueTest, CodesAreStoredInSixteenBits)
{
    remote_test::SetEcho(true);
    // 65652 is 0x10074, whose low sixteen bits are 0x74, or 116. The echo shows the cut code too,
    // with the text that belongs to it.
    Raiser::ReportError(65536 + 116);
    EXPECT_EQ(PopCode(), 116);
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(),
              (std::vector<SentReply>{{L"116,Syntax Error", true}}));
}

TEST_F(ErrorQueueTest, EchoLineGoesToCom1WithTheExactMessage)
{
    remote_test::SetEcho(true);
    for (int code : {106, 126, 201, 218, 709})
        Raiser::ReportError(code);
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(),
              (std::vector<SentReply>{{L"106,Digit Expected", true},
                                      {L"126,Too Many or Few Arguments", true},
                                      {L"201,Value Out Of Range", true},
                                      {L"218,No detector present", true},
                                      {L"709,Error Writing to USB Flash Disk", true}}));
    EXPECT_TRUE(Sink(COMM_PORT_COM2).TakeReplies().empty());
}

TEST_F(ErrorQueueTest, EveryCodeOfTheTableEchoesAndQueuesWithItsText)
{
    remote_test::SetEcho(true);
    const struct
    {
        enumErrorCode code;
        const wchar_t* text;
    } rows[] = {
#define ZE_ERROR_ROW(name, code, text) {name, text},
        ZE_ERROR_CODES(ZE_ERROR_ROW)
#undef ZE_ERROR_ROW
    };
    EXPECT_EQ(CErrorReply::MessageTable().size(), std::size(rows)); // no code written twice
    // Each turn pops the one error it raised, so the queue never reaches four and no row is lost.
    for (const auto& row : rows)
    {
        Raiser::ReportError(row.code);
        const std::wstring line = std::to_wstring(row.code) + L"," + row.text;
        EXPECT_EQ(Sink(COMM_PORT_COM1).TakeReplies(), (std::vector<SentReply>{{line, true}}))
            << row.code;
        CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
        EXPECT_EQ(e->GetCode(), row.code);
        EXPECT_EQ(e->GetText(), CString(row.text));
        CErrorReply::Release(e);
    }
}

TEST_F(ErrorQueueTest, EveryErrorBeepsFor500Ms)
{
    // The beep count runs on from earlier tests, so only the difference means anything.
    const int before = remote_test::BeepCount();
    Raiser::ReportError(116);
    Raiser::ReportError(201);
    EXPECT_EQ(remote_test::BeepCount(), before + 2);
    EXPECT_EQ(remote_test::LastBeepMs(), 500);
}

TEST(ErrorMessages, TableHoldsTheTwentySixCodes)
{
    const auto& table = CErrorReply::MessageTable();
    EXPECT_EQ(table.size(), 26u);
    struct
    {
        int code;
        const wchar_t* text;
    } cases[] = {{0, L"No Error"},
                 {115, L"Identifier Not Valid"},
                 {116, L"Syntax Error"},
                 {217, L"No Saved information in recalled bin"},
                 {707, L"Digital Filter Disabled with External Trigger"},
                 {999, L""},
                 {117, L""}};
    for (auto& c : cases)
    {
        // This object lives on the stack and not in the pool, so it must not be passed to Release.
        CErrorReply e;
        e.SetCode(static_cast<unsigned short>(c.code));
        EXPECT_EQ(e.GetText(), CString(c.text)) << c.code;
    }
}
} // namespace
