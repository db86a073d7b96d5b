// The bench changes while the instrument runs: board.json is edited under the running
// program, and a host sees each change in its replies.
#include "e2e/Instrument.h"

#include <cmath>
#include <cstdlib>

namespace e2e
{
namespace
{
constexpr auto kChangeTimeout = 30s; // file seen, head found, filter settled

// Channel A: a photodiode under a light that the test changes. Channel B: a photodiode
// with an attenuator switch, its serial number given per step.
std::string Board(double powerA, const std::string& headB, bool attenuatorB = false,
                  const std::string& extra = "")
{
    return R"({)" + extra + R"("channels": [
  { "head": { "family": 1 }, "light": { "power": )" +
           std::to_string(powerA) + R"(, "wavelength": 633 } },
  { "head": )" + headB + R"(, "attenuator": )" + (attenuatorB ? "true" : "false") + R"(,
    "light": { "power": 0.0005, "wavelength": 850 } }
]})";
}

std::string HeadB(const std::string& serial)
{
    return R"({ "family": 1, "serial": ")" + serial + R"(", "attSerial": "AT-1",
    "configuration": 16385, "table": [[400, 0.2, 0.002], [600, 0.3, 0.003], [800, 0.4, 0.004], [1000, 0.5, 0.005]] })";
}

// As an editor saves: the new text put in place whole, so the program never reads half.
void Save(const fs::path& p, const std::string& text)
{
    WriteFile(p.string() + ".new", text);
    fs::rename(p.string() + ".new", p);
}

double Number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() ? v : NAN;
}

class LiveBenchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(BoardFile(), Board(0.001, HeadB("B-0042")));
        session = std::make_unique<Session>(folder.Path());
        ASSERT_NO_FATAL_FAILURE(session->Connect());
        session->WaitForHeads(true, true);
    }
    void TearDown() override
    {
        if (HasFailure() && session) std::printf("--- program log\n%s\n", session->app.Log().c_str());
    }
    fs::path BoardFile() const { return folder.Path() / "board.json"; }
    Host& com2() { return *session->com2; }

    // Asks until the reply satisfies ok or the time is up; the last reply.
    std::string Until(const std::string& query, const std::function<bool(const std::string&)>& ok)
    {
        const auto until = Clock::now() + kChangeTimeout;
        std::string reply = com2().Query(query);
        while (!ok(reply) && Clock::now() < until)
        {
            ::poll(nullptr, 0, 50);
            reply = com2().Query(query);
        }
        return reply;
    }
    double PowerNear(double expected)
    {
        return Number(Until("PM:CHAN 1;PM:P?", [&](const std::string& r)
                            { return std::fabs(Number(r) - expected) <= 0.01 * expected; }));
    }
    bool HeadOnB()
    {
        std::istringstream in(com2().Query("PM:PWS?"));
        std::string lmvA, statusA, lmvB, statusB;
        in >> lmvA >> statusA >> lmvB >> statusB;
        return std::strtoul(statusB.c_str(), nullptr, 16) & 8u;
    }
    bool HeadOnBBecomes(bool present)
    {
        const auto until = Clock::now() + kChangeTimeout;
        while (HeadOnB() != present)
        {
            if (Clock::now() >= until) return false;
            ::poll(nullptr, 0, 50);
        }
        return true;
    }
    bool LogSays(const std::string& text)
    {
        const auto until = Clock::now() + kChangeTimeout;
        while (session->app.Log().find(text) == std::string::npos)
        {
            if (Clock::now() >= until) return false;
            ::poll(nullptr, 0, 50);
        }
        return true;
    }

    TempFolder folder;
    std::unique_ptr<Session> session;
};

