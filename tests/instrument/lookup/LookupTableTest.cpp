/*
 * Checks CLookupTable against worked numbers: range thresholds from a board calibration, unit
 * conversion, full scales, the predicting low-pass, the count history and the statistics reset.
 * Most tests build a local table, set its public members and call one or two methods, so no table
 * state carries over. The data-map tests work on the shared channel 1 objects instead, and their
 * fixture puts mode, prediction and ranging into a known state first. ComputeRangeTable has to run
 * before FullScale or UpdateFullScales, because both start from the nominal scales it fills in.
 */
#include "instrument/LookupTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The default analog-board calibration: each value printed with "%0.6e" and read back.
double SevenDigits(double v)
{
    // One digit before the point and six after it keep seven significant digits, which drops the
    // rounding noise that repeated multiplication by ten leaves in the products.
    char text[32];
    std::snprintf(text, sizeof text, "%0.6e", v);
    return std::strtod(text, nullptr);
}

// Analog value = count x gain + offset, one decade per range. Voltage range 0 runs from -2.5 mV to
// 65535 x 7.629511e-8 - 2.5e-3 = +2.5 mV, so zero lies at count 32767.5. The current arrays have
// the same shape, starting at 2.5 nA.
struct Board
{
    double voltGain[8], voltOffset[8], currGain[8], currOffset[8];
    Board()
    {
        double k = 1.0;
        for (int r = 0; r < 8; ++r, k *= 10.0)
        {
            voltGain[r] = SevenDigits(7.629511e-8 * k);
            voltOffset[r] = SevenDigits(-2.5e-3 * k);
            currGain[r] = SevenDigits(7.629511e-14 * k);
            currOffset[r] = SevenDigits(-2.5e-9 * k);
        }
    }
};

// The expected thresholds fit distances from mid-scale: 32111 is about 98 % of the 32767.5 counts
// between zero and full scale, and 2949 about 9 %.
struct RangeCase
{
    int ampMode;
    int mode;
    int range;
    WORD up;
    WORD down;
    float nominal;
};

class RangeTable : public ::testing::TestWithParam<RangeCase>
{
};

// The amplifier mode must be set before the call, since it decides which nominal scales the passed
// gains and offsets are compared with.
TEST_P(RangeTable, DefaultBoardGivesThePartsThresholds)
{
    const RangeCase c = GetParam();
    Board b;
    CLookupTable t(0);
    t.m_ampMode = c.ampMode;
    if (c.ampMode)
        t.ComputeRangeTable(c.mode, b.voltGain, b.voltOffset);
    else
        t.ComputeRangeTable(c.mode, b.currGain, b.currOffset);
    EXPECT_EQ(t.m_upThreshold[c.range], c.up);
    EXPECT_EQ(t.m_downThreshold[c.range], c.down);
    EXPECT_FLOAT_EQ(t.m_nominalFullScale[c.range], c.nominal);
}

// For modes 6 and 7 on the voltage amplifier, 31783.99 / 2.004 = 15860.3 truncates to 15860. Range
// 5 is scaled by nominal over actual span: 31783.99 x 130 / 250 = 16527.7 gives 16527. Mode 0
// gives 32111 and 2949 with a nominal scale of 0 for both amplifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTable,
    ::testing::Values(RangeCase{0, 1, 3, 32111, 2949, 2.5e-6f}, RangeCase{0, 1, 0, 32111, 2949, 2.5e-9f},
                      RangeCase{0, 1, 7, 32111, 2949, 2.5e-2f},
                      // The pulse divisor applies to the voltage amplifier only.
                      RangeCase{0, 6, 3, 32111, 2949, 2.5e-6f}, RangeCase{1, 1, 2, 31783, 2621, 0.25f},
                      RangeCase{1, 6, 2, 15860, 1308, 0.25f}, RangeCase{1, 7, 2, 15860, 1308, 0.25f},
                      // The default board's range 5 spans 250 V against the nominal 130 V.
                      RangeCase{1, 1, 5, 16527, 1363, 130.0f}, RangeCase{0, 0, 4, 32111, 2949, 0.0f},
                      RangeCase{1, 0, 6, 32111, 2949, 0.0f}));

