// The reading sink: over-range test, raw readings, filter and what reaches the store.
#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <thread>

namespace
{
class SetLmvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Range 2 of channel A: full scale 10, limit 9.8; CW continuous, head type 1.
        dm->SetRangeFullScale(0, 2, 10.0f);
        dm->SetRange(0, 2);
        dm->SetMode(0, MODE_CW_CONTINUOUS);
        dm->SetDetectorType(0, 1);
        dm->SetDetectorData(0, &head);
        store()->Clear();
        store()->SetRecording(1);
        ASSERT_EQ(store()->IsRecording(), 1);
    }
    CDataStore* store() { return dm->GetDataStore(0); }

    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
    CDetectorData head{0, 0, FALSE};
};

struct OverRangeCase
{
    const char* name;
    enumModes mode;
    int detectorType;
    enumRangeMode rangeMode;
    float lmp;
    float multiplier1;
    float zeroOffset;
    int raw;
    unsigned short range;
    float value;
    float lmv;   // expected LMV
    bool stored; // the store took the reading
};

// clang-format off
const OverRangeCase kCases[] = {
    // name                 mode                   type range mode       LMP  mult zero raw rng value  LMV      stored
    {"below the limit",     MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   0,  2, 9.79f, 9.79f,   true},
    {"at the limit",        MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   0,  2, 9.8f,  FLT_MAX, false},
    {"scaling active",      MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   2,   0,   0,  2, 9.8f,  9.8f,    true},
    {"zero offset added",   MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0.5f, 0, 2, 9.3f,  FLT_MAX, false},
    {"zero offset below",   MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0.5f, 0, 2, 9.2f,  9.2f,    true},
    {"pulse: LMP over",     MODE_PULSE_CONTINUOUS, 1, RANGEMODE_AUTO,   9.9f, 1,  0,   0,  2, 1.0f,  FLT_MAX, false},
    {"pulse: LMP under",    MODE_PULSE_CONTINUOUS, 1, RANGEMODE_AUTO,   1.0f, 1,  0,   0,  2, 100.f, 100.f,   true},
    {"integrate: LMP at",   MODE_CW_INTEGRATE,     1, RANGEMODE_AUTO,   9.8f, 1,  0,   0,  2, 1.0f,  FLT_MAX, false},
    {"single pulse: under", MODE_PULSE_SINGLE,     1, RANGEMODE_AUTO,   9.79f, 1, 0,   0,  2, 50.f,  50.f,    true},
    {"pulse ignores scaling", MODE_PULSE_SINGLE,   1, RANGEMODE_AUTO,   9.9f, 2,  0,   0,  2, 1.0f,  FLT_MAX, false},
    {"type 2 automatic",    MODE_CW_CONTINUOUS,    2, RANGEMODE_AUTO,   9.9f, 1,  0,   0,  2, 100.f, 100.f,   true},
    {"type 2 manual",       MODE_CW_CONTINUOUS,    2, RANGEMODE_MANUAL, 0,   1,   0,   0,  2, 100.f, FLT_MAX, false},
    {"raw shown, not kept", MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   1,  2, 5.0f,  5.0f,    false},
    {"raw over range",      MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   1,  2, 9.9f,  FLT_MAX, false},
    {"range 8: no limit",   MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   0,  8, 100.f, 100.f,   true},
    {"range 8 pulse",       MODE_PULSE_CONTINUOUS, 1, RANGEMODE_AUTO,   0,   1,   0,   0,  8, 1.0f,  FLT_MAX, false},
    {"full scale unset",    MODE_CW_CONTINUOUS,    1, RANGEMODE_AUTO,   0,   1,   0,   0,  3, 1e30f, 1e30f,   true},
};
// clang-format on

TEST_F(SetLmvTest, OverRangeMatrix)
{
    for (const OverRangeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        dm->SetMode(0, c.mode);
        dm->SetDetectorType(0, c.detectorType);
        dm->SetRangeMode(0, c.rangeMode);
        dm->SetLMP(0, c.lmp);
        dm->SetMultiplier1(0, c.multiplier1);
        dm->SetZeroOffset(0, c.zeroOffset);
        dm->SetRawMode(0, c.raw);
        dm->SetRange(0, c.range);
        dm->SetLMV(0, 1.5f); // a known value first (no over range anywhere above)
        store()->Clear();
        dm->SetLMV(0, c.value);
        EXPECT_EQ(dm->GetLMV(0), c.lmv);
        EXPECT_EQ(store()->GetCount(), c.stored ? 1u : 0u);
        if (c.stored)
        {
            EXPECT_EQ(store()->GetAt(0), c.value);
        }
    }
}

// A level in dBm is over range when the power it stands for reaches 0.98 of the
// range's full power, whether the full scale in dBm is negative or positive.
TEST_F(SetLmvTest, DbmLevelsAreTestedAsPower)
{
    dm->SetUnits(0, UNITS_DBM);
    struct Case
    {
        float fullScale, value;
        bool over;
    } cases[] = {
        {-20.69f, -20.69f, true},  // at full scale
        {-20.69f, -20.77f, true},  // 0.982 of the full power
        {-20.69f, -20.91f, false}, // 0.95
        {10.0f, 9.95f, true},
        {10.0f, 5.0f, false},
        {0.0f, 50.0f, false}, // no full scale for the range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        dm->SetRangeFullScale(0, 2, c.fullScale);
        dm->SetLMV(0, c.value);
        if (c.over)
            EXPECT_EQ(dm->GetLMV(0), FLT_MAX);
        else
            EXPECT_EQ(dm->GetLMV(0), c.value);
    }
}

