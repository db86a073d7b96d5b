// A change of units, from a host or the front panel, starts the channel's filters
// afresh: from the first interrupt after it every reading is in the new unit.
#include "tests/instrument/measure/Rig.h"

#include "remote/CommandExecutive.h"
#include "ui/controls/menus/PMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using measure_rig::ChannelSetup;
using measure_rig::Rig;

namespace
{
struct UnitChange
{
    const char* name;
    bool frontPanel;
    ChannelSetup head;
    unsigned settle; // interrupts until the reading in W has settled
};
void PrintTo(const UnitChange& c, std::ostream* os)
{
    *os << c.name;
}

// -10 dBm on the photodiode with the heads' default window of 10000 readings (1 s in W,
// 10 s in dBm); 27 dBm on the thermopile, whose own smoothing runs without a window.
const ChannelSetup kPhotodiode = measure_rig::Cw(1, 0, 5, 1e-4, 2, 10000);
const ChannelSetup kThermopile = measure_rig::Cw(2, 1, 0, 0.5, 2, 0);

class UnitChangeTest : public ::testing::TestWithParam<UnitChange>
{
protected:
    static void SetUpTestSuite()
    {
        CCommandExecutive::SetPortFactory([](int) -> CPortSink* { return nullptr; });
        CCommandExecutive::GetInstance();
    }

    // As a host sends it, or as the units menu's Enter does on the front panel's source.
    void Submit(int units) const
    {
        const CString command = CString::Formatted(L"PM:UNITS %d", units);
        if (GetParam().frontPanel)
            SubmitChannelCommand(0, command);
        else
            CCommandExecutive::GetInstance()->Submit(L"PM:CHAN 1;" + command, COMM_PORT_COM2);
    }

    // The reading in W: the light, less the thermopile's fixed 8 uV correction.
    double Watts(const Rig& rig) const
    {
        const ChannelSetup& h = GetParam().head;
        return h.power - (h.family == 2 ? 8e-6 / rig.responsivity[0] : 0.0);
    }

    // Every one of the next interrupts gives the light in that unit; the first that does
    // not is reported.
    void ExpectEveryReadingIn(Rig& rig, int units, unsigned interrupts) const
    {
        const double watts = Watts(rig);
        const double expected = units == 6 ? 10.0 * std::log10(watts) + 30.0 : watts;
        const double tolerance = units == 6 ? 0.02 : watts * 5e-3;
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
    Rig rig;
    rig.Setup(0, GetParam().head);
    // The thermopile auto-ranges, as on the default board: its readings are never over.
    if (GetParam().head.family == 2) rig.dm->SetRangeMode(0, RANGEMODE_AUTO);
    rig.Start(1);
    ASSERT_TRUE(rig.Fire(GetParam().settle));
    ASSERT_NEAR(rig.dm->GetLMV(0), Watts(rig), Watts(rig) * 5e-3);

    Submit(6);
    ASSERT_EQ(rig.dm->GetUnits(0), UNITS_DBM);
    ExpectEveryReadingIn(rig, 6, 100);

    Submit(2);
    ASSERT_EQ(rig.dm->GetUnits(0), UNITS_WATTS);
    ExpectEveryReadingIn(rig, 2, 100);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnitChangeTest,
                         ::testing::Values(UnitChange{"PhotodiodeFromAHost", false, kPhotodiode, 1200},
                                           UnitChange{"PhotodiodeFromTheFrontPanel", true, kPhotodiode, 1200},
                                           UnitChange{"ThermopileFromAHost", false, kThermopile, 9000},
                                           UnitChange{"ThermopileFromTheFrontPanel", true, kThermopile, 9000}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