// The current pass fills eight entries, the voltage pass rewrites only the first six. Entries 6
// and 7 therefore still hold the current amplifier's values after a switch.
TEST(RangeTableEdges, VoltageAmplifierKeepsRangesSixAndSeven)
{
    Board b;
    CLookupTable t(0);
    t.m_ampMode = 0;
    t.ComputeRangeTable(1, b.currGain, b.currOffset);
    const float nf6 = t.m_nominalFullScale[6];
    t.m_ampMode = 1;
    t.ComputeRangeTable(1, b.voltGain, b.voltOffset);
    EXPECT_EQ(t.m_nominalFullScale[6], nf6);
    EXPECT_EQ(t.m_upThreshold[7], 32111);
}

// A gain of zero would make the board's span zero, so the table takes the ideal span instead of
// dividing by it.
TEST(RangeTableEdges, BlankCalibrationFallsBackToTheIdealBoard)
{
    const double zero[8] = {};
    CLookupTable t(0);
    t.ComputeRangeTable(1, zero, zero);
    for (int r = 0; r < 8; ++r)
    {
        EXPECT_EQ(t.m_upThreshold[r], 32111) << r;
        EXPECT_EQ(t.m_downThreshold[r], 2949) << r;
    }
}

// Gain and offset are doubled together, which widens the span but leaves zero at mid-scale. Half
// of 32111 is 16055.5 and half of 2949 is 1474.5; the tolerance of 1 absorbs the truncation.
TEST(RangeTableEdges, ThresholdsScaleWithTheBoardsSpan)
{
    // A board with twice the nominal span reaches full scale at half the count.
    Board b;
    for (double& g : b.currGain)
        g *= 2.0;
    for (double& o : b.currOffset)
        o *= 2.0;
    CLookupTable t(0);
    t.ComputeRangeTable(1, b.currGain, b.currOffset);
    EXPECT_NEAR(t.m_upThreshold[3], 16055, 1);
    EXPECT_NEAR(t.m_downThreshold[3], 1474, 1);
}

// One conversion with its inputs. FLT_MAX as the expected value stands for "no valid reading".
struct ConvertCase
{
    int units;
    float responsivity;
    float spot;
    int detectorType;
    float value;
    float expected;
};

class Convert : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(Convert, IntoEveryUnit)
{
    const ConvertCase c = GetParam();
    CLookupTable t(0);
    t.m_responsivity = c.responsivity;
    t.m_spotSize = c.spot;
    t.m_detectorType = c.detectorType;
    const float v = t.ConvertUnits(c.value, c.units);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(v, c.expected);
}

