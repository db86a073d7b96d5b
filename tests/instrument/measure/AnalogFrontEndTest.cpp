/*
 * Tests the model of the analog front end from both directions: expander bytes are decoded to an
 * amplifier setting, and light is turned into sample words that are converted back to watts,
 * joules or degrees with the instrument's formulas. Program plays the instrument's side of the
 * byte patterns, Cw builds a setup for steady light, and Analog undoes the count conversion.
 * FillSamples takes the page's start time and sample spacing, so consecutive calls must advance
 * the time by one page, 250 x 4 us = 1 ms. The remaining tests cover the noise source and reading
 * a head's optics back from its image.
 */
#include "board/AnalogFrontEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace board;

namespace
{
// The expander bytes the instrument writes for a mode and range, from reset shadows.
struct Shadows
{
    std::uint8_t u23 = 0, u25 = 0, u26 = 0;
};

// In voltage mode neither byte identifies the range alone: ranges 1 to 3 share 0x21 in u25 and
// differ in u26, while ranges 3 to 5 share 0x18 in u26 and differ in u25. The masks keep unrelated
// bits, so range 0 gives u25 = (0x08 & 0x1C) | 0xA1 = 0xA9, and the decoder has to ignore such
// extras.
Shadows Program(int ampMode, int range)
{
    static const std::uint8_t cur[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1C, 0x3C, 0x78};
    static const std::uint8_t v25[6] = {0xA1, 0x21, 0x21, 0x21, 0x41, 0x01};
    static const std::uint8_t v25mask[6] = {0x1C, 0x1C, 0x1C, 0x1C, 0x14, 0x14};
    static const std::uint8_t v26[6] = {0x1C, 0x0C, 0x14, 0x18, 0x18, 0x18};
    Shadows s;
    s.u25 = 0x08; // impedance bit, kept by the patterns
    s.u26 = 0xA1; // filter and EE_DATA bits, kept too
    if (ampMode == 0)
    {
        s.u23 = cur[range];
        s.u25 = 0x06;
        s.u26 = static_cast<std::uint8_t>((s.u26 & 0xE1) | 0x18);
    }
    else
    {
        s.u23 = 0x80;
        s.u25 = static_cast<std::uint8_t>((s.u25 & v25mask[range]) | v25[range]);
        s.u26 = static_cast<std::uint8_t>((s.u26 & 0xE1) | v26[range]);
    }
    return s;
}

// The current amplifier has eight ranges and the voltage amplifier six, hence the varying loop
// bound. A u23 value outside the patterns must be reported as invalid rather than mapped to a
// nearby range.
TEST(FrontEndAmplifier, DecodesEveryPatternTheInstrumentWrites)
{
    for (int mode = 0; mode < 2; ++mode)
        for (int r = 0; r < (mode ? 6 : 8); ++r)
        {
            const Shadows s = Program(mode, r);
            const AmplifierSetting a = DecodeAmplifier(s.u23, s.u25, s.u26);
            EXPECT_TRUE(a.valid) << mode << "/" << r;
            EXPECT_EQ(a.ampMode, mode);
            EXPECT_EQ(a.range, r) << "mode " << mode;
        }
    // SetAmpMode(0) alone leaves the current amplifier on range 7.
    EXPECT_EQ(DecodeAmplifier(0x78, 0x06, 0x18).range, 7);
    EXPECT_FALSE(DecodeAmplifier(0x55, 0, 0).valid);
}

TEST(FrontEndAmplifier, AttenuatorBitIsActiveLow)
{
    EXPECT_TRUE(AttenuatorIn(0x00));
    EXPECT_FALSE(AttenuatorIn(0x80));
}

struct CountCase
{
    int ampMode;
    int range;
    double analog;
    int expected; // -1: check the round trip instead
};

class FrontEndCount : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(FrontEndCount, AnalogValueToCount)
{
    const CountCase c = GetParam();
    const AnalogCalibration cal = DefaultCalibration();
    const AmplifierSetting amp{c.ampMode, c.range, true};
    const std::uint16_t n = CountOf(c.analog, cal, amp);
    if (c.expected >= 0)
    {
        EXPECT_EQ(n, c.expected);
        return;
    }
    const double g = c.ampMode ? cal.voltGain[c.range] : cal.currGain[c.range];
    const double o = c.ampMode ? cal.voltOffset[c.range] : cal.currOffset[c.range];
    EXPECT_NEAR(n * g + o, c.analog, g * 0.5 + 1e-18);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontEndCount,
                         ::testing::Values(
                             // 0.2 mA on the 2.5 mA current range, 1 V on the 2.5 V voltage range.
                             CountCase{0, 6, 2e-4, -1}, CountCase{1, 3, 1.0, -1},
                             CountCase{0, 0, 1e-9, -1},
                             // Zero reads mid-scale (32767.5 on the default board).
                             CountCase{0, 3, 0.0, -1}, CountCase{1, 5, 0.0, -1},
                             // Saturation at both ends.
                             CountCase{0, 3, 1.0, 65535}, CountCase{0, 3, -1.0, 0},
                             CountCase{1, 0, 100.0, 65535}));

// A default-constructed setting is not valid. NaN needs its own check because it compares false
// with both clipping limits and has no defined conversion to an integer.
TEST(FrontEndCount, InvalidSettingReadsMidScale)
{
    EXPECT_EQ(CountOf(1.0, DefaultCalibration(), AmplifierSetting{}), 32768);
    EXPECT_EQ(CountOf(NAN, DefaultCalibration(), AmplifierSetting{0, 3, true}), 32768);
}

// The instrument's formula for the thermistor word.
double ThermistorCelsius(std::uint16_t n, const float c[3])
{
    const float x = n * 0.0007629511f - 25.0f;
    const double L = std::log(1000.0 * x);
    return 1e7 / (c[0] * 10000.0 + (c[1] * 1000.0 + c[2] * L * L) * L) - 273.15;
}

// Full count is 65535 x 0.0007629511 - 25 = 25 kOhm, so a colder, higher-resistance thermistor
// saturates. At 25 C the count is 35 / 0.0007629511, about 45874.
TEST(FrontEndThermistor, CountRoundTripsThroughTheInstrumentsFormula)
{
    const float defaults[3] = {1.129241f, 2.341077f, 0.8775468f};
    const float none[3] = {0, 0, 0};
    for (double t : {10.0, 25.0, 40.0, 60.0})
    {
        EXPECT_NEAR(ThermistorCelsius(ThermistorCount(t, defaults), defaults), t, 0.05) << t;
        // Without own coefficients the head uses the defaults, and so does the model.
        EXPECT_EQ(ThermistorCount(t, none), ThermistorCount(t, defaults));
    }
    // Below about 5 C the thermistor is beyond the 25 kOhm the word can carry.
    EXPECT_EQ(ThermistorCount(0.0, defaults), 65535);
    // A 10 kOhm thermistor at 25 C.
    EXPECT_NEAR(ThermistorCount(25.0, defaults), (10.0 + 25.0) / 0.0007629511, 30);
}

// 550 lies midway between 500 and 600, so 0.3 and 0.5 give 0.4, and the attenuated column gives
// 0.04. A wavelength below the table takes the first entry. With the serial cleared, asking for
// the attenuated value returns the plain one.
TEST(FrontEndHead, ResponsivityInterpolatesTheTable)
{
    HeadDescription h;
    h.table = {{400, 0.2f, 0.02f}, {500, 0.3f, 0.03f}, {600, 0.5f, 0.05f}};
    h.attSerial = "A1";
    EXPECT_DOUBLE_EQ(HeadResponsivity(h, 500, false), 0.3f);
    EXPECT_NEAR(HeadResponsivity(h, 550, false), 0.4, 1e-6);
    EXPECT_NEAR(HeadResponsivity(h, 550, true), 0.04, 1e-6);
    EXPECT_DOUBLE_EQ(HeadResponsivity(h, 0, false), 0.2f);
    h.attSerial.clear();
    EXPECT_NEAR(HeadResponsivity(h, 550, true), 0.4, 1e-6);
}

FrontEndSetup Cw(double watts, double resp, int ampMode, int range)
{
    FrontEndSetup s;
    s.light.power = watts;
    s.responsivity = resp;
    s.amp = AmplifierSetting{ampMode, range, true};
    return s;
}

// The count is in the low 16 bits; marker and trigger flags sit above it and must be masked off
// first.
double Analog(std::uint32_t word, const FrontEndSetup& s)
{
    const int r = s.amp.range;
    const double g = s.amp.ampMode ? s.cal.voltGain[r] : s.cal.currGain[r];
    const double o = s.amp.ampMode ? s.cal.voltOffset[r] : s.cal.currOffset[r];
    return (word & 0xFFFF) * g + o;
}

// Forty pages give 10000 samples, so the mean's own scatter is 1e-5 / 100 = 1e-7 W, well inside
// the tolerance of 1e-6. One count is about 4e-7 W, small against the noise.
TEST(FrontEndSamples, ContinuousLightGivesItsCurrentWithNoiseAroundIt)
{
    FrontEndSetup s = Cw(1e-3, 0.2, 0, 6);
    s.light.noise = 1e-5;
    AnalogFrontEnd fe(7);
    std::vector<std::uint32_t> w(250);
    double sum = 0, sq = 0;
    for (int k = 0; k < 40; ++k)
    {
        fe.FillSamples(s, k * 1e-3, 4e-6, w.data(), 250);
        for (auto v : w)
        {
            const double p = Analog(v, s) / 0.2;
            sum += p;
            sq += p * p;
        }
    }
    const double mean = sum / 10000, sd = std::sqrt(sq / 10000 - mean * mean);
    EXPECT_NEAR(mean, 1e-3, 1e-6);
    EXPECT_NEAR(sd, 1e-5, 2e-6);
}

// Checks the first four moments (0, 1, 0 and 3 for a normal distribution), the central shares and
// the tails. About 6.3e-5 of the values lie beyond 4 deviations, some 13 of 200000, hence the
// bounds of 0 and 30. The fixed seed makes the result repeatable.
TEST(FrontEndNoise, StandardNormalOfItsSeed)
{
    constexpr int kN = 200000;
    NormalSource n(7);
    double sum = 0, sq = 0, cube = 0, fourth = 0;
    // Shares within 1, 2 and 3 standard deviations, and beyond 4.
    int within[3] = {0, 0, 0}, beyond4 = 0;
    std::vector<double> first;
    for (int i = 0; i < kN; ++i)
    {
        const double x = n();
        if (i < 8) first.push_back(x);
        sum += x;
        sq += x * x;
        cube += x * x * x;
        fourth += x * x * x * x;
        for (int k = 0; k < 3; ++k)
            within[k] += std::fabs(x) < k + 1;
        beyond4 += std::fabs(x) > 4;
    }
    EXPECT_NEAR(sum / kN, 0.0, 0.01);
    EXPECT_NEAR(sq / kN, 1.0, 0.01);
    EXPECT_NEAR(cube / kN, 0.0, 0.03);
    EXPECT_NEAR(fourth / kN, 3.0, 0.06);
    const double share[3] = {0.6827, 0.9545, 0.9973};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(static_cast<double>(within[k]) / kN, share[k], 0.004) << k + 1 << " sd";
    EXPECT_GT(beyond4, 0);
    EXPECT_LT(beyond4, 30);

    // The same seed gives the same numbers, another seed others.
    NormalSource again(7), other(8);
    for (double x : first)
        EXPECT_EQ(again(), x);
    int same = 0;
    for (double x : first)
        same += other() == x;
    EXPECT_EQ(same, 0);
}

// Polarity -1 turns 1 mW x 0.2 A/W into -0.2 mA, and the trigger level is carried by each of the
// ten words.
TEST(FrontEndSamples, TriggerLevelAndPolarity)
{
    FrontEndSetup s = Cw(1e-3, 0.2, 0, 6);
    s.light.trigger = true;
    s.polarity = -1;
    AnalogFrontEnd fe;
    std::uint32_t w[10];
    fe.FillSamples(s, 0, 4e-6, w, 10);
    for (auto v : w)
    {
        EXPECT_TRUE(v & kTriggerInput);
        EXPECT_NEAR(Analog(v, s), -2e-4, 1e-7);
    }
}

// 500 pages of 1 ms make 0.5 s, exactly one time constant, so the lagged power has covered 1 - 1/e
// = 63.2 % of the step.
TEST(FrontEndSamples, ThermalHeadFollowsItsTimeConstant)
{
    FrontEndSetup s = Cw(1.0, 0.25, 1, 3);
    s.timeConstant = 0.5;
    AnalogFrontEnd fe;
    std::vector<std::uint32_t> w(250);
    for (int k = 0; k < 500; ++k)
        fe.FillSamples(s, k * 1e-3, 4e-6, w.data(), 250);
    EXPECT_NEAR(fe.LaggedPower(), 1.0 - std::exp(-1.0), 1e-3);
}

// At 2000 Hz the period is 0.5 ms or 125 samples, which puts peaks at 0 and 125. A baseline marker
// comes two samples before its peak, at 123 for the second pulse. Samples between pulses may
// differ from zero by one count.
TEST(FrontEndSamples, PulsesCarryMarkersAndTheirEnergy)
{
    FrontEndSetup s;
    s.inputSelect = kInputPulse;
    s.light.pulseEnergy = 1e-3;
    s.light.pulseRate = 2000.0; // two pulses per page
    s.responsivity = 50.0;      // V/J
    s.amp = AmplifierSetting{1, 3, true};
    AnalogFrontEnd fe;
    std::uint32_t w[250];
    fe.FillSamples(s, 1e-3, 4e-6, w, 250);
    int peaks = 0, baselines = 0;
    for (int i = 0; i < 250; ++i)
    {
        if (w[i] & kPeakMarker)
        {
            ++peaks;
            // The instrument's pulse value: -(pulse gain) x analog / responsivity.
            EXPECT_NEAR(-s.cal.pulseGain * Analog(w[i], s) / 50.0, 1e-3, 2e-6);
        }
        else
            EXPECT_NEAR(Analog(w[i], s), 0.0, s.cal.voltGain[3]);
        baselines += (w[i] & kBaselineMarker) ? 1 : 0;
    }
    EXPECT_EQ(peaks, 2);
    EXPECT_EQ(baselines, 1); // the pulse at index 0 has its baseline in the previous page
    EXPECT_TRUE(w[0] & kPeakMarker);
    EXPECT_TRUE(w[125] & kPeakMarker);
    EXPECT_TRUE(w[123] & kBaselineMarker);
}
} // namespace

