// Unit names, SI prefixes, prefix scaling and the formatted texts built from them.
#include "datamap/DataManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row of expected values for a unit code, compared field by field with the static lookups.
struct UnitRow
{
    int code;
    const wchar_t* shortName;
    const wchar_t* longName;
    const wchar_t* fileName;
    const wchar_t* letter;
    // 1 or 0 is the expected answer of IsUnitPrefixable; -1 marks a row for which that check is
    // skipped.
    int prefixable;
};

// Codes 0 to 11 are the known units. 12 and -1 lie just outside that range on either side and give
// the Unknown names and the letter U rather than failing.
TEST(Units, NamesOfEveryCode)
{
    const UnitRow rows[] = {
        {0, L"A", L"Amps", L"A", L"A", 1},
        {1, L"V", L"Volts", L"V", L"V", 1},
        {2, L"W", L"Watts", L"W", L"W", 1},
        {3, L"W/cm\u00B2", L"Watts/cm\u00B2", L"W/cm2", L"WA", 1},
        {4, L"J", L"Joules", L"J", L"J", 1},
        {5, L"J/cm\u00B2", L"Joules/cm\u00B2", L"J/cm2", L"JA", 1},
        {6, L"dBm", L"dBm", L"dBm", L"D", 0},
        {7, L"L", L"Lux", L"L", L"L", 0},
        {8, L"Hz", L"Hertz", L"Hz", L"H", 0},
        {9, L"dB", L"dB", L"dB", L"B", 0},
        {10, L"%", L"%", L"%", L"P", 0},
        {11, L"Sun", L"Sun", L"Sun", L"S", 0},
        {12, L" ", L"Unknown", L" ", L"U", -1},
        {-1, L" ", L"Unknown", L" ", L"U", -1},
    };
    for (const UnitRow& r : rows)
    {
        // The rows share the same check lines, so the code has to be added to a failure message to
        // tell which row broke.
        SCOPED_TRACE(r.code);
        EXPECT_EQ(CDataManager::GetUnitShortName(r.code), r.shortName);
        EXPECT_EQ(CDataManager::GetUnitLongName(r.code), r.longName);
        EXPECT_EQ(CDataManager::GetUnitFileName(r.code), r.fileName);
        EXPECT_EQ(CDataManager::GetUnitLetter(r.code), r.letter);
        if (r.prefixable >= 0)
        {
            EXPECT_EQ(CDataManager::IsUnitPrefixable(r.code), r.prefixable);
        }
    }
    // The superscript two is one code point, not its UTF-8 bytes.
    EXPECT_EQ(CDataManager::GetUnitShortName(3).GetLength(), 5);
    // Index 4 is the last of the five characters W, /, c, m and the superscript. Held as widened
    // UTF-8 bytes, the name would have length 6 and 0xC2 at this index.
    EXPECT_EQ(CDataManager::GetUnitShortName(3).GetAt(4), L'\u00B2');
}

// The longest known letter at the start of the text wins and the rest is ignored: WA and WAX give
// 3, while JB falls back to J and gives 4. Empty text and a single blank count as unit 0. Lower
// case is not accepted, and a blank before a letter is not skipped, so both give -1.
TEST(Units, ParseUnitLetter)
{
    const struct
    {
        const wchar_t* text;
        int unit;
    } cases[] = {
        {L"", 0},    {L" ", 0},  {L"A", 0},   {L"V", 1},  {L"W", 2},  {L"WA", 3},
        {L"WAX", 3}, {L"J", 4},  {L"JA", 5},  {L"JB", 4}, {L"Jx", 4}, {L"D", 6},
        {L"L", 7},   {L"H", 8},  {L"B", 9},   {L"P", 10}, {L"S", 11}, {L"Sun", 11},
        {L"w", -1},  {L"X", -1}, {L" W", -1}, {L"AA", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDataManager::ParseUnitLetter(c.text), c.unit) << CString(c.text).ToUtf8();
}

TEST(Prefixes, LettersAreCodePointsAndFactorsStepByAThousand)
{
    const wchar_t letters[] = {L'f', L'p', L'n', L'\u00B5', L'm', L' ', L'k', L'M', L'G', L'T'};
    // Index 5 is the base unit with a blank letter and factor 1. Index 4 is m with 1000^-1 =
    // 0.001, and index 7 is M with 1000^2 = 1e6.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(CDataManager::GetPrefixLetter(i), letters[i]) << i;
        EXPECT_DOUBLE_EQ(CDataManager::GetPrefixFactor(i), std::pow(1000.0, i - 5)) << i;
    }
    // An index outside 0 to 9 gives the same blank as index 5, so the letter alone does not reveal
    // a bad index.
    EXPECT_EQ(CDataManager::GetPrefixLetter(10), L' ');
    EXPECT_EQ(CDataManager::GetPrefixLetter(-1), L' ');
}

