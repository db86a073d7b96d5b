// A host sets up a channel and reads the light the board's configuration shines on it.
#include "e2e/Instrument.h"
#include "support/Eventually.h"

#include <cmath>
#include <cstdlib>

namespace e2e
{
namespace
{
// Channel A: a photodiode at 1 mW, 633 nm. Channel B: a photodiode of its own serial
// number with a table that makes the wavelength matter, 0.5 mW at 850 nm.
const char* kBoard = R"({
  "analogBoards": 2,
  "channels": [
    { "head": { "family": 1 }, "light": { "power": 0.001, "wavelength": 633 } },
    { "head": { "family": 1, "serial": "B-0042",
                "table": [[400, 0.2], [650, 0.3], [850, 0.4], [1100, 0.5]] },
      "light": { "power": 0.0005, "wavelength": 850 } }
  ]
})";

double Number(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() ? v : NAN;
}

class MeasurementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(folder.Path() / "board.json", kBoard);
        session = std::make_unique<Session>(folder.Path());
        ASSERT_NO_FATAL_FAILURE(session->Connect());
        session->WaitForHeads(true, true);
    }
    void TearDown() override
    {
        if (HasFailure() && session) std::printf("--- program log\n%s\n", session->app.Log().c_str());
    }
    Host& com2() { return *session->com2; }

    // Reads "PM:P?" until it is within the tolerance of the expected power (the filter
    // settles) or the tries run out; returns the last reading.
    double SettledPower(double expected, double tolerance)
    {
        double p = NAN;
        for (int i = 0; i < 100; ++i)
        {
            p = Number(com2().Query("PM:P?"));
            if (std::fabs(p - expected) <= tolerance * expected) break;
            ::poll(nullptr, 0, 100);
        }
        return p;
    }

    TempFolder folder;
    std::unique_ptr<Session> session;
};

// With the head's default filter (10000 readings: 1 s in W, 10 s in dBm) a reading of
// a changed unit must not average the old unit's readings.
TEST_F(MeasurementTest, EveryReadingAfterAUnitChangeIsInTheNewUnit)
{
    EXPECT_EQ(com2().Query("PM:CHAN 2;PM:L 850;PM:DIGFILT?"), "10000");
    ASSERT_NEAR(SettledPower(0.0005, 0.005), 0.0005, 0.0005 * 0.005);
    struct
    {
        const char* units;
        double expected, tolerance;
    } changes[] = {{"6", 10 * std::log10(0.0005) + 30, 0.05}, {"2", 0.0005, 0.0005 * 0.01}};
    for (const auto& c : changes)
    {
        const double before = Number(com2().Query("PM:P?"));
        com2().Send(std::string("PM:UNITS ") + c.units + "\r");
        ASSERT_EQ(com2().Query("PM:UNITS?"), c.units);
        // The first reading made since the change: this light's readings in the two units
        // are far apart, while the old unit's own drift stays well inside a tenth.
        double first = before;
        ASSERT_TRUE(testsupport::Eventually(
            [&]
            {
                first = Number(com2().Query("PM:P?"));
                return std::fabs(first - before) > 0.1 * std::fabs(before);
            }))
            << "units " << c.units << ": the reading stays " << first;
        ASSERT_NEAR(first, c.expected, c.tolerance) << "units " << c.units << ", first reading";
        for (int i = 0; i < 20; ++i)
        {
            ASSERT_NEAR(Number(com2().Query("PM:P?")), c.expected, c.tolerance)
                << "units " << c.units << ", reading " << i;
            ::poll(nullptr, 0, 50);
        }
    }
    EXPECT_EQ(com2().Query("ERR?"), "0");
}

