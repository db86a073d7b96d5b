// Statistics of the store, the STATS number and the math result: values in, text and
// prefix keys out.
#include "ReadoutFixture.h"

#include "ui/controls/text/ReadingDisplays.h"

using namespace readouttest;

// Adds nothing to the base fixture; it gives these tests their own suite name. Each test starts a
// view with the records it needs, writes channel values, store samples or math settings, refreshes
// the controls and compares their texts and the prefix keys they publish. Most tests go through
// the common numeric base class, so they need no concrete display type.
class ReadingDisplaysTest : public ReadoutTest
{
};

// One store feeds five displays. Each row refills the store and then checks all five, so the
// statistics are compared on the same samples.
TEST_F(ReadingDisplaysTest, StoreStatisticsByRangeModeAndUnit)
{
    ASSERT_NE(StartView(Rec(1, "POWERMAXDISPLAY", 0, 30, 100, 30) +
                        Rec(2, "POWERMINDISPLAY", 0, 60, 100, 30) +
                        Rec(3, "POWERRGEDISPLAY", 0, 90, 100, 30) +
                        Rec(4, "POWERMEANDISPLAY", 0, 120, 100, 30) +
                        Rec(5, "POWERSTDEVDISPLAY", 0, 150, 100, 30)),
              nullptr);
    struct Case
    {
        const char* what;
        // 0 is manual, where the full scale sets the prefix for all five values; 1 is auto, where
        // each value gets its own.
        int rangeMode;
        int units;
        float fullScale;
        // The list does not own its samples. They live as long as the local cases array, so a list
        // must not be kept beyond this test.
        std::initializer_list<float> samples;
        const wchar_t* texts[5]; // max, min, range, mean, deviation
        int prefixes[5];
    };
    // The deviation divides by the count less one: 1, 1.5 and 2 m give the square root of 0.5 / 2,
    // which is 0.5 m. Manual mode prints this as 0.5000 in m, auto mode as 500.00 in u. For -10
    // and -20 dBm it is the square root of 50, or 7.0711. Without a full scale, manual mode shows
    // the overflow pattern and no prefix.
    const Case cases[] = {
        {"manual: by the 2 mW full scale",
         0,
         UNITS_WATTS,
         0.002f,
         {0.001f, 0.0015f, 0.002f},
         {L"2.0000", L"1.0000", L"1.0000", L"1.5000", L"0.5000"},
         {4, 4, 4, 4, 4}},
        {"auto: by each value",
         1,
         UNITS_WATTS,
         0.002f,
         {0.001f, 0.0015f, 0.002f},
         {L"2.0000", L"1.0000", L"1.0000", L"1.5000", L"500.00"},
         {4, 4, 4, 4, 3}},
        {"dBm unscaled",
         1,
         UNITS_DBM,
         0.002f,
         {-10.0f, -20.0f},
         {L"-10.000", L"-20.000", L"10.000", L"-15.000", L"7.0711"},
         {5, 5, 5, 5, 5}},
        {"no full scale",
         0,
         UNITS_WATTS,
         0.0f,
         {0.001f, 0.003f},
         {nullptr, nullptr, nullptr, nullptr, nullptr},
         {5, 5, 5, 5, 5}},
    };
    // Same order as the texts, the prefixes and the control ids 1 to 5; the loop uses one index
    // for all of them.
    const wchar_t* keys[] = {L"PMAXUNITPREFIX", L"PMINUNITPREFIX", L"PRGEUNITPREFIX",
                             L"PMEANUNITPREFIX", L"PSTDEVUNITPREFIX"};
    CDataManager* dm = CDataManager::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dm->SetRangeMode(0, static_cast<enumRangeMode>(c.rangeMode));
        dm->SetUnits(0, static_cast<enumUnitType>(c.units));
        dm->SetRangeFullScale(0, 1, c.fullScale);
        FillStore(0, c.samples);
        for (int i = 0; i < 5; ++i)
        {
            auto* d = Get<CNumericDisplay>(i + 1);
            ASSERT_NE(d, nullptr);
            d->SetValue(TRUE);
            d->SetValue(FALSE);
            EXPECT_EQ(d->GetText(), c.texts[i] ? CString(c.texts[i]) : Minus(6)) << i;
            EXPECT_EQ(PrefixKey(0, keys[i]), c.prefixes[i]) << i;
        }
    }
}

// The first value puts a known text on the display; the second fill must then leave that text
// alone instead of showing an overflow pattern.
TEST_F(ReadingDisplaysTest, EmptyStoreKeepsTheLastStatistic)
{
    ASSERT_NE(StartView(Rec(1, "POWERMAXDISPLAY", 0, 30, 100, 30)), nullptr);
    auto* max = Get<CNumericDisplay>(1);
    FillStore(0, {0.0012f});
    max->SetValue(FALSE);
    EXPECT_EQ(max->GetText(), L"1.2000");
    // A max of -FLT_MAX marks a store without one.
    FillStore(0, {-FLT_MAX, -FLT_MAX});
    max->SetValue(FALSE);
    EXPECT_EQ(max->GetText(), L"1.2000");
}

