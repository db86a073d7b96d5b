// A host on the program's pseudo-terminals: echo, line editing, line ends, long
// replies and lines, errors and their echo to COM1, a host that does not read.
#include "e2e/Instrument.h"

namespace e2e
{
namespace
{
class PortsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = std::make_unique<Session>(folder.Path());
        session->Connect();
    }
    void TearDown() override
    {
        if (HasFailure() && session) std::printf("--- program log\n%s\n", session->app.Log().c_str());
    }
    Host& com1() { return *session->com1; }
    Host& com2() { return *session->com2; }
    Host& com5() { return *session->com5; }
    const std::string& idn() { return session->identity; }

    TempFolder folder;
    std::unique_ptr<Session> session;
};

TEST_F(PortsTest, EchoingPortsSendCharactersCarriageReturnLineFeedThenReply)
{
    // Echo on: the five characters and CR, then LF once the command has run, then the
    // identity and CR LF, all after the same read.
    const std::string expected = "*IDN?\r\n" + idn() + "\r\n";
    for (Host* port : {&com1(), &com5()})
    {
        port->Send("*IDN?\r");
        EXPECT_EQ(port->ReadBytes(expected.size()), expected);
    }
    // COM2 never echoes.
    com2().Send("*IDN?\r");
    EXPECT_EQ(com2().ReadBytes(idn().size() + 2), idn() + "\r\n");

    // Echo off ("ECHO 0"): COM1 and COM5 answer without echo; "ECHO 1" brings it back.
    com2().Send("ECHO 0\r");
    EXPECT_EQ(com2().Query("ECHO?"), "0");
    for (Host* port : {&com1(), &com5()})
    {
        port->Send("*IDN?\r");
        EXPECT_EQ(port->ReadBytes(idn().size() + 2), idn() + "\r\n");
    }
    // The line feed after a line follows the echo setting as the line leaves it.
    com1().Send("ECHO 1\r*IDN?\r");
    EXPECT_EQ(com1().ReadBytes(expected.size() + 1), "\n" + expected);
}

TEST_F(PortsTest, LineEditingBackspaceAndHostLineEnds)
{
    // COM1 echoes the wrong character, then the erase, then the rest.
    com1().Send("*IDX\bN?\r");
    const std::string echoed = "*IDX\b \bN?\r\n" + idn() + "\r\n";
    EXPECT_EQ(com1().ReadBytes(echoed.size()), echoed);

    // COM2 (no echo): a backspace on an empty line writes nothing, an erase is written
    // all the same.
    com2().Send("\b\b*IDNX\b?\r");
    const std::string erased = "\b \b" + idn() + "\r\n";
    EXPECT_EQ(com2().ReadBytes(erased.size()), erased);
    EXPECT_EQ(com2().Query("ERR?"), "0");

    // CR LF line ends from the host: the line feed starts the next line and is
    // trimmed away by the parser.
    com2().Send("*IDN?\r\n*IDN?\r\nBUILD?\r\n");
    EXPECT_EQ(com2().Line(), idn());
    EXPECT_EQ(com2().Line(), idn());
    EXPECT_EQ(com2().Line(), "v1.3.4");
    EXPECT_EQ(com2().Query("ERR?"), "0");

    // With echo the line feed is echoed like any character: before the reply when it
    // came in the same read as the CR, after it otherwise.
    com1().Send("BUILD?\r\n");
    const std::string got = com1().ReadBytes(17);
    EXPECT_TRUE(got == "BUILD?\r\n\nv1.3.4\r\n" || got == "BUILD?\r\nv1.3.4\r\n\n") << got;
    com1().Send("ERR?\r");
    EXPECT_EQ(com1().ReadBytes(9), "ERR?\r\n0\r\n");
}

