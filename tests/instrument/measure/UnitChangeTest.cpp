// A change of units, from a host or the front panel, starts the digital filter afresh:
// from the first interrupt after it every reading is in the new unit.
#include "tests/instrument/measure/Rig.h"

#include "remote/CommandExecutive.h"
#include "ui/controls/menus/PMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using measure_rig::ChannelSetup;
using measure_rig::Rig;

namespace
{
constexpr double kWatts = 1e-4; // -10 dBm: far from its own reading in W
const double kDbm = 10.0 * std::log10(kWatts) + 30.0;

struct UnitChange
{
    const char* path;
    std::function<void(int units)> submit;
};
void PrintTo(const UnitChange& c, std::ostream* os) { *os << c.path; }

class UnitChangeTest : public ::testing::TestWithParam<UnitChange>
{
protected:
    static void SetUpTestSuite()
    {
        CCommandExecutive::SetPortFactory([](int) -> CPortSink* { return nullptr; });
        CCommandExecutive::GetInstance();
    }

    // Every one of the next interrupts gives a reading within the tolerance of the light in
    // that unit; the first one that does not is reported.
    static void ExpectEveryReadingIn(Rig& rig, int units, unsigned interrupts)
    {
        const double expected = units == 6 ? kDbm : kWatts;
        const double tolerance = units == 6 ? 0.02 : kWatts * 5e-3;
        for (unsigned i = 0; i < interrupts; ++i)
        {
            ASSERT_TRUE(rig.Fire(1));
            ASSERT_NEAR(rig.dm->GetLMV(0), expected, tolerance)
                << "units " << units << ", interrupt " << i + 1 << " after the change";
        }
    }
};

TEST_P(UnitChangeTest, EveryReadingAfterTheChangeIsInTheNewUnit)
{
    ChannelSetup s;
    s.range = 5;
    s.power = kWatts;
    s.filter = 10000; // the heads' default window: 1 s of readings in W
    Rig rig;
    rig.Setup(0, s);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(1200)); // the window full of watts
    ASSERT_NEAR(rig.dm->GetLMV(0), kWatts, kWatts * 5e-3);

    GetParam().submit(6);
    ASSERT_EQ(rig.dm->GetUnits(0), UNITS_DBM);
    ExpectEveryReadingIn(rig, 6, 50);

    GetParam().submit(2);
    ASSERT_EQ(rig.dm->GetUnits(0), UNITS_WATTS);
    ExpectEveryReadingIn(rig, 2, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnitChangeTest,
    ::testing::Values(
        UnitChange{"Host",
                   [](int u) {
                       CCommandExecutive::GetInstance()->Submit(
                           CString::Formatted(L"PM:CHAN 1;PM:UNITS %d", u), COMM_PORT_COM2);
                   }},
        // The units menu's Enter: its two lines on the front panel's source.
        UnitChange{"FrontPanel",
                   [](int u) { SubmitChannelCommand(0, CString::Formatted(L"PM:UNITS %d", u)); }}),
    [](const auto& info) { return std::string(info.param.path); });
} // namespace
