// The value editors: what each shows from the data map, what Enter stores and where, the
// limits, and the data-store fields without a sample time or with a partly filled store.
#include "PopupFixture.h"

#include "ui/controls/popups/ValueEditors.h"

#include <cmath>

using namespace popuptest;

namespace
{
// Drives the numeric editors through the data map: a refresh fills the field, a typed value is put
// in directly, and Enter starts and ends the edit. The first half covers the data-store rate,
// duration and sample count, which depend on sample time, store interval and size; the second
// covers multipliers, offset, reference and trigger delay. Fields mostly sit on channel 1, so that
// a write to channel 0 is noticed. Some editors store on the first Enter already, others after the
// second, and the key strings follow that.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new keystest::KeysEnvironment);

class EditorTest : public PopupTest
{
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        for (int ch = 0; ch < 2; ++ch)
        {
            // A common start for both channels: each reading is stored, units are at 0 (ms) and
            // the size is the default.
            DM()->SetStoreInterval(ch, 1);
            DM()->SetStoreRateUnits(ch, 0);
            DM()->SetStoreTimeUnits(ch, 0);
            DM()->SetStoreSize(ch, CDataStore::kDefaultSize);
        }
        // The rate cases compare the hint line, so a text from an earlier case must not remain.
        DM()->SetHintText(L"");
    }
};

// ---- Data-store rate

struct RateCase
{
    const char* name;
    float sampleTime;
    unsigned int units; // of the rate typed
    float typed;
    unsigned int interval; // stored
    const wchar_t* shown;
    bool rounded; // the hint line says so
};
const RateCase kRates[] = {
    {"WholeMultiple", 1.0f, 1, 2.5f, 2500, L"2.5", false},
    {"RoundedToTheSampleTime", 1000.0f, 1, 2.5f, 3, L"3.0", true},
    {"BelowOneSampleIsOne", 1000.0f, 0, 200.0f, 1, L"1000.0", true},
    {"CutToTheLargestDivider", 1.0f, 3, 99999.9f, 4294967295u, L"1193.0", false},
};
class RateTest : public EditorTest, public ::testing::WithParamInterface<RateCase>
{
};
} // namespace

TEST_P(RateTest, EnterStoresTheIntervalOfTheRate)
{
    const RateCase& c = GetParam();
    SetSampleTime(1, c.sampleTime);
    // A value no case expects, so a write to the wrong channel would be seen.
    DM()->SetStoreInterval(0, 7);
    CSetDSRate f;
    MakeOn(f, CRect(100, 100, 200, 118), 40, 1);
    f.SetValue(TRUE);
    // The unit must follow the refresh: with interval 1 the rate is 1 ms, too small for seconds,
    // and the refresh would set the unit back to ms.
    DM()->SetStoreRateUnits(1, c.units);
    f.SetFloatValue(c.typed);
    f.SetFocus();
    Keys("E"); // stores on the Enter that starts the edit too
    EXPECT_TRUE(f.IsEditing());
    Keys("E");
    EXPECT_EQ(DM()->GetStoreInterval(1), c.interval);
    EXPECT_EQ(DM()->GetStoreInterval(0), 7u);
    EXPECT_EQ(f.GetText(), c.shown);
    EXPECT_EQ(DM()->GetHintText() == L"Rate rounded per detector/measurement settings", c.rounded);
    // The mark for a running store has to be gone once Enter is done.
    EXPECT_FALSE(f.IsApplying());
}

