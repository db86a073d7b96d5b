// The needle meter made from its record: scale numbers per range and unit, the needle's
// angle for a fraction of full scale, zoom steps, status texts, the held-maximum needle,
// spans and readings that cannot be drawn, and refreshes racing paints.
#include "MeterChartFixture.h"

#include "ui/controls/graphics/AnalogMeter.h"

#include <thread>

using namespace meterchart;

namespace
{
const auto* g_env = ::testing::AddGlobalTestEnvironment(new KeysEnvironment);

constexpr int kMeterId = 30;
// The meter's place on the screen and its colours: fore PARAMETER, back BACKGROUND,
// reading MEASURE_COLOR, needle PEAK_FILL, second needle BAR_FILL.
const CRect kMeterRect(10, 24, 310, 190);
const COLORREF kFore = Night(4), kBack = Night(5), kReadingColour = Night(0), kNeedle = Night(2),
               kSecond = Night(1);
// W = 300: radii 140 and 145 around client (150, 155).
const CPoint kCentre(10 + 150, 24 + 155);
constexpr double kRx = 140, kRy = 145;

const std::string kMeterRecord =
    "<control id=\"30\" channels=\"3\"><type>ANALOGMETER</type>"
    "<xpos>10</xpos><ypos>24</ypos><width>300</width><height>166</height>"
    "<channel>PRIMARY</channel><forecolor>PARAMETER</forecolor>"
    "<backcolor>BACKGROUND</backcolor><hilightc>MEASURE_COLOR</hilightc>"
    "<peakcolor>PEAK_FILL</peakcolor><mincolor>BAR_FILL</mincolor></control>";

// The angle of a value on a scale: 20 degrees at the minimum, 160 at the maximum.
double AngleOf(double fraction)
{
    return 20.0 + 140.0 * std::clamp(fraction, 0.0, 1.0);
}
// Whether a needle of colour c points at the angle: its colour four fifths of the way
// out, and not 12 degrees either side.
bool NeedleAt(double degrees, COLORREF c, double out = 0.8)
{
    return NearColour(OnEllipse(kCentre, degrees, kRx * out, kRy * out), c) &&
           !NearColour(OnEllipse(kCentre, degrees - 12, kRx * out, kRy * out), c) &&
           !NearColour(OnEllipse(kCentre, degrees + 12, kRx * out, kRy * out), c);
}
} // namespace

class AnalogMeterTest : public GraphicsTest
{
protected:
    CAnalogMeter* Start() { return StartOne<CAnalogMeter>(kMeterRecord, kMeterId); }
};

TEST_F(AnalogMeterTest, ScaleNumbersFollowTheRangeAndItsUnit)
{
    struct Case
    {
        const char* name;
        float fullScale;
        enumUnitType unit;
        float min, max;
        const wchar_t* format;
        std::vector<const wchar_t*> numbers;
        double needle; // the reading, half the full scale, as a fraction of the scale
    };
    const Case cases[] = {
        {"2 mW",
         0.002f,
         UNITS_WATTS,
         0,
         2,
         L"%.3f",
         {L"0.000", L"0.500", L"1.000", L"1.500", L"2.000 mW"},
         0.5},
        {"20 W",
         20.0f,
         UNITS_WATTS,
         0,
         20,
         L"%.2f",
         {L"0.00", L"5.00", L"10.00", L"15.00", L"20.00  W"},
         0.5},
        {"200 uA",
         0.0002f,
         UNITS_AMPS,
         0,
         200,
         L"%.1f",
         {L"0.0", L"50.0", L"100.0", L"150.0", L"200.0 \u00b5A"},
         0.5},
        {"dBm from -80",
         10.0f,
         UNITS_DBM,
         -80,
         10,
         L"%.2f",
         {L"-80.00", L"-57.50", L"-35.00", L"-12.50", L"10.00  dBm"},
         85.0 / 90.0},
    };
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DM()->SetUnits(0, c.unit);
        DM()->SetRangeFullScale(0, 1, c.fullScale);
        SetReading(c.fullScale / 2);
        RefreshAndPaint();
        EXPECT_FLOAT_EQ(m->GetScaleMin(), c.min);
        EXPECT_FLOAT_EQ(m->GetScaleMax(), c.max);
        EXPECT_EQ(m->GetLabelFormat(), c.format);
        for (const wchar_t* n : c.numbers)
            EXPECT_TRUE(probe::FindText(n))
                << CString(n).ToUtf8() << " in " << probe::TextIn(kMeterRect).ToUtf8();
        EXPECT_TRUE(NeedleAt(AngleOf(c.needle), kNeedle));
    }
    // The dial, its colours and the reading in the large font.
    EXPECT_EQ(probe::Pixel(kMeterRect.left + 20, kMeterRect.top + 150), kBack);
    EXPECT_GT(probe::CountPixels(kMeterRect, kFore), 100);
    SaveScreen("gauge-dBm");
    // Another colour scheme draws the dial again in its colours.
    m_frame->SetScheme(1);
    platform::gui::PaintNow();
    EXPECT_EQ(probe::Pixel(kMeterRect.left + 20, kMeterRect.top + 150), kDayBackground);
    m_frame->SetScheme(0);
}