// The search starts at index 5 and moves until the magnitude lies from 1 up to below 1000, or a
// bound is reached. 1500 becomes 1.5 at index 6. 2e-18 would need an index below 0, so it stops at
// 0 as 0.002. Zero stays at index 5, and the sign plays no part in the choice.
TEST(Prefixes, ScalingStopsAtTheBoundsOfTheSearch)
{
    const struct
    {
        float in;
        int minIndex, maxIndex;
        int index;
        float out;
    } cases[] = {
        {0.002f, 0, 9, 4, 2.0f},   {1500.0f, 0, 9, 6, 1.5f},  {0.0f, 0, 9, 5, 0.0f},
        {2e-18f, 0, 9, 0, 0.002f}, {5e15f, 0, 9, 9, 5000.0f}, {-0.25f, 0, 9, 4, -250.0f},
        {999.0f, 0, 9, 5, 999.0f}, {1.0f, 0, 9, 5, 1.0f},     {0.002f, 5, 9, 5, 0.002f},
        {2e6f, 0, 6, 6, 2000.0f},  {2e-7f, 3, 9, 3, 0.2f},
    };
    for (const auto& c : cases)
    {
        // The call rewrites its argument with the scaled value, so it gets a copy, and the value
        // is compared after the index.
        float v = c.in;
        EXPECT_EQ(CDataManager::ScaleToPrefix(v, c.minIndex, c.maxIndex), c.index) << c.in;
        // The tolerance is relative to the expected value, so for an expected 0 it is 0 and the
        // result must be exact.
        EXPECT_NEAR(v, c.out, std::fabs(c.out) * 1e-5f) << c.in;
    }
}

// The guide picks the index and the value merely follows it, so the value may end far outside 1 to
// 1000: guide 0.002 selects index 4, and 5.0 becomes 5000. A zero guide runs down to minIndex
// instead of staying at 5, and an infinite one runs up to maxIndex. Bounds beyond 0 to 9 are
// followed as given: 2e-16 reaches index -1 as 200.
TEST(Prefixes, AFullScaleSteersTheValuesPrefix)
{
    const struct
    {
        float guide, in;
        int minIndex, maxIndex;
        int index;
        float out;
    } cases[] = {
        {0.002f, 0.0005f, 0, 9, 4, 0.5f},  {0.002f, 5.0f, 0, 9, 4, 5000.0f},
        {2000.0f, 0.5f, 0, 9, 6, 0.0005f}, {0.0f, 1.0f, 0, 9, 0, 1e15f},
        {0.0f, 1.0f, 2, 9, 2, 1e9f},       {INFINITY, 1e12f, 0, 9, 9, 1.0f},
        {2e-16f, 1.0f, -1, 10, -1, 1e18f},
    };
    for (const auto& c : cases)
    {
        float v = c.in;
        EXPECT_EQ(CDataManager::ScaleToPrefixOf(c.guide, v, c.minIndex, c.maxIndex), c.index)
            << c.guide << " " << c.in;
        EXPECT_NEAR(v, c.out, std::fabs(c.out) * 1e-5f) << c.guide << " " << c.in;
    }
}

