/*
 * Registers two small commands with the shared executive and drives them with text lines, to test
 * the parameter checks, reply formats and source lookup that commands inherit from CCommand. The
 * commands are created once and reached through global pointers, so a test can read what a line
 * left in them or set the number they reply with next. Each test starts with empty sinks and an
 * empty error queue, so what it reads afterwards comes from its own lines.
 */
#include "RemoteTestSupport.h"

#include "remote/Command.h"
#include "remote/ErrorQueue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>

using remote_test::Sink;

namespace
{
// A set form of two integers 0 to 5 and a float, checked the shared way; the query
// answers with the source's channel, an integer and a float.
class CheckedCommand : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override
    {
        // The query has to branch off first: ZH:SET? carries no parameters and would fail the
        // count check below.
        if (raw->IsQuery())
        {
            ReplyInt(raw, GetChannel(raw));
            ReplyFloat(raw, 1.5e-3);
            return;
        }
        if (!CheckParamCount(raw, 3)) return;
        // The || stops at the first bad field. For 9,X,1 the 9 passes as an integer, X raises 106,
        // and the range check never sees the 9.
        if (!CheckParamInt(raw, 0) || !CheckParamInt(raw, 1) || !CheckParamFloat(raw, 2)) return;
        const long a = raw->GetParamInt(0), b = raw->GetParamInt(1);
        if (!CheckRange(a >= 0 && a <= 5 && b >= 0 && b <= 5)) return;
        ++accepted;
        frontPanel = IsFrontPanel(raw) != 0;
    }
    // Grows over the whole run and is not reset between tests, so tests compare it before and
    // after a line.
    int accepted = 0;
    bool frontPanel = false;
};

CheckedCommand* g_checked = nullptr;

// Answers with the numbers it is given, in the default formats.
class NumberCommand : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override
    {
        if (isFloat)
            ReplyFloat(raw, floatValue);
        else
            ReplyInt(raw, intValue);
    }
    bool isFloat = false;
    double floatValue = 0;
    long intValue = 0;
};
NumberCommand* g_number = nullptr;

class CommandBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The derived suite SharedChecks runs this set-up again; the guard keeps the commands from
        // being registered twice.
        if (g_checked) return;
        g_checked = new CheckedCommand;
        remote_test::Executive()->AddCommand(CString(L"ZH:SET"), g_checked);
        g_number = new NumberCommand;
        remote_test::Executive()->AddCommand(CString(L"ZH:NUM"), g_number);
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
    }
    void TearDown() override { remote_test::SetEcho(true); }

    int Errors()
    {
        // Takes one entry only, which the caller must release. An accepted line is expected to
        // give code 0 here.
        CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
        const int code = e->GetCode();
        CErrorReply::Release(e);
        return code;
    }
};

struct CheckCase
{
    const wchar_t* line;
    int error; // 0: accepted
};

class SharedChecks : public CommandBase, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(SharedChecks, StopAtTheFirstFailureInTheirOrder)
{
    const int before = g_checked->accepted;
    remote_test::Executive()->Submit(CString(GetParam().line), COMM_PORT_COM2);
    EXPECT_EQ(Errors(), GetParam().error) << CString(GetParam().line).ToUtf8();
    EXPECT_EQ(g_checked->accepted - before, GetParam().error == 0 ? 1 : 0);
    EXPECT_EQ(CErrorQueue::GetInstance()->GetCount(), 0); // one error at most
}

// A -1 passes the digit check and fails only on range, 1.5 is no integer, and the float field
// takes 1E although no digits follow the exponent letter.
INSTANTIATE_TEST_SUITE_P(
    Lines, SharedChecks,
    ::testing::Values(CheckCase{L"ZH:SET 1,2,0.5", 0}, CheckCase{L"ZH:SET 1,2", 126},
                      CheckCase{L"ZH:SET 1,2,3,4", 126},
                      // digits before range: 9 is out of range, X no digit
                      CheckCase{L"ZH:SET 9,X,1", 106}, CheckCase{L"ZH:SET 1.5,2,1", 106},
                      CheckCase{L"ZH:SET 1,2,1E", 0}, CheckCase{L"ZH:SET 1,2,A", 106},
                      CheckCase{L"ZH:SET 6,2,1", 201}, CheckCase{L"ZH:SET -1,2,1", 201}));

TEST_F(CommandBase, QueryRepliesWithTheSourcesChannelAndTheDefaultFormats)
{
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 1);
    remote_test::Executive()->Submit(CString(L"ZH:SET?"), COMM_PORT_COM2);
    // The executive is shared by the tests, so the port goes back to channel 0 before anything is
    // checked.
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 0);
    EXPECT_EQ(Sink(COMM_PORT_COM2).TakeReplies(),
              (std::vector<SentReply>{{L"1", true}, {L"1.500000E-03", true}}));
}

TEST_F(CommandBase, NumbersAreWrittenAsPrintfWritesThem)
{
    const long ints[] = {0, 7, -7, 65535, LONG_MAX, LONG_MIN};
    // Covers signed zero, values next to a rounding step in the sixth decimal, the smallest and
    // largest doubles, infinities and NaN.
    const double floats[] = {0.0, -0.0, 1.5e-3, -2.5e17, 9.9999995, 1.0000005, 123456789.0,
                             5e-324, 1.7976931348623157e308, HUGE_VAL, -HUGE_VAL, NAN,
                             static_cast<double>(0.1f)};
    auto check = [](const char* expected) {
        remote_test::Executive()->Submit(CString(L"ZH:NUM?"), COMM_PORT_COM2);
        EXPECT_EQ(Sink(COMM_PORT_COM2).TakeReplies(),
                  (std::vector<SentReply>{{CString(expected).str(), true}}));
    };
    char text[64];
    g_number->isFloat = false;
    for (long v : ints)
    {
        std::snprintf(text, sizeof text, "%ld", v);
        g_number->intValue = v;
        check(text);
    }
    g_number->isFloat = true;
    for (double v : floats)
    {
        std::snprintf(text, sizeof text, "%E", v);
        g_number->floatValue = v;
        check(text);
    }
}

TEST_F(CommandBase, FrontPanelIsSourceTwo)
{
    // The flag is written only after all checks pass, so both lines must be acceptable ones; the
    // second shows that it is also cleared again.
    remote_test::Executive()->Submit(CString(L"ZH:SET 1,1,1"), COMM_PORT_LOCAL);
    EXPECT_TRUE(g_checked->frontPanel);
    remote_test::Executive()->Submit(CString(L"ZH:SET 1,1,1"), COMM_PORT_BLUETOOTH);
    EXPECT_FALSE(g_checked->frontPanel);
}
} // namespace
