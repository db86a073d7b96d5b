// Head images built by the board's image builder, decoded by the detector record.
#include "BoardHeads.h"
#include "board/HeadImage.h"
#include "instrument/DetectorData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using board::BuildHeadImage;
using board::DefaultHead;
using board::HeadDescription;

// The FALSE keeps the constructor from reading a head, so the image passed in is the record's one
// source of data. The record comes back even when DecodeImage fails, because
// BadChecksumLeavesTheInvalidDefaults inspects what such a record holds.
std::unique_ptr<CDetectorData> Decode(const std::vector<std::uint8_t>& img, BOOL* ok = nullptr)
{
    auto r = std::make_unique<CDetectorData>(0, 0, FALSE);
    const BOOL v = r->DecodeImage(img.data(), static_cast<UINT>(img.size()));
    if (ok) *ok = v;
    return r;
}

// The rest of the description stays that of the default head, so a difference between two results
// comes from the model name alone.
HeadDescription WithModel(const char* model, int family = 2)
{
    HeadDescription h = DefaultHead(family);
    h.model = model;
    return h;
}

// Settings expected after decoding a head of this family. They are compared with these constants
// and not with fields of the description.
struct FamilyCase
{
    int family;
    int mode, rangeMode, range, analogFilter, digitalFilter;
};