TEST_F(AnalogMeterTest, NeedleAngleAndReadingFollowTheFractionOfFullScale)
{
    struct Case
    {
        float lmv;
        double angle;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0.0f, AngleOf(0), L"0.000  W"},
        {0.0005f, AngleOf(0.25), L"0.500 mW"},
        {0.001f, AngleOf(0.5), L"1.000 mW"},
        {0.0015f, AngleOf(0.75), L"1.500 mW"},
        {0.002f, AngleOf(1), L"2.000 mW"},
        {0.005f, AngleOf(1), L"5.000 mW"},
        {FLT_MAX, AngleOf(1), L"\u2212\u2212\u2212\u2212\u2212"},
    };
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lmv);
        SetReading(c.lmv);
        RefreshAndPaint();
        EXPECT_EQ(m->GetText(), c.text);
        EXPECT_TRUE(probe::FindText(c.text));
        EXPECT_TRUE(NeedleAt(c.angle, kNeedle));
        if (c.lmv == 0.001f) SaveScreen("gauge-1mW");
    }
    EXPECT_EQ(probe::CountPixels(kMeterRect, kReadingColour) > 0, true);
}

TEST_F(AnalogMeterTest, ZoomStepsAroundTheNeedleUntilTheSpanIsTooSmall)
{
    struct Step
    {
        const char* action; // "in", "out", "out over range"
        const wchar_t* text;
        float min, max;
    };
    const Step steps[] = {
        {"in", L"5x", 0.8f, 1.2f},      {"in", L"10x", 0.9f, 1.1f},
        {"in", L"15x", 0.934f, 1.066f}, {"in", L"25x", 0.96f, 1.04f},
        {"in", L"50x", 0.98f, 1.02f},   {"in", L"50x", 0.98f, 1.02f},
        {"out", L"25x", 0.96f, 1.04f},  {"out over range", L"1x", 0.0f, 2.0f},
        {"out", L"1x", 0.0f, 2.0f},
    };
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    SetReading(0.001f);
    RefreshAndPaint();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::string(s.action) + " to " + CString(s.text).ToUtf8());
        const std::string a = s.action;
        SetReading(a == "out over range" ? FLT_MAX : 0.001f);
        // Through the key command, as the soft keys do it.
        Run(m_frame->GetCurrentView(), 0x801D, kMeterId, a == "in" ? 1 : 0);
        EXPECT_EQ(m->GetZoomText(), s.text);
        SetReading(0.001f);
        RefreshAndPaint();
        EXPECT_NEAR(m->GetScaleMin(), s.min, 1e-4);
        EXPECT_NEAR(m->GetScaleMax(), s.max, 1e-4);
        EXPECT_TRUE(probe::FindText(s.text));
        // The needle sits in the middle of every zoomed scale.
        EXPECT_TRUE(NeedleAt(AngleOf(0.5), kNeedle));
        if (a == "in" && CString(s.text) == L"10x") SaveScreen("gauge-zoom-10x");
    }
    // Zooming in while over range does nothing.
    SetReading(FLT_MAX);
    m->Zoom(TRUE);
    EXPECT_EQ(m->GetZoomIndex(), 0);
    // Setting a zero offset, or switching scaling on, goes back to the whole scale.
    for (const char* change : {"zero offset", "scaling"})
    {
        SCOPED_TRACE(change);
        SetReading(0.001f);
        m->Zoom(TRUE);
        RefreshAndPaint();
        ASSERT_EQ(m->GetZoomText(), L"5x");
        if (std::string(change) == "zero offset")
            DM()->SetZeroOffset(0, 0.0001f);
        else
            DM()->SetScalingActive(0, TRUE);
        RefreshAndPaint();
        EXPECT_EQ(m->GetZoomText(), L"1x");
        RefreshAndPaint(); // the whole scale comes back at the next refresh, like any zoom
        EXPECT_FLOAT_EQ(m->GetScaleMax(), 2.0f);
    }
    DM()->SetZeroOffset(0, 0.0f);
    DM()->SetScalingActive(0, FALSE);
}