TEST_F(SetLmvTest, HeldReadingsChangeNothing)
{
    dm->SetLMV(0, 2.0f);
    dm->SetRun(0);
    store()->Clear();
    dm->SetLMV(0, 5.0f);
    dm->SetLDMV(0, 5.0f);
    EXPECT_EQ(dm->GetLMV(0), 2.0f);
    EXPECT_EQ(dm->GetLDMV(0), 0.0f);
    EXPECT_EQ(store()->GetCount(), 0u);
    dm->SetRun(1);
    dm->SetLDMV(0, 5.0f);
    EXPECT_EQ(dm->GetLDMV(0), 5.0f);
}

TEST_F(SetLmvTest, OtherChannelsAreIgnored)
{
    dm->SetLMV(2, 3.0f);
    dm->SetLMV(-1, 3.0f);
    EXPECT_EQ(dm->GetLMV(0), 0.0f);
    EXPECT_EQ(dm->GetLMV(1), 0.0f);
}

// An over-range reading is offered to the store as FLT_MAX: it counts for the store
// interval without being kept.
TEST_F(SetLmvTest, OverRangeReadingsCountForTheStoreInterval)
{
    store()->SetStoreInterval(2);
    store()->Clear();
    dm->SetLMV(0, 9.9f); // over range: counter 1
    dm->SetLMV(0, 1.0f); // counter 2: kept
    dm->SetLMV(0, 2.0f); // counter 3: thinned out
    ASSERT_EQ(store()->GetCount(), 1u);
    EXPECT_EQ(store()->GetAt(0), 1.0f);
}

TEST_F(SetLmvTest, ReadingsGoThroughTheChannelFilter)
{
    dm->SetDigitalFilter(0, 2);
    dm->SetLMV(0, 1.0f);
    dm->SetLMV(0, 3.0f);
    EXPECT_EQ(dm->GetLMV(0), 2.0f);
    EXPECT_EQ(store()->GetAt(1), 2.0f);
    // A range change starts the average afresh.
    dm->SetRange(0, 2);
    dm->SetLMV(0, 7.0f);
    EXPECT_EQ(dm->GetLMV(0), 7.0f);
    // So does a new zero offset.
    dm->SetLMV(0, 1.0f);
    EXPECT_EQ(dm->GetLMV(0), 4.0f);
    dm->SetZeroOffset(0, 0.0f);
    dm->SetLMV(0, 1.0f);
    EXPECT_EQ(dm->GetLMV(0), 1.0f);
    // The other channel's filter is its own.
    dm->SetLMV(1, 6.0f);
    EXPECT_EQ(dm->GetLMV(1), 6.0f);
}

struct ZeroCase
{
    int detectorType;
    enumUnitType units;
    float responsivity;
    float spot;
    float expected;
};

TEST_F(SetLmvTest, ScaledZeroOffsetByUnit)
{
    const ZeroCase cases[] = {
        {1, UNITS_AMPS, 2.0f, 4.0f, 8.0f},
        {1, UNITS_VOLTS, 2.0f, 4.0f, 8.0f},
        {1, UNITS_WATTS, 2.0f, 4.0f, 4.0f},
        {1, UNITS_JOULES, 2.0f, 4.0f, 4.0f},
        {1, UNITS_DBM, 2.0f, 4.0f, 4.0f},
        {1, UNITS_WATTS_CM2, 2.0f, 4.0f, 1.0f},
        {1, UNITS_JOULES_CM2, 2.0f, 4.0f, 1.0f},
        {1, UNITS_SUN, 2.0f, 4.0f, 10.0f},
        {1, UNITS_LUX, 2.0f, 4.0f, 8.0f},
        {1, UNITS_PERCENT, 2.0f, 4.0f, 8.0f},
        {2, UNITS_WATTS, 2.0f, 4.0f, 8.0f},
        {1, static_cast<enumUnitType>(12), 2, 4, 8.0f},
        // No valid conversion without a responsivity or a spot size.
        {1, UNITS_WATTS, 0.0f, 4.0f, FLT_MAX},
        {1, UNITS_WATTS_CM2, 2.0f, 0.0f, FLT_MAX},
    };
    for (const ZeroCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.detectorType << " units " << c.units
                                        << " R " << c.responsivity << " S " << c.spot);
        dm->SetDetectorType(0, c.detectorType);
        dm->SetOffsetUnits(0, c.units);
        dm->SetResponsivity(0, c.responsivity);
        dm->SetSpotSize(0, c.spot, FALSE);
        dm->SetZeroOffset(0, 8.0f);
        EXPECT_FLOAT_EQ(dm->GetScaledZeroOffset(0), c.expected);
    }
}
} // namespace

namespace
{
// Readings arrive on two threads (measurement and a port's zero-store) while a third
// changes the window, the range and the store: every LMV is a reading or FLT_MAX and
// the store stays within its capacity (ThreadSanitizer builds check for races).
TEST_F(SetLmvTest, ConcurrentReadingsAndSettingChanges)
{
    store()->SetContinuous(1);
    store()->SetSize(64);
    store()->Clear();
    std::atomic<bool> stop{false};
    auto reader = [&](float value)
    {
        while (!stop.load())
            dm->SetLMV(0, value);
    };
    std::thread a(reader, 2.0f);
    std::thread b(reader, 2.0f);
    for (int i = 0; i < 3000; ++i)
    {
        dm->SetDigitalFilter(0, static_cast<unsigned int>(i % 4));
        dm->SetRange(0, 2);
        if (i % 7 == 0) store()->Clear();
        if (i % 11 == 0) store()->Stop();
        if (i % 13 == 0) store()->SetRecording(1);
        const float lmv = dm->GetLMV(0);
        ASSERT_TRUE(lmv == 2.0f || lmv == 0.0f) << lmv;
        ASSERT_LE(store()->GetCount(), 64u);
    }
    stop = true;
    a.join();
    b.join();
}
} // namespace