TEST_F(MeasurementTest, ChannelBSetUpRemotelyReadsItsLight)
{
    EXPECT_EQ(com2().Query("PM:CHAN 2;PM:CHAN?"), "2");
    EXPECT_EQ(com2().Query("PM:DETSN?"), "B-0042");

    // Mode: CW integrated changes the unit to joules, CW continuous back to watts.
    EXPECT_EQ(com2().Query("PM:MODE 2;PM:MODE?;PM:UNITS?"), "2,4");
    EXPECT_EQ(com2().Query("PM:MODE 0;PM:MODE?;PM:UNITS?"), "0,2");

    EXPECT_EQ(com2().Query("PM:L 850;PM:L?"), "850");
    EXPECT_NEAR(Number(com2().Query("PM:RESP?")), 0.4, 0.4e-3);

    // The smallest range whose full scale holds twice the light.
    int range = -1;
    for (int r = 0; r <= 7 && range < 0; ++r)
    {
        com2().Send("PM:RAN " + std::to_string(r) + "\r");
        const double full = Number(com2().Query("PM:MAX:P?"));
        ASSERT_FALSE(std::isnan(full)) << r;
        if (full >= 2 * 0.0005) range = r;
    }
    ASSERT_GE(range, 0);
    com2().Send("PM:RAN " + std::to_string(range) + "\r");
    EXPECT_EQ(com2().Query("PM:AUTO?;PM:RAN?"), "0," + std::to_string(range));

    EXPECT_NEAR(SettledPower(0.0005, 0.01), 0.0005, 0.0005 * 0.01);

    // Status of both channels: B has its head, the range chosen, watts, no over-range.
    std::istringstream pws(com2().Query("PM:PWS?"));
    std::string lmvA, statusA, lmvB, statusB;
    pws >> lmvA >> statusA >> lmvB >> statusB;
    const unsigned long b = std::strtoul(statusB.c_str(), nullptr, 16);
    EXPECT_EQ(b & 1u, 0u) << statusB;
    EXPECT_EQ((b >> 3) & 1u, 1u) << statusB;
    EXPECT_EQ((b >> 4) & 7u, static_cast<unsigned long>(range)) << statusB;
    EXPECT_EQ((b >> 7) & 15u, 2u) << statusB;
    EXPECT_NEAR(Number(lmvB), 0.0005, 0.0005 * 0.02);

    // Over range shows as the largest float, in watts and in dBm alike.
    for (const char* units : {"2", "6"})
    {
        com2().Send(std::string("PM:UNITS ") + units + ";PM:RAN 0\r");
        std::string reading;
        for (int i = 0; i < 100 && reading != "3.402823E+38"; ++i)
        {
            reading = com2().Query("PM:P?");
            if (reading != "3.402823E+38") ::poll(nullptr, 0, 50);
        }
        EXPECT_EQ(reading, "3.402823E+38") << "units " << units;
    }
    com2().Send("PM:UNITS 2;PM:RAN " + std::to_string(range) + "\r");

    // The wavelength is the host's claim: at 650 nm the instrument divides by 0.3
    // while the head gives 0.4 A/W, so it reads 4/3 of the light.
    EXPECT_EQ(com2().Query("PM:L 650;PM:L?"), "650");
    EXPECT_NEAR(SettledPower(0.0005 * 4 / 3, 0.01), 0.0005 * 4 / 3, 0.0005 * 4 / 3 * 0.01);

    // Channel A is untouched by all of this and reads its own light at its wavelength.
    EXPECT_EQ(com2().Query("PM:CHAN 1;PM:DETSN?"), "F1001");
    EXPECT_EQ(com2().Query("PM:L 633;PM:AUTO?"), "1");
    EXPECT_NEAR(SettledPower(0.001, 0.02), 0.001, 0.001 * 0.02);
    EXPECT_EQ(com2().Query("ERR?"), "0");

    // Display commands reach the screen. The switch is posted to the view: the query
    // follows once the frame has switched.
    com2().Send("DISP:SCR 102\r");
    std::string shown;
    for (int i = 0; i < 100 && shown != "102"; ++i)
    {
        shown = com2().Query("DISP:SCR?");
        if (shown != "102") ::poll(nullptr, 0, 50);
    }
    EXPECT_EQ(shown, "102");
    // The front panel's channel is not the port's command channel.
    EXPECT_EQ(com2().Query("DISP:CHAN 2;DISP:CHAN?;PM:CHAN?"), "2,1");
    EXPECT_EQ(com2().Query("DISP:BRIGHT 2;DISP:BRIGHT?"), "2");
    EXPECT_EQ(com2().Query("ERR?"), "0");
}
} // namespace
} // namespace e2e
