// The offset sign, the offset and reference prefixes and the data store's unit menus: the
// stored values they leave, and the limits a change of time unit stays within.
#include "SettingMenuFixture.h"

#include "datamap/DataStore.h"
#include "ui/controls/menus/ValueUnitMenus.h"

#include <climits>

using namespace menutest;

namespace
{
using Texts = std::vector<std::string>;

class ValueMenuTest : public SettingMenuTest
{
protected:
    void SetUp() override
    {
        SettingMenuTest::SetUp();
        m_view = StartWith("");
        ASSERT_NE(m_view, nullptr);
    }
    template <class M> void Choose(M& m, int index)
    {
        ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 110, 30), m_view, 60));
        m.SetCurSel(index);
        m.Apply(MENU_OTHER); // only an accept applies
        m.Apply(MENU_ACCEPT);
    }
    CPMView* m_view = nullptr;
};
} // namespace

TEST_F(ValueMenuTest, OffsetSignNegatesTheShownValueAndItsBaseUnitValue)
{
    struct Case
    {
        float scaled;
        int prefix;
        int choice;
        float scaledAfter;
        float baseAfter;
    };
    const Case cases[] = {
        {0.5f, 4, 1, -0.5f, -0.0005f}, // mW
        {-2.0f, 6, 0, 2.0f, 2000.0f},  // kW
        {0.5f, 4, 0, 0.5f, 9.0f},      // the sign already: nothing stored
        {0.5f, 4, -1, 0.5f, 9.0f},     // no choice
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scaled);
        DM()->SetUnits(0, UNITS_WATTS);
        DM()->SetOffset1Scaled(0, c.scaled);
        DM()->SetOffset1Prefix(0, c.prefix);
        DM()->SetOffset1(0, 9.0f);
        COffset1SignMenu m;
        Choose(m, c.choice);
        EXPECT_EQ(ItemTexts(m), (Texts{"+", "-"}));
        EXPECT_FLOAT_EQ(DM()->GetOffset1Scaled(0), c.scaledAfter);
        EXPECT_FLOAT_EQ(DM()->GetOffset1(0), c.baseAfter);
    }
    DM()->SetOffset1(0, 0.0f);
    DM()->SetOffset1Scaled(0, 0.0f);
    DM()->SetOffset1Prefix(0, 5);
}

TEST_F(ValueMenuTest, PrefixMenusListTheUnitsPrefixesAndRescaleTheValue)
{
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetUnits(1, UNITS_DBM);
    {
        DM()->SetOffset1Prefix(0, 4);
        DM()->SetOffset1Scaled(0, 3.0f);
        COffset1UnitsMenu m;
        ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 110, 30), m_view, 60));
        EXPECT_EQ(ItemTexts(m), (Texts{"pW", "nW", "\u00B5W", "mW", " W", "kW", "MW", "GW"}));
        EXPECT_EQ(m.GetCurSel(), 3);
        m.SetCurSel(2); // µW
        m.Apply(MENU_ACCEPT);
        EXPECT_EQ(DM()->GetOffset1Prefix(0), 3);
        EXPECT_FLOAT_EQ(DM()->GetOffset1(0), 3.0e-6f);
    }
    {
        // dBm takes no prefix: one label, and accepting it leaves the value as it is.
        DM()->SetCurrentChannel(1);
        DM()->SetOffset1Prefix(1, 3);
        DM()->SetOffset1(1, -7.0f);
        COffset1UnitsMenu m;
        ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 110, 30), m_view, 60));
        EXPECT_EQ(ItemTexts(m), (Texts{" dBm"}));
        m.Apply(MENU_ACCEPT);
        EXPECT_EQ(DM()->GetOffset1Prefix(1), 5);
        EXPECT_FLOAT_EQ(DM()->GetOffset1(1), -7.0f);
        DM()->SetCurrentChannel(0);
    }
    {
        // Reference of channel B by the channel parameter, whatever the current channel.
        DM()->SetUnits(1, UNITS_WATTS);
        DM()->SetRefUnitPrefixIndex(1, 5);
        DM()->SetRefValueScaled(1, 2.0f);
        CRefValUnitsMenu m;
        m.m_channelParam = 1;
        ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 110, 30), m_view, 60));
        EXPECT_EQ(m.GetCurSel(), 4);
        m.SetCurSel(6); // MW
        m.Apply(MENU_ACCEPT);
        EXPECT_EQ(DM()->GetRefUnitPrefixIndex(1), 7);
        EXPECT_EQ(DM()->GetRefUnits(1), UNITS_WATTS);
        EXPECT_FLOAT_EQ(DM()->GetRefValue(1), 2.0e6f);
    }
    EXPECT_TRUE(TakeLines().empty());
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetUnits(1, UNITS_WATTS);
    DM()->SetOffset1Prefix(0, 5);
    DM()->SetOffset1Prefix(1, 5);
    DM()->SetOffset1(0, 0.0f);
    DM()->SetOffset1(1, 0.0f);
}