// Units 0, 1 and 7 pass the value through. Units 2 and 4 divide by the responsivity (1e-3 / 0.5 =
// 2e-3), units 3 and 5 also by the spot size (back to 1e-3), and unit 11 multiplies that by ten.
// For unit 6 a zero or negative input is raised to a floor that depends on the detector type,
// 1.1e-14 for type 1 and 0.001 for type 2, so the logarithm stays finite.
INSTANTIATE_TEST_SUITE_P(
    Cases, Convert,
    ::testing::Values(
        ConvertCase{0, 0.5f, 2.0f, 1, 1e-3f, 1e-3f}, ConvertCase{1, 0.5f, 2.0f, 1, 1.5f, 1.5f},
        ConvertCase{2, 0.5f, 2.0f, 1, 1e-3f, 2e-3f}, ConvertCase{4, 0.5f, 2.0f, 1, 1e-3f, 2e-3f},
        ConvertCase{3, 0.5f, 2.0f, 1, 1e-3f, 1e-3f}, ConvertCase{5, 0.5f, 2.0f, 1, 1e-3f, 1e-3f},
        ConvertCase{11, 0.5f, 2.0f, 1, 1e-3f, 1e-2f}, ConvertCase{7, 0.5f, 2.0f, 1, 3.0f, 3.0f},
        // 1 mA on 0.5 A/W is 2 mW = 3.0103 dBm.
        ConvertCase{6, 0.5f, 2.0f, 1, 1e-3f, 3.0103f},
        ConvertCase{6, 0.5f, 2.0f, 1, 0.0f, 10.0f * std::log10(1.1e-14f / 0.5f) + 30.0f},
        ConvertCase{6, 0.5f, 2.0f, 2, 0.0f, 10.0f * std::log10(0.001f / 0.5f) + 30.0f},
        ConvertCase{6, 0.5f, 2.0f, 2, -1.0f, 10.0f * std::log10(0.001f / 0.5f) + 30.0f},
        // No valid reading without a responsivity or spot size.
        ConvertCase{2, 0.0f, 2.0f, 1, 1e-3f, FLT_MAX}, ConvertCase{4, -1.0f, 2.0f, 1, 1e-3f, FLT_MAX},
        ConvertCase{3, 0.0f, 2.0f, 1, 1e-3f, FLT_MAX}, ConvertCase{5, 0.5f, 0.0f, 1, 1e-3f, FLT_MAX},
        ConvertCase{6, 0.0f, 2.0f, 1, 1e-3f, FLT_MAX}, ConvertCase{11, 0.5f, 0.0f, 1, 1e-3f, FLT_MAX},
        // A responsivity just above FLT_MIN overflows the quotient: still no inf.
        ConvertCase{2, 2e-38f, 1.0f, 1, 100.0f, FLT_MAX}, ConvertCase{0, 0.0f, 0.0f, 1, 1e-3f, 1e-3f}));

struct FullScaleCase
{
    CLookupTable::FullScaleKind kind;
    float responsivity;
    float spot;
    float expected;
};

class FullScales : public ::testing::TestWithParam<FullScaleCase>
{
};

// The tolerance is relative, so where zero is expected the result has to be exactly zero.
TEST_P(FullScales, OfRangeThree)
{
    const FullScaleCase c = GetParam();
    CLookupTable t(0);
    t.ComputeRangeTable(1, nullptr, nullptr);
    t.m_responsivity = c.responsivity;
    t.m_spotSize = c.spot;
    const float v = t.FullScale(c.kind, 3);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-5f);
}

using K = CLookupTable::FullScaleKind;
// Range 3 has a nominal scale of 2.5e-6: divided by 0.5 it is 5e-6, divided by the spot of 2 it is
// 2.5e-6 again, and times ten 2.5e-5. A missing responsivity or spot size gives 0 here, unlike
// ConvertUnits, which answers FLT_MAX.
INSTANTIATE_TEST_SUITE_P(Cases, FullScales,
                         ::testing::Values(FullScaleCase{K::Raw, 0.5f, 2.0f, 2.5e-6f},
                                           FullScaleCase{K::Power, 0.5f, 2.0f, 5e-6f},
                                           FullScaleCase{K::Density, 0.5f, 2.0f, 2.5e-6f},
                                           FullScaleCase{K::Sun, 0.5f, 2.0f, 2.5e-5f},
                                           FullScaleCase{K::Dbm, 0.5f, 2.0f, 10.0f * std::log10(5e-6f) + 30.0f},
                                           FullScaleCase{K::Power, 0.0f, 2.0f, 0.0f},
                                           FullScaleCase{K::Density, 0.5f, 0.0f, 0.0f},
                                           FullScaleCase{K::Dbm, 0.0f, 2.0f, 0.0f},
                                           FullScaleCase{K::Sun, 0.0f, 0.0f, 0.0f}));