TEST_F(LiveBenchTest, LightHeadsAndAttenuatorFollowTheFileWhileTheProgramRuns)
{
    const std::string file = BoardFile().string();
    com2().Send("PM:CHAN 1;PM:DIGFILT 0;PM:L 633\r");
    EXPECT_NEAR(PowerNear(0.001), 0.001, 0.001 * 0.01);

    // More light.
    Save(BoardFile(), Board(0.002, HeadB("B-0042")));
    EXPECT_NEAR(PowerNear(0.002), 0.002, 0.002 * 0.01);

    // Channel B's head pulled, then another one plugged.
    EXPECT_EQ(com2().Query("PM:CHAN 2;PM:DETSN?"), "B-0042");
    Save(BoardFile(), Board(0.002, "null"));
    EXPECT_TRUE(HeadOnBBecomes(false));
    EXPECT_TRUE(LogSays(file + ": applied: channel B head pulled"));
    Save(BoardFile(), Board(0.002, HeadB("B-0099")));
    EXPECT_TRUE(HeadOnBBecomes(true));
    EXPECT_EQ(com2().Query("PM:CHAN 2;PM:DETSN?"), "B-0099");

    // Its attenuator switch in and out again.
    EXPECT_EQ(com2().Query("PM:CHAN 2;PM:ATT?"), "0");
    Save(BoardFile(), Board(0.002, HeadB("B-0099"), true));
    EXPECT_EQ(Until("PM:CHAN 2;PM:ATT?", [](const std::string& r) { return r == "1"; }), "1");
    Save(BoardFile(), Board(0.002, HeadB("B-0099"), false));
    EXPECT_EQ(Until("PM:CHAN 2;PM:ATT?", [](const std::string& r) { return r == "0"; }), "0");

    // The boards fitted cannot change while it runs: refused by name, the light applies.
    Save(BoardFile(), Board(0.003, HeadB("B-0099"), false, R"("analogBoards": 1, )"));
    EXPECT_NEAR(PowerNear(0.003), 0.003, 0.003 * 0.01);
    EXPECT_TRUE(LogSays(file + ": \"analogBoards\" cannot change while the board runs; it stays 2"));
    EXPECT_TRUE(HeadOnB());

    // A file that does not parse changes nothing.
    Save(BoardFile(), Board(0.004, HeadB("B-0099")) + ",");
    EXPECT_TRUE(LogSays(file + ": not applied, the bench stays as it was"));
    EXPECT_NEAR(Number(com2().Query("PM:CHAN 1;PM:P?")), 0.003, 0.003 * 0.01);
    EXPECT_TRUE(HeadOnB());
    EXPECT_EQ(com2().Query("ERR?"), "0");
}
} // namespace
} // namespace e2e

namespace e2e
{
namespace
{
// The default board's light has a little noise: unfiltered readings of channel A's
// photodiode differ from one another, and none strays 0.1 % from the light (1 mW).
TEST(DefaultBench, UnfilteredReadingsVaryWithinATenthOfAPercentOfTheLight)
{
    TempFolder folder;
    Session session(folder.Path());
    ASSERT_NO_FATAL_FAILURE(session.Connect());
    session.WaitForHeads(true, true);
    Host& com2 = *session.com2;
    com2.Send("PM:CHAN 1;PM:DIGFILT 0;PM:L 633\r");
    const auto reading = [&] { return std::strtod(com2.Query("PM:P?").c_str(), nullptr); };
    const auto until = Clock::now() + 30s;
    while (std::fabs(reading() - 1e-3) > 1e-5 && Clock::now() < until)
        ::poll(nullptr, 0, 50);
    // Spread over a few seconds, so that a busy host cannot make them one reading.
    std::vector<double> a;
    for (int i = 0; i < 100; ++i)
    {
        a.push_back(std::strtod(com2.Query("PM:PWS?").c_str(), nullptr));
        ::poll(nullptr, 0, 30);
    }
    const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    EXPECT_LT(*lo, *hi) << "no noise";
    EXPECT_GE(*lo, 1e-3 * 0.999);
    EXPECT_LE(*hi, 1e-3 * 1.001);
}
} // namespace
} // namespace e2e
