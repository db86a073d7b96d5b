// Responsivity lookup: table points, interpolation, limits, user entries, cache.
#include "board/HeadImage.h"
#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"

#include <gtest/gtest.h>

namespace
{
// Holds one record that is filled from a built image, without a head or an EEPROM. Calling Load
// again replaces the table of the same record.
class Responsivity : public ::testing::Test
{
protected:
    // Points 400 (0.5), 500 (1.0), 600 (0.75); attenuated a hundredth of each.
    void Load(std::vector<board::HeadPoint> table)
    {
        board::HeadDescription h = board::DefaultHead(1);
        // Needed for the attenuated column to be taken over at all.
        h.attSerial = "AT1";
        // The builder refuses a table that does not begin at the start wavelength. The value has
        // to be read before the table is moved away on the next line.
        h.startWavelength = static_cast<short>(table.front().wavelength);
        h.table = std::move(table);
        auto img = board::BuildHeadImage(h);
        // A failed assertion here leaves Load but not the calling test, which would go on with the
        // old table.
        ASSERT_TRUE(rec.DecodeImage(img.data(), static_cast<UINT>(img.size())));
    }
    void SetUp() override
    {
        Load({{400, 0.5f, 0.005f}, {500, 1.0f, 0.01f}, {600, 0.75f, 0.0075f}});
    }

    CDetectorData rec{0, 0, FALSE};
};

TEST_F(Responsivity, TablePointsAreExact)
{
    EXPECT_EQ(rec.GetResponsivity(400, FALSE), 0.5f);
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 1.0f);
    EXPECT_EQ(rec.GetResponsivity(600, FALSE), 0.75f);
}

TEST_F(Responsivity, BetweenPointsIsTheStraightLine)
{
    // Halfway between 400 and 500 the value is 0.5 + 0.5 x 50/100 = 0.75; at 550 the line falls
    // from 1.0 to 0.75 and gives 0.875.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(450, FALSE), 0.75f);
    EXPECT_FLOAT_EQ(rec.GetResponsivity(410, FALSE), 0.55f);
    EXPECT_FLOAT_EQ(rec.GetResponsivity(550, FALSE), 0.875f);
    // The attenuated values are no exact binary fractions, so they carry a rounding error from the
    // compact code.
    EXPECT_NEAR(rec.GetResponsivity(550, TRUE), 0.00875f, 0.00875f / 2048);
}

TEST_F(Responsivity, OutsideTheTableExtendsTheEndSegments)
{
    // The first segment rises by 0.005 per nm, so 100 nm below 400 it reaches exactly 0. The
    // result is not held at the end point's value.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(300, FALSE), 0.0f); // first segment
    EXPECT_FLOAT_EQ(rec.GetResponsivity(350, FALSE), 0.25f);
    // The last segment falls by 0.0025 per nm: 0.75 - 100 x 0.0025 = 0.5.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(700, FALSE), 0.5f); // last segment
    EXPECT_FLOAT_EQ(rec.GetResponsivity(650, FALSE), 0.625f);
}

TEST_F(Responsivity, FullTableAboveTheLastPointStaysInside)
{
    // 255 points: a search that ran to point n would read past the table.
    std::vector<board::HeadPoint> t;
    for (int i = 0; i < 255; ++i)
        t.push_back({400 + i, 1.0f + static_cast<float>(i) / 256.0f, 1.0f});
    Load(t);
    ASSERT_EQ(rec.GetNumPoints(), 255);
    EXPECT_EQ(rec.GetResponsivity(654, FALSE), 1.0f + 254.0f / 256.0f);
    // The last point is 654. Two more steps of 1/256 on the last segment lead to 2.0.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(656, FALSE), 1.0f + 256.0f / 256.0f);
    EXPECT_EQ(rec.GetResponsivity(400, FALSE), 1.0f);
}

// With a single point there is no segment and so no slope to extend; its value holds at each
// wavelength, in both columns.
TEST_F(Responsivity, OnePointTableAnswersItsValueEverywhere)
{
    Load({{500, 0.25f, 0.5f}});
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 0.25f);
    EXPECT_EQ(rec.GetResponsivity(900, FALSE), 0.25f);
    EXPECT_EQ(rec.GetResponsivity(100, TRUE), 0.5f);
}