// Mode 0 leaves the nominal scales at 0, whose logarithm would be minus infinity.
TEST(FullScalesEdges, DbmOfARangeWithoutNominalScaleIsZeroNotInfinite)
{
    CLookupTable t(0);
    t.ComputeRangeTable(0, nullptr, nullptr);
    EXPECT_EQ(t.FullScale(K::Dbm, 2), 0.0f);
}

// Feeds a unit step and returns the number of the call that first reached the target, counted from
// 1. A result of limit + 1 means that it was not reached.
int CallsToReach(CLookupTable& t, double target, bool predict, int type, int limit = 20000)
{
    for (int i = 1; i <= limit; ++i)
        if (t.ProcessValue(1.0, predict, false, type) >= target)
            return i;
    return limit + 1;
}

// The reference is a first-order recurrence on the present and previous input and the previous
// output. With k = 318.31 the first output is 1 / 319.31 = 0.00313, since both previous values
// start at zero. One call, 50 loop passes and 51 calls in total have to line up for the
// comparison.
TEST(Prediction, WithoutPredictionAStepFollowsTheLowPassOnly)
{
    CLookupTable t(0);
    const double k = 2000 * 0.1591549431;
    // First call: Y = (x + 0 - 0 x a) / b.
    EXPECT_NEAR(t.ProcessValue(1.0, false, false, 2), 1.0 / (1.0 + k), 1e-7);
    double y = 1.0 / (1.0 + k), x = 1.0;
    for (int i = 0; i < 50; ++i)
        y = (1.0 + x - y * (1.0 - k)) / (1.0 + k);
    for (int i = 0; i < 49; ++i)
        t.ProcessValue(1.0, false, false, 2);
    EXPECT_NEAR(t.ProcessValue(1.0, false, false, 2), y, 1e-6);
    EXPECT_EQ(t.m_engaged, 0);
}

// By the recurrence above, the unpredicted step needs roughly 370 calls to reach 0.9, far below
// the limit, so the comparison is meaningful. An m_S of 1 marks a rising step.
TEST(Prediction, SpeedsUpAThermopileStepForEveryType)
{
    CLookupTable plain(0);
    const int without = CallsToReach(plain, 0.9, false, 2);
    // Type 1 smooths its prediction a hundred times more and is not faster.
    for (int type : {0, 2, 4})
    {
        CLookupTable t(0);
        t.m_K = 0.3;
        const int with = CallsToReach(t, 0.9, true, type);
        EXPECT_LT(with, without) << "type " << type;
        EXPECT_EQ(t.m_S, 1.0);
    }
}

// Comparing with the first output as well as with 0.9 catches a reading that jumps once on
// engaging and then stands still.
TEST(Prediction, TypeZeroReadingDoesNotFreezeWhileEngaged)
{
    CLookupTable t(0);
    t.m_K = 0.3;
    float first = t.ProcessValue(1.0, true, false, 0);
    EXPECT_EQ(t.m_engaged, 1);
    float last = first;
    for (int i = 0; i < 2000; ++i)
        last = t.ProcessValue(1.0, true, false, 0);
    EXPECT_GT(last, 0.9f);
    EXPECT_GT(last, first * 10.0f);
}

// The 5000 unpredicted calls settle the filter at 1 first, so the zero input is a real falling
// step. m_S must be read right after the first predicted call, while prediction is engaged; by the
// end it has disengaged.
TEST(Prediction, FallingStepEngagesDownwardsAndSettles)
{
    CLookupTable t(0);
    t.m_K = 0.3;
    for (int i = 0; i < 5000; ++i)
        t.ProcessValue(1.0, false, false, 1);
    float v = 0;
    t.ProcessValue(0.0, true, false, 1);
    EXPECT_EQ(t.m_engaged, 1);
    EXPECT_EQ(t.m_S, -1.0);
    for (int i = 0; i < 20000; ++i)
        v = t.ProcessValue(0.0, true, false, 1);
    EXPECT_NEAR(v, 0.0f, 1e-3f);
    EXPECT_EQ(t.m_engaged, 0);
}