TEST_F(PortsTest, RepliesArriveWholeLongOrFromThreePortsAtOnce)
{
    // Replies of one line are joined by commas and end with one CR LF. 64 bytes of
    // reply (66 with CR LF) go out in one write, 126 (128) in two, 96 then 32; the
    // host sees every byte once, in order.
    const std::string corr = "1.000000E+00 0.000000E+00 1.000000E+00"; // 38
    const std::string equip = "QUORVEX 6174-C";                        // 14
    struct Case
    {
        std::string line, reply;
    } cases[] = {
        {"PM:CORR?;EQUIP?;ERRSTR?", corr + "," + equip + ",0,No Error"},
        {"PM:CORR?;PM:CORR?;EQUIP?;EQUIP?;EQUIP?;PM:CHAN?;CHAN?",
         corr + "," + corr + "," + equip + "," + equip + "," + equip + ",1,1"},
    };
    ASSERT_EQ(cases[0].reply.size(), 64u);
    ASSERT_EQ(cases[1].reply.size(), 126u);
    for (const auto& c : cases)
    {
        com2().Send(c.line + "\r");
        EXPECT_EQ(com2().ReadBytes(c.reply.size() + 2), c.reply + "\r\n") << c.line;
    }
    // A reply of many writes goes out whole: 40 identities on one line.
    std::string line, reply;
    for (int i = 0; i < 40; ++i)
    {
        line += i ? ";*IDN?" : "*IDN?";
        reply += (i ? "," : "") + idn();
    }
    ASSERT_LE(line.size(), 255u);
    ASSERT_GT(reply.size(), 1000u);
    com2().Send(line + "\r");
    EXPECT_EQ(com2().ReadBytes(reply.size() + 2), reply + "\r\n");

    // Three ports at once. Every port runs its lines on its own thread under the executive's lock: no reply
    // is lost, doubled or cut into by another port's.
    constexpr int kLines = 40;
    std::string burst2, burst1;
    for (int i = 0; i < kLines; ++i)
    {
        burst2 += "*IDN?\r";
        burst1 += "PM:CORR?\r";
    }
    com2().Send(burst2);
    com1().Send(burst1);
    com5().Send(burst2);
    const std::string want2 = [&] {
        std::string s;
        for (int i = 0; i < kLines; ++i)
            s += idn() + "\r\n";
        return s;
    }();
    EXPECT_EQ(com2().ReadBytes(want2.size()), want2);
    // The echoing ports: every echo, line feed and reply; the replies of one read
    // follow all of its echoes, so only the lines, not their order, are compared.
    auto echoed = [&](const std::string& query, const std::string& reply) {
        std::string s;
        for (int i = 0; i < kLines; ++i)
            s += query + "\r\n" + reply + "\r\n";
        return s;
    };
    auto lines = [](std::string text) {
        std::vector<std::string> out;
        size_t p;
        while ((p = text.find_first_of("\r\n")) != std::string::npos)
        {
            if (p > 0) out.push_back(text.substr(0, p));
            text.erase(0, p + 1);
        }
        if (!text.empty()) out.push_back(text);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string want1 = echoed("PM:CORR?", corr);
    const std::string want5 = echoed("*IDN?", idn());
    EXPECT_EQ(lines(com1().ReadBytes(want1.size())), lines(want1));
    EXPECT_EQ(lines(com5().ReadBytes(want5.size())), lines(want5));
    EXPECT_EQ(com2().Query("ERR?"), "0");
}

TEST_F(PortsTest, LineLongerThanTheBufferIsRefusedWithInputOverflow)
{
    // 300 characters before the CR: the line is not run (not even its first 255
    // characters), error 303 is queued and echoed to COM1, and the next line works.
    const std::string longLine = "*IDN?" + std::string(295, ' ');
    com2().Send(longLine + "\r*IDN?\r");
    EXPECT_EQ(com2().Line(), idn());
    EXPECT_EQ(com1().Line(), "303,Input Buffer Overflow");
    EXPECT_EQ(com2().Query("ERRSTR?"), "303,Input Buffer Overflow");
    EXPECT_EQ(com2().Query("ERR?"), "0");

    // 255 characters are still a line.
    const std::string fullLine = "*IDN?" + std::string(250, ' ');
    com2().Send(fullLine + "\r");
    EXPECT_EQ(com2().Line(), idn());

    // With echo, COM1 echoes what it stores and no more.
    com1().Send(std::string(300, 'A') + "\r");
    const std::string echoed = std::string(300, 'A') + "\r\n" + "303,Input Buffer Overflow\r\n";
    EXPECT_EQ(com1().ReadBytes(echoed.size()), echoed);
}

TEST_F(PortsTest, LinesAreTakenInTheCapitalsOfWindows1252)
{
    // e acute; then a grave, thorn, the division sign, s caron, oe, z caron, y diaeresis,
    // sharp s and the micro sign: all in the ports' code page.
    EXPECT_EQ(com2().Query("MFG:CAL:SN \xe9" "1;MFG:CAL:SN?"), "\xc9" "1");
    EXPECT_EQ(com2().Query("mfg:cal:sn \xe0\xfe\xf7\x9a\x9c\x9e\xff\xdf\xb5;mfg:cal:sn?"),
              "\xc0\xde\xf7\x8a\x8c\x8e\x9f\xdf\xb5");
    const std::string idn = com2().Query("*IDN?");
    EXPECT_EQ(idn.substr(idn.rfind(' ') + 1), "\xc0\xde\xf7\x8a\x8c\x8e\x9f\xdf\xb5");
    EXPECT_EQ(com2().Query("ERR?"), "0");
}

TEST_F(PortsTest, ErrorsAreQueuedAndEchoedToCom1)
{
    // A failing query answers a one-blank line on its own port; the code and message
    // go to COM1 while echo is on, from whichever port the command came.
    EXPECT_EQ(com2().Query("FOO?"), " ");
    EXPECT_EQ(com1().Line(), "116,Syntax Error");
    EXPECT_EQ(com2().Query("ERR?"), "116");

    // Six failures: the queue keeps the four newest, oldest first, then 0.
    struct Failure
    {
        const char* line;
        const char* echo;
    } failures[] = {
        {"FOO", "116,Syntax Error"},
        {"ADDR 31", "201,Value Out Of Range"},
        {"ADDR", "126,Too Many or Few Arguments"},
        {"ADDR X", "106,Digit Expected"},
        {"*RCL 3", "217,No Saved information in recalled bin"},
        {"DISP:BRIGHT 8", "201,Value Out Of Range"},
    };
    for (const auto& f : failures)
        com2().Send(std::string(f.line) + "\r");
    for (const auto& f : failures)
        EXPECT_EQ(com1().Line(), f.echo) << f.line;
    for (const char* code : {"126", "106", "217", "201", "0", "0"})
        EXPECT_EQ(com2().Query("ERR?"), code);
    EXPECT_EQ(com2().Query("ERRSTR?"), "0,No Error");

    // An error on COM1 itself: echo of the line, then the error line, then the blank.
    com1().Send("BAR?\r");
    const std::string expected = "BAR?\r\n116,Syntax Error\r\n \r\n";
    EXPECT_EQ(com1().ReadBytes(expected.size()), expected);

    EXPECT_EQ(com2().Query("ERR?"), "116");

    // "*STB?" answers no line at all, and is no error.
    com2().Send("*STB?\r");
    EXPECT_EQ(com2().Query("ERR?"), "0");

    // Echo off: errors are only queued.
    com2().Send("ECHO 0\r");
    EXPECT_EQ(com2().Query("FOO?"), " ");
    EXPECT_EQ(com2().Query("ERR?"), "116");
    com1().Send("BUILD?\r");
    EXPECT_EQ(com1().Line(), "v1.3.4"); // no error line before it
}

TEST_F(PortsTest, AHostThatHoldsCom1WithoutReadingCostsNeitherMemoryNorTheOtherPorts)
{
    // COM1's host asks for a screen image and stops reading: the other ports wait only
    // while the image is composed, not for the time its hex dump would take to drain.
    com1().Send("OP:DI?\r");
    ::poll(nullptr, 0, 200);
    const auto t0 = Clock::now();
    EXPECT_EQ(com2().Query("*IDN?"), idn());
    EXPECT_LT(Clock::now() - t0, 4s);

    // A program on COM2 sends failing lines, each echoed to the COM1 that is not read.
    std::string bad;
    for (int i = 0; i < 10000; ++i)
        bad += "FOO\r";
    for (int i = 0; i < 30; ++i)
        com2().Send(bad);
    EXPECT_EQ(com2().Query("*IDN?"), idn()); // all of them have run

    // When COM1's host reads at last, its own answer comes after at most the few hundred
    // kilobytes that the queue and the pseudo-terminal hold, not after 5 MB of echoes
    // kept in the program's memory.
    com1().Send("*IDN?\r");
    const std::string got = com1().ReadUntil(
        [&](const std::string& s) { return s.find(idn() + "\r\n") != std::string::npos; });
    const size_t at = got.find(idn() + "\r\n");
    ASSERT_NE(at, std::string::npos) << got.size() << " bytes, none the answer";
    EXPECT_LT(at, 512u * 1024);
    EXPECT_EQ(com2().Query("ERRSTR?"), "116,Syntax Error");
}
} // namespace
} // namespace e2e