TEST(Prefixes, APrefixedValueGoesBackToTheBaseUnit)
{
    // One multiplication by the factor, or one float step of 1000 at a time.
    EXPECT_EQ(CDataManager::FromPrefix(2.5f, 3), 2.5f * static_cast<float>(1e-6));
    EXPECT_EQ(CDataManager::FromPrefix(2.5f, 7), 2.5f * 1e6f);
    // 1e-39 is below the smallest normal float, about 1.18e-38. It comes back unscaled, although
    // 1e-39 times 1e12 would fit in a float.
    EXPECT_EQ(CDataManager::FromPrefix(1e-39f, 9), 1e-39f);
    EXPECT_EQ(CDataManager::FromPrefixByStep(2.5f, 3), 2.5f * 0.001f * 0.001f);
    EXPECT_EQ(CDataManager::FromPrefixByStep(2.5f, 7), 2.5f * 1000.0f * 1000.0f);
    EXPECT_EQ(CDataManager::FromPrefixByStep(2.5f, 5), 2.5f);
    // Scaling and going back must return the input for both methods: 0.047 becomes 47 at index 4,
    // then 0.047 again. The relative tolerance leaves room for float rounding.
    for (float in : {3.3e-11f, 0.047f, 812.0f, 6.1e7f})
    {
        float v = in;
        const int p = CDataManager::ScaleToPrefix(v);
        EXPECT_NEAR(CDataManager::FromPrefix(v, p), in, in * 1e-6f) << in;
        EXPECT_NEAR(CDataManager::FromPrefixByStep(v, p), in, in * 1e-6f) << in;
    }
}

// The number keeps four digits, so the decimals shrink as it grows: 1.500, 20.00, 123.4, 3000. A
// blank prefix still takes its place, which gives two spaces before the unit. dBm takes no prefix,
// so 3000 is not turned into 3.000 k.
TEST(Prefixes, RangeFullScaleTexts)
{
    auto dm = CDataManager::CreateDetached();
    const struct
    {
        enumUnitType units;
        float fullScale;
        const wchar_t* text;
    } cases[] = {
        {UNITS_WATTS, 1500.0f, L"1.500 kW"},
        {UNITS_AMPS, 0.00002f, L"20.00 \u00B5A"},
        {UNITS_WATTS, 0.0f, L"0.000  W"},
        {UNITS_WATTS, 2e-18f, L"0.002 fW"},
        {UNITS_WATTS, 0.002f, L"2.000 mW"},
        {UNITS_DBM, 3.0f, L"3.000  dBm"},
        {UNITS_DBM, 3000.0f, L"3000  dBm"},
        {UNITS_VOLTS, 123.4f, L"123.4  V"},
        {UNITS_WATTS_CM2, 0.5f, L"500.0 mW/cm\u00B2"},
    };
    for (const auto& c : cases)
    {
        dm->SetUnits(0, c.units);
        dm->SetRangeFullScale(0, 4, c.fullScale);
        CString out;
        dm->FormatRangeFullScale(out, 0, 4);
        EXPECT_EQ(out, c.text) << out.ToUtf8();
    }
    // Range 8 gets no full scale in this test and prints as zero. The unit is the one the last row
    // left on channel 0.
    CString out;
    dm->FormatRangeFullScale(out, 0, 8);
    EXPECT_EQ(out, L"0.000  W/cm\u00B2");
}

TEST(BuildDate, MonthDayYearOfTwoDigits)
{
    EXPECT_EQ(CDataManager::FormatBuildDate(L"Jan  5 2021"), L"01/05/21");
    EXPECT_EQ(CDataManager::FormatBuildDate(L"Apr 27 2020"), L"04/27/20");
    EXPECT_EQ(CDataManager::FormatBuildDate(L"Dec 31 2026"), L"12/31/26");
    // A month name that is not recognised counts as January.
    EXPECT_EQ(CDataManager::FormatBuildDate(L"Xyz 14 2022"), L"01/14/22");
    // The program's own build date has the same shape.
    const CString own = CDataManager::FormatBuildDate();
    // The assertion ends the test on a wrong length, so the two reads below stay inside the text.
    ASSERT_EQ(own.GetLength(), 8);
    EXPECT_EQ(own.GetAt(2), L'/');
    EXPECT_EQ(own.GetAt(5), L'/');
    EXPECT_EQ(own, CDataManager::FormatBuildDate(CString(__DATE__)));
}
} // namespace