TEST_F(AnalogMeterTest, StatusTextsAndSaturation)
{
    struct Case
    {
        int det, valid, mode, saturated;
        const wchar_t* text;
        double angle;
    };
    const Case cases[] = {
        {0, 1, 1, 0, L"No Det.", AngleOf(0)},    {1, 0, 1, 0, L"Inv. Cal.", AngleOf(0)},
        {1, 1, 0, 0, L"Inv. Det.", AngleOf(0)},  {1, 1, 1, 1, L"Saturated", AngleOf(1)},
        {1, 1, 1, 0, L"1.000 mW", AngleOf(0.5)},
    };
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    SetReading(0.001f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        DM()->SetDetPresent(0, c.det);
        m_head.SetValid(c.valid);
        DM()->SetMode(0, static_cast<enumModes>(c.mode));
        DM()->SetRawMode(0, c.saturated);
        RefreshAndPaint();
        EXPECT_EQ(m->GetText(), c.text);
        EXPECT_TRUE(probe::FindText(c.text));
        EXPECT_TRUE(NeedleAt(c.angle, kNeedle));
    }
}

TEST_F(AnalogMeterTest, SecondNeedleHoldsTheHighestReadingUntilReset)
{
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    CPMView* v = m_frame->GetCurrentView();
    SetReading(0.0005f);
    RefreshAndPaint();
    Run(v, 0x8007, kMeterId, 1); // TOGGLEKEY 1: shown, captured at the current reading
    EXPECT_TRUE(m->IsRefNeedleShown());
    EXPECT_FLOAT_EQ(m->GetHeldValue(), 0.0005f);
    struct Step
    {
        float lmv;
        bool reset;
        double heldAngle;
    };
    const Step steps[] = {
        {0.0015f, false, AngleOf(0.75)},
        {0.001f, false, AngleOf(0.75)},
        {0.001f, true, AngleOf(0.5)},
        {0.0002f, false, AngleOf(0.5)},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.lmv);
        SetReading(s.lmv);
        if (s.reset) Run(v, 0x800B, kMeterId, 0);
        RefreshAndPaint();
        // The second needle reaches 10 pixels beyond the arc, outside the needle's length.
        EXPECT_TRUE(NearColour(OnEllipse(kCentre, s.heldAngle, kRx + 6, kRy + 6), kSecond));
        EXPECT_TRUE(NeedleAt(AngleOf(s.lmv / 0.002), kNeedle));
    }
    SaveScreen("gauge-max-needle");
    Run(v, 0x8007, kMeterId, 0);
    RefreshAndPaint();
    EXPECT_FALSE(m->IsRefNeedleShown());
    EXPECT_EQ(probe::CountPixels(kMeterRect, kSecond), 0);
}