TEST_F(ReadingDisplaysTest, StatsNumberScalesUnlessTheUnitCodeIsZero)
{
    ASSERT_NE(StartView(Rec(1, "STATSNUMBER", 0, 30, 100, 30)), nullptr);
    auto* n = Get<CNumericDisplay>(1);
    // The element is looked up once and written directly for each row, so no statistics have to be
    // computed to get a value.
    auto* stats = CDataManager::GetInstance()->LookupAs<float>(2, L"STATS");
    struct Case
    {
        int units;
        float stats;
        const wchar_t* text;
        int prefix;
    };
    // Watts and dBm both scale 0.00042 to 420.00 in u, so dBm is not exempt here as it is for the
    // store statistics. The amps row stays unscaled and rounds to 0.0004. FLT_MAX gets the largest
    // prefix, 9, and still does not fit.
    const Case cases[] = {
        {UNITS_WATTS, 0.00042f, L"420.00", 3}, {UNITS_DBM, 0.00042f, L"420.00", 3},
        {UNITS_AMPS, 0.00042f, L"0.0004", 5},  {UNITS_WATTS, 0.0f, L"0.0000", 5},
        {UNITS_WATTS, FLT_MAX, nullptr, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stats);
        // The unit that decides about scaling is taken from channel 0, although the number and its
        // prefix key are in map 2.
        CDataManager::GetInstance()->SetUnits(0, static_cast<enumUnitType>(c.units));
        stats->SetValue(c.stats);
        n->SetValue(TRUE);
        n->SetValue(FALSE);
        EXPECT_EQ(n->GetText(), c.text ? CString(c.text) : Minus(6));
        EXPECT_EQ(PrefixKey(2, L"STATPREFIX"), c.prefix);
    }
}

// Every row sets both sources, the operator and the operands, then checks the text, the prefix and
// the published unit together.
TEST_F(ReadingDisplaysTest, MathOverReadingsAndReferences)
{
    ASSERT_NE(StartView(Rec(1, "MATHNUMBER", 0, 30, 100, 30, "") +
                        Rec(253, "LABEL", 100, 30, 50, 30, "")),
              nullptr);
    auto* m = Get<CNumericDisplay>(1);
    CWnd* companion = m_frame->GetCurrentView()->GetDlgItem(253);
    CDataManager* dm = CDataManager::GetInstance();
    auto* ref0 = dm->LookupAs<float>(0, L"REFVALUE");
    struct Case
    {
        const char* what;
        // Source 0 is reading A, 1 is reading B and 2 is A's reference. Operators 0 to 4 are sum,
        // difference, percent, dB and ratio.
        int src1, op, src2;
        float lmvA, lmvB, refA;
        int refUnitsA;
        const wchar_t* text;
        int prefix;
        // -1 is expected where the result has no unit: a plain ratio, or sources whose units
        // differ.
        int unit;
    };
    // Percent gives 0.001 / 0.004 * 100 = 25, and dB gives 10 * log10(1 / 0.1) = 10. A - B is
    // -0.0005 and prints as -500.00 in u. In the last row, source 7 acts as A and operator 9 as a
    // sum, so A + A gives 2 m.
    const Case cases[] = {
        {"A + B", 0, 0, 1, 0.001f, 0.0005f, 0.0f, 2, L"1.5000", 4, UNITS_WATTS},
        {"A - B", 0, 1, 1, 0.001f, 0.0015f, 0.0f, 2, L"-500.00", 3, UNITS_WATTS},
        {"A / B %", 0, 2, 1, 0.001f, 0.004f, 0.0f, 2, L"25.000", 5, UNITS_PERCENT},
        {"A over Ra in dB", 0, 3, 2, 1.0f, 0.0f, 0.1f, 2, L"10.000", 5, UNITS_DB},
        {"A / B", 0, 4, 1, 0.003f, 0.0015f, 0.0f, 2, L"2.0000", 5, -1},
        {"divide by zero", 0, 4, 1, 0.003f, 0.0f, 0.0f, 2, nullptr, 5, -1},
        {"log of a negative ratio", 0, 3, 1, 0.003f, -0.001f, 0.0f, 2, nullptr, 5, UNITS_DB},
        // No result: scaled as a value of the first source's unit, to T.
        {"different units", 0, 0, 2, 0.001f, 0.0f, 0.001f, 3, nullptr, 9, -1},
        {"unknown codes count as A +", 7, 9, 0, 0.001f, 0.0f, 0.0f, 2, L"2.0000", 4, UNITS_WATTS},
    };
    dm->SetMathDisp(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The casts let the last row pass codes that the operations above do not use.
        dm->SetMathSrc1(static_cast<enumMathSource>(c.src1));
        dm->SetMathOperator(static_cast<enumMathOperator>(c.op));
        dm->SetMathSrc2(static_cast<enumMathSource>(c.src2));
        SetReading(0, c.lmvA);
        SetReading(1, c.lmvB);
        ref0->SetValue(c.refA);
        dm->SetRefUnits(0, static_cast<enumUnitType>(c.refUnitsA));
        m->SetValue(TRUE);
        EXPECT_EQ(m->GetText(), c.text ? CString(c.text) : Minus(6));
        EXPECT_EQ(PrefixKey(2, L"MATHPREFIX"), c.prefix);
        EXPECT_EQ(static_cast<int>(dm->LookupAs<enumUnitType>(2, L"MATHUNITS")->GetValue()),
                  c.unit);
        EXPECT_TRUE(m->IsWindowVisible());
        EXPECT_TRUE(companion->IsWindowVisible());
    }
    // MATHDISP 0 hides the number and its companion.
    dm->SetMathDisp(0);
    // An unforced refresh is enough to hide both windows, and the one after it to show them again.
    // The companion pointer stays usable because hiding does not destroy a window.
    m->SetValue(FALSE);
    EXPECT_FALSE(m->IsWindowVisible());
    EXPECT_FALSE(companion->IsWindowVisible());
    dm->SetMathDisp(1);
    m->SetValue(FALSE);
    EXPECT_TRUE(companion->IsWindowVisible());
}