TEST(History, EmptyRingGivesZero)
{
    CLookupTable t(0);
    EXPECT_EQ(t.m_history.head, -1);
    EXPECT_EQ(t.GetHistoryMin(), 0);
}

// Sixty additions ending at index 9 mean a ring of 50 entries, as 59 - 50 = 9. The 45 newest
// counts are 1059 down to 1059 - 44 = 1015, and reading them crosses the wrap.
TEST(History, MinimumOfThe45NewestCountsAcrossTheWrap)
{
    CLookupTable t(0);
    for (int i = 0; i < 60; ++i)
        t.AddHistory(static_cast<unsigned short>(1000 + i));
    EXPECT_EQ(t.m_history.head, 9);
    // Newest 1059 back to 1015.
    EXPECT_EQ(t.GetHistoryMin(), 1015);
    // A low count 46 entries back is outside the span.
    CLookupTable u(0);
    u.AddHistory(5);
    for (int i = 0; i < 45; ++i)
        u.AddHistory(900);
    EXPECT_EQ(u.GetHistoryMin(), 900);
    u.AddHistory(7);
    EXPECT_EQ(u.GetHistoryMin(), 7);
}

// Ten entries leave 35 untouched slots inside the 45-entry span, and their zeros win the minimum.
TEST(History, PartlyFilledRingReadsItsZeros)
{
    CLookupTable t(0);
    for (int i = 0; i < 10; ++i)
        t.AddHistory(500);
    EXPECT_EQ(t.GetHistoryMin(), 0);
}

// Accumulator, counters and RMS indices are cleared on both calls. The extremes survive while
// m_armed is set; otherwise they restart at the opposite ends of the float range, so that the next
// reading replaces both.
TEST(Statistics, ResetArmsAndRestartsExtremesOnlyWhenNotArmed)
{
    CLookupTable t(0);
    t.m_accumulator = 3.0;
    t.m_passCounter = 7;
    t.m_stopTimeCounter = 9;
    t.m_rmsNewest = 4;
    t.m_rmsOldest = 2;
    t.m_rmsCount = 4;
    t.m_runningMax = 5.0f;
    t.m_runningMin = 1.0f;
    t.m_armed = 1;
    t.ResetStatistics();
    EXPECT_EQ(t.m_accumulator, 0.0);
    EXPECT_EQ(t.m_passCounter, 0u);
    EXPECT_EQ(t.m_stopTimeCounter, 0u);
    EXPECT_EQ(t.m_rmsNewest + t.m_rmsOldest + t.m_rmsCount, 0u);
    EXPECT_EQ(t.m_runningMax, 5.0f);
    t.m_armed = 0;
    t.ResetStatistics();
    EXPECT_EQ(t.m_armed, 1);
    EXPECT_EQ(t.m_runningMax, -FLT_MAX);
    EXPECT_EQ(t.m_runningMin, FLT_MAX);
}

TEST(Instances, OnePerChannel)
{
    EXPECT_EQ(CLookupTable::GetInstance(0), CLookupTable::GetInstance(0));
    EXPECT_NE(CLookupTable::GetInstance(0), CLookupTable::GetInstance(1));
    EXPECT_EQ(CLookupTable::GetInstance(1)->m_channel, 1);
    EXPECT_EQ(CLookupTable::GetInstance(2), nullptr);
    EXPECT_EQ(CLookupTable::GetInstance(-1), nullptr);
}
} // namespace

#include "datamap/DataManager.h"

namespace
{
// The data-map side: full scales, the channel's MODE and THERMPREDICT.
class LookupDataMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = CDataManager::GetInstance();
        t = CLookupTable::GetInstance(1);
        dm->SetMode(1, MODE_CW_CONTINUOUS);
        dm->SetThermPredict(1, 1);
        dm->SetRangeing(1, 0);
    }
    CDataManager* dm = nullptr;
    CLookupTable* t = nullptr;
};