TEST_F(EditorTest, RateLosingItsSampleTimeBeforeEnterStoresNothing)
{
    CSetDSRate f;
    MakeOn(f, CRect(100, 100, 200, 118), 40, 0);
    DM()->SetStoreInterval(0, 7);
    f.SetValue(TRUE);
    ASSERT_TRUE(f.IsEnabled());
    // The field is still enabled from the last refresh, so Enter itself has to look at the sample
    // time again.
    SetSampleTime(0, 0.0f); // no refresh in between
    f.SetFocus();
    Keys("EE");
    EXPECT_EQ(DM()->GetStoreInterval(0), 7u);
    f.SetValue(FALSE);
    // Without a sample time the field shows this text in place of a number.
    EXPECT_EQ(f.GetText(), L"Rep. Rate");
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTest, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, RateAndDurationShowTheirUnitScaledValue)
{
    struct Case
    {
        float sampleTime;
        unsigned int interval, size, rateUnits, timeUnits;
        const wchar_t* rate;
        unsigned int rateUnitsAfter;
        const wchar_t* time;
        unsigned int timeUnitsAfter;
    };
    // Rate is interval times sample time, duration is that times the size. In the last row the
    // rate is 200000 ms, so 200 s. The duration is 50000000 s or 833333 minutes, both still 100000
    // or more, so it ends at 13888.8887 hours, the nearest a float gets. In the middle row the
    // rate leaves seconds, but the duration of 0.5 s keeps them.
    const Case cases[] = {
        // 1 ms readings, 10000 of them: 10 s.
        {1.0f, 1, 10000, 0, 1, L"1.0", 0, L"10.0000", 1},
        // Too small for seconds: back down to ms.
        {1.0f, 50, 10, 1, 1, L"50.0", 0, L"0.5000", 1},
        // 100000 ms and more moves up a unit.
        {1000.0f, 200, 250000, 0, 0, L"200.0", 1, L"13888.8887", 3},
    };
    for (const Case& c : cases)
    {
        SetSampleTime(0, c.sampleTime);
        DM()->SetStoreInterval(0, c.interval);
        DM()->SetStoreSize(0, c.size);
        // Written anew for each row, because a refresh may change the units in the data map.
        DM()->SetStoreRateUnits(0, c.rateUnits);
        DM()->SetStoreTimeUnits(0, c.timeUnits);
        CSetDSRate rate;
        CSetDSTime time;
        MakeOn(rate, CRect(100, 100, 200, 118), 41, 0);
        MakeOn(time, CRect(100, 120, 200, 138), 42, 0);
        rate.SetValue(FALSE);
        time.SetValue(FALSE);
        EXPECT_EQ(rate.GetText(), c.rate);
        EXPECT_EQ(DM()->GetStoreRateUnits(0), c.rateUnitsAfter);
        EXPECT_EQ(time.GetText(), c.time);
        EXPECT_EQ(DM()->GetStoreTimeUnits(0), c.timeUnitsAfter);
    }
}