TEST_F(Responsivity, UserWavelengthIsAnsweredAndMarksDirty)
{
    ASSERT_FALSE(rec.IsDirty());
    EXPECT_TRUE(rec.SetResponsivity(455, 2.0f, FALSE));
    EXPECT_TRUE(rec.IsDirty());
    EXPECT_EQ(rec.GetUserCount(), 1);
    EXPECT_EQ(rec.GetResponsivity(455, FALSE), 2.0f);
    // Once an entry exists for a wavelength it answers for both columns, so the unset one gives 0
    // and not the interpolated value.
    EXPECT_EQ(rec.GetResponsivity(455, TRUE), 0.0f); // its attenuated column was never set
    // Setting the other column completes the same entry, which is why the count stays at 1.
    EXPECT_TRUE(rec.SetResponsivity(455, 0.02f, TRUE));
    EXPECT_EQ(rec.GetUserCount(), 1);
    EXPECT_EQ(rec.GetResponsivity(455, TRUE), 0.02f);
    EXPECT_FLOAT_EQ(rec.GetResponsivity(450, FALSE), 0.75f); // neighbours still from the table
}

TEST_F(Responsivity, TablePointChangesTheTableWithoutMarkingDirty)
{
    // This lookup matters: without a cached answer the check after the change could not reveal a
    // stale one.
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 1.0f); // fills the cache
    EXPECT_TRUE(rec.SetResponsivity(500, 4.0f, FALSE));
    EXPECT_FALSE(rec.IsDirty());
    EXPECT_EQ(rec.GetUserCount(), 0);
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 4.0f); // the cache was dropped
    // Interpolation uses the changed point: halfway between 0.5 and 4.0 is 2.25.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(450, FALSE), 2.25f);
}

TEST_F(Responsivity, TwentySixthUserWavelengthIsRefused)
{
    // Fills the 25 user entries with 401 to 425 nm, none of which is a table point.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(rec.SetResponsivity(static_cast<short>(401 + i), 1.0f + i, FALSE));
    EXPECT_EQ(rec.GetUserCount(), 25);
    EXPECT_FALSE(rec.SetResponsivity(470, 9.0f, FALSE));
    EXPECT_EQ(rec.GetUserCount(), 25);
    // The refusal leaves the lookup as it was: 0.5 + 0.5 x 70/100 = 0.85.
    EXPECT_FLOAT_EQ(rec.GetResponsivity(470, FALSE), 0.85f); // still the table's line
    // Existing entries and table points still take new values.
    EXPECT_TRUE(rec.SetResponsivity(425, 7.0f, FALSE));
    EXPECT_EQ(rec.GetResponsivity(425, FALSE), 7.0f);
    EXPECT_TRUE(rec.SetResponsivity(600, 3.0f, FALSE));
    EXPECT_EQ(rec.GetResponsivity(600, FALSE), 3.0f);
}

// Asks for the same wavelength in both columns and then for another wavelength. A cache that
// compared just one of the two keys would repeat the previous answer.
TEST_F(Responsivity, CacheKeysOnWavelengthAndTable)
{
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 1.0f);
    EXPECT_NEAR(rec.GetResponsivity(500, TRUE), 0.01f, 0.01f / 2048);
    EXPECT_EQ(rec.GetResponsivity(500, FALSE), 1.0f);
    EXPECT_EQ(rec.GetResponsivity(400, FALSE), 0.5f);
}

TEST(TempCoefficient, MaterialRows)
{
    // x = (wl - w0) / 10
    EXPECT_EQ(CDetectorData::TempCoefficient(CString(L"XSL-1"), 900), 0.0f); // SL starts at 940
    // With x = 1 each power is 1, so the expected value is simply the sum of the coefficients.
    const float sl = CDetectorData::TempCoefficient(CString(L"XSL-1"), 940); // x = 1
    EXPECT_FLOAT_EQ(sl, static_cast<float>(2.9534e-8 - 1.5529e-6 + 3.0345e-5 - 0.00027346 +
                                           0.0012099 - 0.0023055 + 0.0015363));
    // UV before IR
    EXPECT_FLOAT_EQ(CDetectorData::TempCoefficient(CString(L"UV-IR"), 790),
                    static_cast<float>(9.04e-6 * 10 + 5.88e-7 * 100 + 2.14e-7 * 1000));
    EXPECT_FLOAT_EQ(CDetectorData::TempCoefficient(CString(L"XIR"), 870),
                    static_cast<float>(5.14e-7 * 100 - 6.85e-5 * 10 + 0.00231));
    // XIG uses different coefficients at 800 and at 990 nm, so both are checked.
    EXPECT_FLOAT_EQ(CDetectorData::TempCoefficient(CString(L"XIG"), 800),
                    static_cast<float>(0.00012755 - 0.00011708));
    EXPECT_FLOAT_EQ(CDetectorData::TempCoefficient(CString(L"XIG"), 990),
                    static_cast<float>(2.5192e-6 + 0.00022665));
    EXPECT_EQ(CDetectorData::TempCoefficient(CString(L"PD-1000"), 900), 0.0f);
}
} // namespace