struct UnitsCase
{
    int units;
    float expected; // full scale of range 3 with R 0.5, spot 2
};

class LookupFullScales : public LookupDataMap, public ::testing::WithParamInterface<UnitsCase>
{
};

// UpdateFullScales picks the scale by unit, keeps it in m_fullScale and hands it to the data map,
// where the over-range limit is 98 % of it. Units 0, 1 and 8 give the raw scale.
TEST_P(LookupFullScales, HousekeepingsChoiceByUnitsReachesTheDataMap)
{
    const UnitsCase c = GetParam();
    t->m_ampMode = 0;
    t->m_responsivity = 0.5f;
    t->m_spotSize = 2.0f;
    t->ComputeRangeTable();
    t->UpdateFullScales(c.units);
    EXPECT_NEAR(dm->GetRangeFullScale(1, 3), c.expected, std::fabs(c.expected) * 1e-5f);
    EXPECT_NEAR(dm->GetOverRangeLimit(1, 3), 0.98f * c.expected, std::fabs(c.expected) * 1e-5f);
    EXPECT_EQ(t->m_fullScale[3], dm->GetRangeFullScale(1, 3));
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupFullScales,
                         ::testing::Values(UnitsCase{0, 2.5e-6f}, UnitsCase{1, 2.5e-6f}, UnitsCase{2, 5e-6f},
                                           UnitsCase{4, 5e-6f}, UnitsCase{3, 2.5e-6f}, UnitsCase{5, 2.5e-6f},
                                           UnitsCase{6, 10.0f * std::log10(5e-6f) + 30.0f},
                                           UnitsCase{11, 2.5e-5f}, UnitsCase{8, 2.5e-6f}));

TEST_F(LookupDataMap, ZeroResponsivityGivesZeroFullScalesNotInfinite)
{
    t->m_ampMode = 0;
    t->m_responsivity = 0.0f;
    t->ComputeRangeTable();
    for (int units : {2, 3, 6, 11})
    {
        t->UpdateFullScales(units);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(dm->GetRangeFullScale(1, r), 0.0f) << units << "/" << r;
    }
}

// ComputeRangeTable without arguments takes the mode from the data map, so it must be called again
// after a mode change. The cast truncates 15860.3 to 15860, as the table does.
TEST_F(LookupDataMap, RangeTableFollowsTheChannelsMode)
{
    t->m_ampMode = 1;
    dm->SetMode(1, MODE_NONE);
    t->ComputeRangeTable();
    EXPECT_EQ(t->m_upThreshold[2], 32111);
    EXPECT_EQ(t->m_nominalFullScale[2], 0.0f);
    dm->SetMode(1, MODE_PULSE_CONTINUOUS);
    t->ComputeRangeTable();
    // Without analog-board data the board is ideal: the pulse divisor alone.
    EXPECT_EQ(t->m_upThreshold[2], static_cast<WORD>(31783.99093747139 / 2.003999948501587));
    EXPECT_FLOAT_EQ(t->m_nominalFullScale[2], 0.25f);
}

// The lambda's local table hides the fixture's, giving both runs a fresh filter. It reports the
// engaged flag at the moment of reaching 0.95, before prediction can settle and disengage.
TEST_F(LookupDataMap, ProcessValueFollowsThermPredict)
{
    auto callsTo = [&](int predict) {
        CLookupTable t(1);
        t.m_K = 0.3;
        dm->SetThermPredict(1, predict);
        for (int i = 1; i < 20000; ++i)
            if (t.ProcessValue(1, 1.0f) >= 0.95f)
                return std::make_pair(i, t.m_engaged != 0);
        return std::make_pair(20000, t.m_engaged != 0);
    };
    const auto off = callsTo(0);
    const auto on = callsTo(1);
    EXPECT_FALSE(off.second);
    EXPECT_TRUE(on.second);
    EXPECT_LT(on.first, off.first);
}
} // namespace