namespace
{
// Compares decoded optics with the description the image was built from. The midpoint wavelength
// checks interpolation on the decoded table, where coding errors of both neighbours enter.
TEST(FrontEndHead, OpticsReadBackFromEveryDefaultHeadsImage)
{
    for (int family = 1; family <= 5; ++family)
    {
        const HeadDescription h = DefaultHead(family);
        const HeadOptics o = DecodeHeadOptics(BuildHeadImage(h));
        ASSERT_TRUE(o.valid) << family;
        EXPECT_EQ(o.family, family);
        EXPECT_EQ(o.attenuator, !h.attSerial.empty());
        if (h.timeConstant > 0)
            EXPECT_NEAR(o.timeConstant, h.timeConstant, 1e-5 * h.timeConstant);
        else
            EXPECT_EQ(o.timeConstant, 0.0);
        ASSERT_EQ(o.table.size(), h.table.size());
        for (size_t i = 0; i < h.table.size(); ++i)
        {
            EXPECT_EQ(o.table[i].wavelength, h.table[i].wavelength);
            // The compact code keeps 12 bits of mantissa.
            EXPECT_NEAR(o.table[i].responsivity, h.table[i].responsivity,
                        h.table[i].responsivity / 2048);
        }
        const double w = (h.startWavelength + h.endWavelength) / 2.0;
        EXPECT_NEAR(HeadResponsivity(ToDescription(o), w, false), HeadResponsivity(h, w, false),
                    HeadResponsivity(h, w, false) / 1000);
    }
}

// Covers an image filled with 0xFF and one of just 100 bytes; both must be refused without
// yielding a head.
TEST(FrontEndHead, BlankImageIsNoHead)
{
    EXPECT_FALSE(DecodeHeadOptics(std::vector<std::uint8_t>(2048, 0xFF)).valid);
    EXPECT_FALSE(DecodeHeadOptics(std::vector<std::uint8_t>(100, 1)).valid);
}
} // namespace