// A zero or unknown span and readings that are not numbers draw the empty or the full
// state, never a needle computed from a division by zero or a cast of infinity.
TEST_F(AnalogMeterTest, DegenerateSpansAndReadingsRestAtAnEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float fullScale, lmv;
        double angle;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"full scale 0", 0.0f, 0.001f, AngleOf(0), nullptr},
        {"full scale 0, no reading", 0.0f, 0.0f, AngleOf(0), L"0.000  W"},
        {"not a number", 0.002f, nan, AngleOf(0), L"\u2212\u2212\u2212\u2212\u2212"},
        {"infinite", 0.002f, inf, AngleOf(1), L"\u2212\u2212\u2212\u2212\u2212"},
        {"minus infinite", 0.002f, -inf, AngleOf(0), L"\u2212\u2212\u2212\u2212\u2212"},
        {"infinite full scale", inf, 0.001f, AngleOf(0), nullptr},
        {"full scale not a number", nan, 0.001f, AngleOf(0), nullptr},
    };
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DM()->SetRangeFullScale(0, 1, c.fullScale);
        SetReading(c.lmv);
        RefreshAndPaint(TRUE);
        EXPECT_TRUE(NeedleAt(c.angle, kNeedle));
        if (c.text)
        {
            EXPECT_EQ(m->GetText(), c.text);
        }
    }
}

TEST(AnalogMeterFormatTest, ReadingTextHasThePrecisionItsPrefixAndUnit)
{
    struct Case
    {
        int precision;
        float value;
        int prefix, unit;
        const wchar_t* text;
    };
    const Case cases[] = {
        {4, 1.0f, 4, UNITS_WATTS, L"1.000 mW"},
        {4, 12.5f, 3, UNITS_AMPS, L"12.50 \u00b5A"},
        {4, 9999.0f, 5, UNITS_WATTS, L"9999  W"},
        {4, 10000.0f, 5, UNITS_WATTS, L"\u2212\u2212\u2212\u2212\u2212"},
        {4, -10000.0f, 5, UNITS_WATTS, L"\u2212\u2212\u2212\u2212\u2212"},
        {0, 5.0f, 5, UNITS_DBM, L"5  dBm"},
        {1, 10.0f, 5, UNITS_DBM, L"\u2212\u2212"},
        {20, 1.5f, 5, UNITS_VOLTS, L"1.50000000000  V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAnalogMeter::FormatReading(c.precision, c.value, c.prefix, c.unit), c.text)
            << c.precision << " " << c.value;
    EXPECT_EQ(CAnalogMeter::DecimalsFor(4, 2.0f), 3);
    EXPECT_EQ(CAnalogMeter::DecimalsFor(4, 200.0f), 1);
    EXPECT_EQ(CAnalogMeter::DecimalsFor(4, 123456.0f), 0);
}

// The refresh drops and rebuilds the scale while the paint draws it: with both under the
// meter's lock the screen always shows one whole scale.
TEST_F(AnalogMeterTest, RefreshesRacingPaintsAlwaysShowOneWholeScale)
{
    CAnalogMeter* m = Start();
    ASSERT_NE(m, nullptr);
    std::atomic<bool> stop{false};
    std::thread refresher(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                DM()->SetRangeFullScale(0, 1, i % 2 ? 0.002f : 20.0f);
                m->SetValue(FALSE);
                std::this_thread::yield();
            }
        });
    int mixed = 0;
    for (int i = 0; i < 50; ++i)
    {
        m->Invalidate();
        platform::gui::PaintNow();
        const bool milli = probe::FindText(L"2.000 mW") && probe::FindText(L"0.500");
        const bool watts = probe::FindText(L"20.00  W") && probe::FindText(L"5.00");
        if (milli == watts) ++mixed;
    }
    stop = true;
    refresher.join();
    EXPECT_EQ(mixed, 0);
}