namespace
{
// Temperature correction through the channel's data-map keys.
class TempCorrection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        board::HeadDescription h = board::DefaultHead(1);
        h.model = "PD-UV1"; // "UV": f = 9.04e-6 x + 5.88e-7 x^2 + 2.14e-7 x^3, x = (wl - 690) / 10
        h.calTemperature = 25.0f;
        h.startWavelength = 700;
        h.table = {{700, 0.5f, 0.5f}, {800, 1.0f, 1.0f}};
        auto img = board::BuildHeadImage(h);
        ASSERT_TRUE(rec.DecodeImage(img.data(), static_cast<UINT>(img.size())));
        // The correction needs both switches: with compensation off the plain value comes back
        // although the thermistor is still available.
        dm->SetRdbkThermAvail(1, 1);
        dm->SetTempCompEn(1, 1);
        // Ten degrees above the calibration temperature of 25.
        dm->SetDetectorTemp(1, 35.0f);
    }
    // The data manager is a singleton, so values left in its keys would correct the lookups of
    // later tests on channel 1.
    void TearDown() override
    {
        dm->SetRdbkThermAvail(1, 0);
        dm->SetTempCompEn(1, 0);
        dm->SetDetectorTemp(1, 25.0f);
    }
    // At 800 nm f is about 4.554e-4, so 35 degrees turns 1.0 into about 1.00455.
    static float Corrected(float value, float t)
    {
        const double x = 11.0; // 800 nm
        const float f = static_cast<float>(9.04e-6 * x + 5.88e-7 * x * x + 2.14e-7 * x * x * x);
        return value * (1.0f + f * (t - 25.0f));
    }

    CDataManager* dm = CDataManager::GetInstance();
    // The channel must be the one whose keys SetUp writes.
    CDetectorData rec{1, 0, FALSE};
};

TEST_F(TempCorrection, AppliesTheMaterialFactor)
{
    EXPECT_FLOAT_EQ(rec.GetResponsivity(800, FALSE), Corrected(1.0f, 35.0f));
}

TEST_F(TempCorrection, SmallDriftKeepsTheAnswerLargerDriftRecomputes)
{
    // Computed at 35.0 degrees. The next two temperatures are each 0.1 away from that, so the
    // stored answer is kept; 35.5 is far enough to compute it anew.
    const float first = rec.GetResponsivity(800, FALSE);
    dm->SetDetectorTemp(1, 35.1f);
    EXPECT_EQ(rec.GetResponsivity(800, FALSE), first);
    dm->SetDetectorTemp(1, 34.9f);
    EXPECT_EQ(rec.GetResponsivity(800, FALSE), first);
    dm->SetDetectorTemp(1, 35.5f);
    EXPECT_FLOAT_EQ(rec.GetResponsivity(800, FALSE), Corrected(1.0f, 35.5f));
}

TEST_F(TempCorrection, SwitchedOffGivesTheUncorrectedValueAtOnce)
{
    // Proves that a corrected answer is cached before the switch is turned off.
    EXPECT_NE(rec.GetResponsivity(800, FALSE), 1.0f);
    dm->SetTempCompEn(1, 0); // readback thermistor still 1
    // The temperature has not moved, so the cached answer must also depend on the switch and not
    // just on the drift.
    EXPECT_EQ(rec.GetResponsivity(800, FALSE), 1.0f);
    dm->SetTempCompEn(1, 1);
    EXPECT_FLOAT_EQ(rec.GetResponsivity(800, FALSE), Corrected(1.0f, 35.0f));
}
} // namespace