class FamilyImage : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P(FamilyImage, DecodesIdentityTablesAndFamilyDefaults)
{
    const FamilyCase c = GetParam();
    const HeadDescription h = DefaultHead(c.family);
    BOOL ok = FALSE;
    auto r = Decode(BuildHeadImage(h), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(r->IsValid());
    EXPECT_EQ(r->GetFamily(), c.family);
    EXPECT_EQ(r->GetModel(), CString(h.model.c_str()));
    EXPECT_EQ(r->GetSerNumber(), CString(h.serial.c_str()));
    EXPECT_EQ(r->GetCalDate(), CString(h.calDate.c_str()));
    EXPECT_EQ(r->GetUnits(), CString(h.units.c_str()));
    EXPECT_EQ(r->GetStartWavelength(), h.startWavelength);
    // The initial wavelength and, below, the spot size have no expected value of their own: they
    // start as copies of the start wavelength and the area.
    EXPECT_EQ(r->GetInitWavelength(), h.startWavelength);
    EXPECT_EQ(r->GetEndWavelength(), h.endWavelength);
    EXPECT_FLOAT_EQ(r->GetArea(), h.area);
    EXPECT_FLOAT_EQ(r->GetSpotSize(), h.area);
    EXPECT_FLOAT_EQ(r->GetSatLevel(), h.satLevel);
    EXPECT_FLOAT_EQ(r->GetRiseTime(), h.riseTime);
    // The stored time constant is scaled by 0.33377835 when it is decoded, as
    // AllOnesFloatsReadAsMinusOne shows, so a round trip can lose the last bits. The added 1e-7
    // keeps the tolerance above zero for a time constant of 0.
    EXPECT_NEAR(r->GetTimeConstant(), h.timeConstant, 1e-6 * std::fabs(h.timeConstant) + 1e-7);
    // Type 3 is also what ModelRules expects for a name that matches no rule, such as TP-2000.
    EXPECT_EQ(r->GetThermopileType(), 3);
    EXPECT_EQ(r->GetMeasMode(), c.mode);
    EXPECT_EQ(r->GetRangeMode(), c.rangeMode);
    EXPECT_EQ(r->GetRange(), c.range);
    EXPECT_EQ(r->GetAnalogFilter(), c.analogFilter);
    EXPECT_EQ(r->GetDigitalFilter(), c.digitalFilter);
    EXPECT_EQ(r->GetDisplayPrecision(), 4);
    EXPECT_EQ(r->GetMeasTimeout(), 1000);
    // Decoding fills many remembered settings but must not mark the record as changed by the user.
    EXPECT_FALSE(r->IsDirty());
    ASSERT_EQ(r->GetNumPoints(), h.table.size());
    // Table points answer their value within the compact code's 12-bit mantissa.
    for (const auto& p : h.table)
        EXPECT_NEAR(r->GetResponsivity(static_cast<short>(p.wavelength), FALSE), p.responsivity,
                    p.responsivity / 4096.0)
            << p.wavelength;
    // Neutral model names: no model rule, no configuration from the name.
    EXPECT_EQ(r->HasAttSwitch(), (h.configuration & 0x4001) == 0x4001);
    // Presence follows from the attenuator's serial number, not from the attenuated column of the
    // table.
    EXPECT_EQ(r->GetAttPresent(), h.attSerial.empty() ? 0 : 1);
}

// The values stand in the order family, mode, range mode, range, analog filter, digital filter.
// Family 3 gets analog filter 1 because its rise time of 2e-5 s lies between the steps at 5e-6 and
// 1e-4 checked in FamilyThreeAnalogFilterFollowsRiseTime.
INSTANTIATE_TEST_SUITE_P(Families, FamilyImage,
                         ::testing::Values(FamilyCase{1, 1, 1, 6, 4, 10000},
                                           FamilyCase{2, 1, 1, 5, 3, 0},
                                           FamilyCase{3, 6, 1, 5, 1, 0}, // rise 2e-5 s
                                           FamilyCase{4, 1, 1, 6, 4, 0},
                                           FamilyCase{5, 1, 1, 5, 4, 0}));

// Each value is a small multiple of a power of two, for example 0.1875 = 3/16, so it fits the
// 12-bit mantissa without rounding and can be compared for equality.
TEST(HeadImage, ExactValuesSurviveTheCompactCode)
{
    HeadDescription h = DefaultHead(1);
    // Without an attenuator serial number the attenuated column is ignored and the lookups with
    // TRUE would answer the default 1.0.
    h.attSerial = "AT1";
    h.table = {{400, 0.5f, 0.125f}, {450, 0.75f, 0.1875f}, {700, 3.0f, 0.03125f}};
    h.endWavelength = 700;
    auto r = Decode(BuildHeadImage(h));
    EXPECT_EQ(r->GetResponsivity(450, FALSE), 0.75f);
    EXPECT_EQ(r->GetResponsivity(700, FALSE), 3.0f);
    EXPECT_EQ(r->GetResponsivity(400, TRUE), 0.125f);
    EXPECT_EQ(r->GetResponsivity(700, TRUE), 0.03125f);
    EXPECT_EQ(r->GetAttSerNumber(), CString(L"AT1"));
    EXPECT_EQ(r->GetAttPresent(), 1);
    EXPECT_EQ(r->GetAttStatus(), 1);
}

TEST(HeadImage, TextsAreStoredInTheSystemCodePageAndCutToTheirField)
{
    HeadDescription h = DefaultHead(1);
    h.model = "PD-\xc2\xb5W-123456789012345678"; // "PD-µW-..." in UTF-8, longer than 20
    h.units = "";
    auto img = BuildHeadImage(h);
    // The model text starts at offset 513, so its fourth character lands at 516. The two UTF-8
    // bytes C2 B5 have become the single byte B5.
    EXPECT_EQ(img[516], 0xB5);
    auto r = Decode(img);
    // The cut counts converted characters: the 6 of "PD-µW-" plus 14 digits fill the field of 20.
    EXPECT_EQ(r->GetModel(), CString(L"PD-\u00b5W-12345678901234"));
    // An empty text reads back as one space, not as an empty string.
    EXPECT_EQ(r->GetUnits(), CString(L" "));
}

// The lower limit of a step belongs to the step: 4.9e-6 still gives filter 0, while 5e-6 gives 1
// and 1e-4 gives 2.
TEST(HeadImage, FamilyThreeAnalogFilterFollowsRiseTime)
{
    const struct
    {
        float rise;
        int filter;
    } cases[] = {{1e-6f, 0}, {4.9e-6f, 0}, {5e-6f, 1}, {3e-5f, 1},
                 {1e-4f, 2}, {0.0005f, 3}, {2.0f, 3}};
    for (const auto& c : cases)
    {
        HeadDescription h = DefaultHead(3);
        h.riseTime = c.rise;
        EXPECT_EQ(Decode(BuildHeadImage(h))->GetAnalogFilter(), c.filter) << c.rise;
    }
}

TEST(HeadImage, BadChecksumLeavesTheInvalidDefaults)
{
    auto img = BuildHeadImage(DefaultHead(2));
    img[700] ^= 0x01; // in an unused area: only the checksum notices
    // Starts as TRUE so that the check below proves the failure was really reported.
    BOOL ok = TRUE;
    auto r = Decode(img, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(r->IsValid());
    // Family 0 is no real family; it marks a record without a valid head. The texts, limits and
    // range below are what a caller sees if it uses such a record anyway.
    EXPECT_EQ(r->GetFamily(), 0);
    EXPECT_EQ(r->GetModel(), CString(L"Invalid Cal."));
    EXPECT_EQ(r->GetSerNumber(), CString(L"Invalid Cal."));
    EXPECT_EQ(r->GetAttSerNumber(), CString(L"Invalid Cal."));
    EXPECT_EQ(r->GetCalDate(), CString(L"Invalid Cal."));
    EXPECT_EQ(r->GetUnits(), CString(L"W"));
    EXPECT_EQ(r->GetAttUnits(), CString(L"W"));
    EXPECT_EQ(r->GetStartWavelength(), 190);
    EXPECT_EQ(r->GetEndWavelength(), 2550);
    EXPECT_FLOAT_EQ(r->GetSatLevel(), 0.001f);
    EXPECT_EQ(r->GetRange(), 6);
}

TEST(HeadImage, ChecksumIsTheOnesComplementByteSum)
{
    // All bytes zero but one: sum 0x0102, checksum ~0x0102.
    std::vector<std::uint8_t> img(2048, 0);
    img[10] = 0x01;
    img[11] = 0x01;
    img[12] = 0x00;
    // The two bytes of 1 add up to 2, and ~2 in 16 bits is 0xFFFD, which is -3 as a signed value.
    // Bytes are summed one by one, not as 16-bit words.
    EXPECT_EQ(board::HeadImageChecksum(img), static_cast<std::int16_t>(~0x0002 & 0xFFFF));
    // The end-around carry: 0xFF x 2046 bytes.
    std::vector<std::uint8_t> ff(2048, 0xFF);
    std::uint32_t sum = 0;
    // 2046 is the image size less the two checksum bytes. The plain sum 2046 x 255 = 521730
    // overflows 16 bits seven times; each carry is added back in, which leaves 0xF609 and a
    // checksum of 0x09F6.
    for (int i = 0; i < 2046; ++i)
    {
        sum += 0xFF;
        if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
    }
    EXPECT_EQ(board::HeadImageChecksum(ff), static_cast<std::int16_t>(~sum & 0xFFFF));
    // The bytes of the checksum itself do not count.
    ff[633] = 0;
    ff[634] = 0;
    EXPECT_EQ(board::HeadImageChecksum(ff), static_cast<std::int16_t>(~sum & 0xFFFF));
}

// Four bytes of 0xFF form a NaN, which would spread through later arithmetic and fail each
// comparison, so the decoder turns them into -1.
TEST(HeadImage, AllOnesFloatsReadAsMinusOne)
{
    auto img = BuildHeadImage(DefaultHead(2));
    // Start offsets of five four-byte floats in the image.
    for (int at : {603, 607, 615, 627, 637})
        for (int i = 0; i < 4; ++i)
            img[at + i] = 0xFF;
    // The edit changed the byte sum. Without a new checksum the image would be rejected before a
    // float is read.
    board::SealHeadImage(img);
    auto r = Decode(img);
    ASSERT_TRUE(r->IsValid());
    EXPECT_EQ(r->GetRiseTime(), -1.0f);
    // The replacement by -1 comes before the scaling, so the factor still applies to it.
    EXPECT_EQ(r->GetTimeConstant(), -1.0f * 0.33377835f);
    EXPECT_EQ(r->GetSatLevel(), -1.0f);
    EXPECT_EQ(r->GetFallTime(), -1.0f);
}

TEST(HeadImage, EmptyAttenuatorSerialMeansNoAttenuatedTable)
{
    HeadDescription h = DefaultHead(1);
    h.attSerial = "AT9";
    h.table = {{400, 0.5f, 0.25f}, {500, 0.5f, 0.25f}};
    auto img = BuildHeadImage(h);
    // Erase the attenuator serial number only; the attenuated table is still there.
    for (int i = 540; i < 547; ++i)
        img[i] = 0;
    // Sealing again makes the image valid, so the missing table can be blamed on the empty serial
    // number alone.
    board::SealHeadImage(img);
    auto r = Decode(img);
    EXPECT_EQ(r->GetAttSerNumber(), CString(L" "));
    EXPECT_EQ(r->GetAttPresent(), 0);
    EXPECT_EQ(r->GetAttStatus(), 0);
    EXPECT_EQ(r->GetResponsivity(400, TRUE), 1.0f); // default, not 0.25
    EXPECT_EQ(r->GetResponsivity(400, FALSE), 0.5f);
}

// The name can change the shown model and select the thermopile type. "561P-HP-01" also contains
// "561P-H" but must give 1 and not 0, so the longer pattern has to win. "HP561P" contains 561P and
// still keeps the default 3.
TEST(HeadImage, ModelRules)
{
    const struct
    {
        const char* model;
        const wchar_t* shown;
        int thermopile;
    } cases[] = {
        {"XX561JABC", L"561E", 3},      {"561P-HP-01", L"561P-HP-01", 1},
        {"561P-H-01", L"561P-H-01", 0}, {"561P052-19", L"561P052-19", 2},
        {"HP561P", L"HP561P", 3},       {"A662P-114-27", L"A662P-114-27", 4},
        {"TP-2000", L"TP-2000", 3},
    };
    for (const auto& c : cases)
    {
        auto r = Decode(BuildHeadImage(WithModel(c.model)));
        EXPECT_EQ(r->GetModel(), CString(c.shown)) << c.model;
        EXPECT_EQ(r->GetThermopileType(), c.thermopile) << c.model;
    }
}

// For XIG and XIR names a fixed level replaces the stored 10.0. The stored float must still be
// stepped over, or the fall time would be read from the wrong bytes.
TEST(HeadImage, SaturationLevelRuleKeepsLaterFieldsInPlace)
{
    // The first pair is spelled out because the element type of the list is deduced from it.
    for (const auto& [model, sat] : {std::pair{"XIG-1", 0.25f}, {"XIR-1", 0.4f}, {"XX-1", 10.0f}})
    {
        HeadDescription h = WithModel(model);
        h.satLevel = 10.0f;
        h.fallTime = 0.125f;
        h.impedance = 50.0f;
        auto r = Decode(BuildHeadImage(h));
        EXPECT_FLOAT_EQ(r->GetSatLevel(), sat) << model;
        EXPECT_FLOAT_EQ(r->GetFallTime(), 0.125f) << model;
    }
}

// The bits of 0x0005 take effect if 0x4000 is set or the name contains 661: the same 0x0005 gives
// an attenuator switch and a readback thermistor for X661-1 but neither for XX-1. Temperature
// compensation follows the name in these four cases.
TEST(HeadImage, ConfigurationWord)
{
    const struct
    {
        const char* model;
        std::uint16_t config;
        BOOL att, temp, rdbk;
    } cases[] = {
        {"XX-1", 0x4005, 1, 0, 1},
        {"X661-1", 0x0005, 1, 1, 1},
        {"XX-1", 0x0005, 0, 0, 0},
        {"X661-1", 0x4002, 0, 1, 0},
    };
    for (const auto& c : cases)
    {
        HeadDescription h = WithModel(c.model);
        h.configuration = c.config;
        auto r = Decode(BuildHeadImage(h));
        EXPECT_EQ(r->HasAttSwitch(), c.att) << c.model << c.config;
        EXPECT_EQ(r->HasTempComp(), c.temp) << c.model << c.config;
        EXPECT_EQ(r->HasRdbkTherm(), c.rdbk) << c.model << c.config;
    }
}

TEST(HeadImage, ThermistorCoefficientsFallBackUnlessAllPositive)
{
    HeadDescription h = DefaultHead(4);
    float out[3];
    Decode(BuildHeadImage(h))->GetRdbkThermCoeffs(out);
    EXPECT_FLOAT_EQ(out[0], h.rdbkThermCoeffs[0]);
    EXPECT_FLOAT_EQ(out[2], h.rdbkThermCoeffs[2]);
    // One coefficient that is not positive discards the whole set, so out[0] changes too although
    // its stored value was good.
    h.rdbkThermCoeffs[1] = 0.0f;
    Decode(BuildHeadImage(h))->GetRdbkThermCoeffs(out);
    EXPECT_FLOAT_EQ(out[0], 1.129241f);
    EXPECT_FLOAT_EQ(out[1], 2.341077f);
    EXPECT_FLOAT_EQ(out[2], 0.8775468f);
}

TEST(HeadImage, BuilderRefusesWhatTheFormatCannotHold)
{
    HeadDescription h = DefaultHead(1);
    // ExactValuesSurviveTheCompactCode builds a step of 250 nm, so the limit lies between that and
    // 300.
    h.table = {{400, 1.0f, 1.0f}, {700, 1.0f, 1.0f}}; // step of 300 nm
    EXPECT_THROW(BuildHeadImage(h), board::HeadImageError);
    // The ratio of 1.0 to 1e-9 is about 2 to the power of 30.
    h.table = {{400, 1.0f, 1.0f}, {410, 1e-9f, 1.0f}}; // exponents too far apart
    EXPECT_THROW(BuildHeadImage(h), board::HeadImageError);
    h.table = {{410, 1.0f, 1.0f}}; // does not start at the start wavelength
    EXPECT_THROW(BuildHeadImage(h), board::HeadImageError);
    EXPECT_THROW(DefaultHead(6), board::HeadImageError);
}

TEST(HeadImage, ConstructorReadsUpToFiveTimes)
{
    BoardHeads ee;
    ee.Plug(1, BuildHeadImage(DefaultHead(5)));
    ee.CorruptImageReads(1, 4);
    CDetectorData good(1, 3, TRUE);
    EXPECT_TRUE(good.IsValid());
    EXPECT_EQ(ee.ImageReads(1), 5);

    ee.CorruptImageReads(1, 5);
    CDetectorData bad(1, 3, TRUE);
    EXPECT_FALSE(bad.IsValid());
    EXPECT_EQ(ee.ImageReads(1), 10);
    EXPECT_EQ(bad.GetModel(), CString(L"Invalid Cal."));
}
} // namespace