TEST_F(ValueMenuTest, RateUnitsKeepTheNumberAndStayWithinTheIntervalLimits)
{
    struct Case
    {
        unsigned int interval;
        unsigned int units;
        int choice;
        unsigned int intervalAfter;
        unsigned int unitsAfter;
    };
    const Case cases[] = {
        {2, 1, 2, 120, 2},           // 2 s shown as 2 min: 60 times the interval
        {2, 1, 0, 1, 0},             // 2 s to ms: below one reading is one
        {2500, 1, 0, 2, 0},          // truncated
        {INT_MAX, 0, 3, INT_MAX, 3}, // far beyond the largest interval: the largest
        {4000000, 0, 3, INT_MAX, 3}, // beyond 32 bits in double: clamped, not wrapped
        {5, 2, -1, 5, 2},            // no choice: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        DM()->SetStoreInterval(0, c.interval);
        DM()->SetStoreRateUnits(0, c.units);
        CRateUnitsMenu m;
        Choose(m, c.choice);
        EXPECT_EQ(ItemTexts(m), (Texts{"ms", "sec", "min", "hr"}));
        EXPECT_EQ(DM()->GetStoreInterval(0), c.intervalAfter);
        EXPECT_EQ(DM()->GetStoreRateUnits(0), c.unitsAfter);
    }
    DM()->SetStoreInterval(0, 1);
    DM()->SetStoreRateUnits(0, 0);
}

TEST_F(ValueMenuTest, TimeUnitsKeepTheTimeAndStayWithinTheStoresSize)
{
    DM()->SetDetectorType(0, 2); // one sample a second
    ASSERT_GT(DM()->GetSampleTime(0), 0.0f);
    struct Case
    {
        unsigned int size;
        unsigned int units;
        int choice;
        unsigned int sizeAfter;
        unsigned int unitsAfter;
    };
    const Case cases[] = {
        {100, 1, 2, 6000, 2}, // 100 s read as 100 min
        {3000, 2, 1, 50, 1},  // 3000 min read as 3000 s
        {10, 3, 0, 1, 0},     // below one sample: one, not the default
        {CDataStore::kMaxSamples, 1, 3, CDataStore::kMaxSamples, 3}, // beyond the store
        {200, 1, -1, 200, 1},                                        // no choice
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        DM()->SetStoreSize(0, c.size);
        DM()->SetStoreInterval(0, 1);
        DM()->SetStoreTimeUnits(0, c.units);
        CTimeUnitsMenu m;
        Choose(m, c.choice);
        EXPECT_EQ(m.GetCurSel(), c.choice);
        EXPECT_EQ(DM()->GetStoreSize(0), c.sizeAfter);
        EXPECT_EQ(DM()->GetStoreTimeUnits(0), c.unitsAfter);
    }
    // No sample time: only the unit changes.
    DM()->SetDetectorType(0, 3);
    ASSERT_EQ(DM()->GetSampleTime(0), 0.0f);
    DM()->SetStoreSize(0, 500);
    CTimeUnitsMenu m;
    Choose(m, 2);
    EXPECT_EQ(DM()->GetStoreSize(0), 500u);
    EXPECT_EQ(DM()->GetStoreTimeUnits(0), 2u);
    DM()->SetDetectorType(0, 0);
    DM()->SetStoreSize(0, 10000);
    DM()->SetStoreTimeUnits(0, 0);
}