TEST_F(EditorTest, DataStoreFieldsRefuseEnterWithoutASampleTimeOrWithAPartlyFilledStore)
{
    struct Case
    {
        const char* name;
        float sampleTime;
        bool partly;
        // Null skips the text check; a partly filled store still has a sample time and a number to
        // show.
        const wchar_t* shown; // the rate and duration fields
    };
    const Case cases[] = {
        {"NoSampleTime", 0.0f, false, L"Rep. Rate"},
        {"PartlyFilled", 1.0f, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetSampleTime(0, c.sampleTime);
        DM()->SetStoreInterval(0, 5);
        DM()->SetStoreSize(0, 100);
        // Comes after interval and size: FillPartly puts back the interval it finds, so the 5 is
        // kept.
        if (c.partly) FillPartly(0);
        CSetDSRate rate;
        CSetDSTime time;
        CSetSamples samples;
        MakeOn(rate, CRect(100, 100, 200, 118), 41, 0);
        MakeOn(time, CRect(100, 120, 200, 138), 42, 0);
        MakeOn(samples, CRect(100, 140, 200, 158), 43, 0);
        for (CWnd* w :
             {static_cast<CWnd*>(&rate), static_cast<CWnd*>(&time), static_cast<CWnd*>(&samples)})
            dynamic_cast<PMControl*>(w)->SetValue(TRUE);
        if (c.shown)
        {
            EXPECT_EQ(rate.GetText(), c.shown);
            EXPECT_EQ(time.GetText(), c.shown);
            EXPECT_FALSE(rate.IsEnabled());
        }
        // Differs from the stored 5 and 100, so an Enter that got through would change them.
        rate.SetFloatValue(9.0f);
        time.SetFloatValue(9.0f);
        samples.SetIntValue(9);
        for (CWnd* w :
             {static_cast<CWnd*>(&rate), static_cast<CWnd*>(&time), static_cast<CWnd*>(&samples)})
        {
            w->SetFocus();
            Keys("EF");
        }
        EXPECT_FALSE(rate.IsEditing());
        EXPECT_FALSE(time.IsEditing());
        // The sample count needs no sample time, so only the partly filled store keeps it from
        // being edited.
        EXPECT_EQ(samples.IsEditing(), !c.partly);
        EXPECT_EQ(DM()->GetStoreInterval(0), 5u);
        // In the other case the sample editor did take Enter, so the size is checked only here.
        if (c.partly)
        {
            EXPECT_EQ(DM()->GetStoreSize(0), 100u);
            EmptyStore(0);
        }
    }
}

TEST_F(EditorTest, DurationStoresTheSizeOfTheFieldsChannelUpToTheLargestStore)
{
    struct Case
    {
        const char* name;
        unsigned int units;
        float typed;
        unsigned int size;
        const wchar_t* shown;
    };
    // The size is the duration divided by interval 2 times 1 ms: 10 s give 5000. Anything above
    // 250000 is cut, and 250000 readings last 500 s, which is 0.1389 hours. The hours row asks for
    // about 1.8e11 readings, more than 32 bits hold.
    const Case cases[] = {
        {"TenSeconds", 1, 10.0f, 5000, L"10.0000"},
        {"CutTo250000", 1, 99999.9f, 250000, L"500.0000"},
        // Far beyond an unsigned count: cut before the conversion.
        {"HoursCutBeforeConversion", 3, 99999.9f, 250000, L"0.1389"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetSampleTime(1, 1.0f);
        DM()->SetStoreInterval(1, 2);
        DM()->SetStoreTimeUnits(1, c.units);
        DM()->SetStoreRecording(1, TRUE);
        CSetDSTime f;
        MakeOn(f, CRect(100, 100, 200, 118), 44, 1);
        f.SetValue(TRUE);
        f.SetFloatValue(c.typed);
        f.SetFocus();
        Keys("EE");
        EXPECT_EQ(DM()->GetStoreSize(1), c.size);
        EXPECT_EQ(DM()->GetStoreSize(0), CDataStore::kDefaultSize);
        // Once a new size is stored, the channel must not be recording.
        EXPECT_FALSE(DM()->IsStoreRecording(1));
        EXPECT_EQ(f.GetText(), c.shown);
    }
}

TEST_F(EditorTest, SamplesStoresTheFieldsChannelUpToTheLargestStore)
{
    struct Case
    {
        int typed;
        unsigned int stored;
        const wchar_t* shown;
    };
    // Shown after the next refresh with as many digits as the size has.
    const Case cases[] = {{1234, 1234, L"1234"}, {300000, 250000, L"250000"}};
    for (const Case& c : cases)
    {
        CSetSamples f;
        MakeOn(f, CRect(100, 100, 200, 118), 45, 1);
        f.SetValue(TRUE);
        // Relies on the default size, which is why each pass puts it back at its end.
        EXPECT_EQ(f.GetText(), L"10000");
        f.SetIntValue(c.typed);
        f.SetFocus();
        Keys("EE");
        EXPECT_EQ(DM()->GetStoreSize(1), c.stored);
        EXPECT_EQ(DM()->GetStoreSize(0), CDataStore::kDefaultSize);
        // The digit count changes only with this refresh: 1234 then has four digits and no leading
        // zero.
        f.SetValue(FALSE);
        EXPECT_EQ(f.GetText(), c.shown);
        DM()->SetStoreSize(1, CDataStore::kDefaultSize);
    }
    // Without a sample time the size takes six digits.
    SetSampleTime(0, 0.0f);
    CSetSamples f;
    MakeOn(f, CRect(100, 100, 200, 118), 46, 0);
    f.SetValue(TRUE);
    EXPECT_EQ(f.GetText(), L"010000");
}

// ---- Multipliers, offset, reference, trigger delay

TEST_F(EditorTest, MultipliersShowAndStoreTheirOwnKey)
{
    // Two different values, so that fields with swapped keys would show each other's number.
    DM()->SetMultiplier1(1, 2.5f);
    DM()->SetMultiplier2(1, 0.5f);
    CSetMultiplier1Val m1;
    CSetMultiplier2Val m2;
    MakeOn(m1, CRect(100, 100, 200, 118), 47, 1);
    MakeOn(m2, CRect(100, 120, 200, 138), 48, 1);
    m1.SetValue(FALSE);
    m2.SetValue(FALSE);
    EXPECT_EQ(m1.GetText(), L"2.5000");
    EXPECT_EQ(m2.GetText(), L"0.5000");
    // Up on the first digit: 00002.5000 becomes 10002.5000.
    m1.SetFocus();
    Keys("EUE");
    EXPECT_FLOAT_EQ(DM()->GetMultiplier1(1), 10002.5f);
    EXPECT_FLOAT_EQ(DM()->GetMultiplier2(1), 0.5f);
    // Channel 0 must still have its neutral multiplier of 1.
    EXPECT_FLOAT_EQ(DM()->GetMultiplier1(0), 1.0f);
    // A refresh while the field is edited leaves the edit alone.
    m2.SetFocus();
    Keys("EU");
    DM()->SetMultiplier2(1, 7.0f);
    m2.SetValue(FALSE);
    EXPECT_EQ(m2.GetText(), L"10000.5000");
    Keys("X");
    // Esc gave up the edit, so the refresh now shows the 7.0 that was written meanwhile.
    m2.SetValue(FALSE);
    EXPECT_EQ(m2.GetText(), L"7.0000");
    DM()->SetMultiplier1(1, 1.0f);
    DM()->SetMultiplier2(1, 1.0f);
}

TEST_F(EditorTest, OffsetAndReferenceStoreTheScaledAndTheBaseValue)
{
    struct Case
    {
        const char* name;
        float scaledBefore;
        int prefix;
        enumUnitType units;
        float typed;
        const wchar_t* shownBefore;
        float scaled, base; // after
    };
    // The field shows the amount without its sign: -2.5 reads "2.5000", and a typed 3.0 is stored
    // as -3.0. The base value is the scaled one times the prefix: index 4 is milli, giving -0.003,
    // and index 6 is kilo, giving 2000.
    const Case offsets[] = {
        {"NegativeKeepsItsSign", -2.5f, 4, UNITS_WATTS, 3.0f, L"2.5000", -3.0f, -0.003f},
        {"PositiveKilo", 1.0f, 6, UNITS_WATTS, 2.0f, L"1.0000", 2.0f, 2000.0f},
    };
    for (const Case& c : offsets)
    {
        SCOPED_TRACE(c.name);
        DM()->SetOffset1Scaled(1, c.scaledBefore);
        DM()->SetOffset1Prefix(1, c.prefix);
        CSetOffset1Val f;
        MakeOn(f, CRect(100, 100, 200, 118), 49, 1);
        f.SetValue(FALSE);
        EXPECT_EQ(f.GetText(), c.shownBefore);
        f.SetFloatValue(c.typed);
        f.SetFocus();
        // Starts the edit; unlike the rate, the offset is not stored yet.
        Keys("E");
        EXPECT_FLOAT_EQ(DM()->GetOffset1Scaled(1), c.scaledBefore); // only a finished edit
        Keys("E");
        EXPECT_FLOAT_EQ(DM()->GetOffset1Scaled(1), c.scaled);
        EXPECT_FLOAT_EQ(DM()->GetOffset1(1), c.base);
        EXPECT_FLOAT_EQ(DM()->GetOffset1(0), 0.0f);
    }
    DM()->SetOffset1Scaled(1, 0.0f);
    DM()->SetOffset1(1, 0.0f);
    DM()->SetOffset1Prefix(1, 5);

    // 250 mW are stored as 250 scaled and 0.25 in the base unit. With dBm the prefix index 4 is
    // left out of the sum, so both values are 3.0.
    const Case refs[] = {
        {"MilliWatts", 0.0f, 4, UNITS_WATTS, 250.0f, L"0.0000", 250.0f, 0.25f},
        {"KiloWatts", 0.0f, 6, UNITS_WATTS, 2.0f, L"0.0000", 2.0f, 2000.0f},
        {"DecibelsTakeNoPrefix", 0.0f, 4, UNITS_DBM, 3.0f, L"0.0000", 3.0f, 3.0f},
    };
    for (const Case& c : refs)
    {
        SCOPED_TRACE(c.name);
        DM()->SetRefValueScaled(1, c.scaledBefore);
        DM()->SetRefUnitPrefixIndex(1, c.prefix);
        DM()->SetUnits(1, c.units);
        CSetRefVal f;
        MakeOn(f, CRect(100, 100, 200, 118), 50, 1);
        f.SetValue(FALSE);
        EXPECT_EQ(f.GetText(), c.shownBefore);
        f.SetFloatValue(c.typed);
        f.SetFocus();
        Keys("EE");
        EXPECT_FLOAT_EQ(DM()->GetRefValueScaled(1), c.scaled);
        EXPECT_FLOAT_EQ(DM()->GetRefValue(1), c.base);
    }
    DM()->SetRefValueScaled(1, 0.0f);
    DM()->SetRefValue(1, 0.0f);
    DM()->SetRefUnitPrefixIndex(1, 5);
    DM()->SetUnits(1, UNITS_WATTS);
}

TEST_F(EditorTest, TriggerDelayIsSentForTheFieldsChannelOnEveryEnter)
{
    DM()->SetTriggerHoldoff(0, 0.0f);
    DM()->SetTriggerHoldoff(1, 1.25f);
    CSetTrigDelay f;
    MakeOn(f, CRect(100, 100, 200, 118), 51, 1);
    f.SetValue(FALSE);
    EXPECT_EQ(f.GetText(), L"1.2500");
    f.SetFloatValue(12.5f);
    f.SetFocus();
    // The Enter that starts the edit sends the delay already.
    Keys("E");
    EXPECT_FLOAT_EQ(DM()->GetTriggerHoldoff(1), 12.5f);
    // The edit goes on from there: Up raises the thousands digit, and the second Enter sends the
    // new value.
    Keys("UE"); // 0012.5000 -> 1012.5000
    EXPECT_FLOAT_EQ(DM()->GetTriggerHoldoff(1), 1012.5f);
    EXPECT_FLOAT_EQ(DM()->GetTriggerHoldoff(0), 0.0f);
    DM()->SetTriggerHoldoff(1, 0.0f);
}
