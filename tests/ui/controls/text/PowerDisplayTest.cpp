// The main reading: digits, prefixes, thermopile rules, over range and the status texts.
#include "ReadoutFixture.h"

#include "ui/controls/text/PowerDisplay.h"

using namespace readouttest;
namespace probe = platform::gui::probe;

namespace
{
// The initialiser registers the board environment during static initialisation, so it is in place
// before GoogleTest runs the first test. GoogleTest takes ownership of the object, so it must not
// be deleted here.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// Channel A's display with a fixed font size of 40. The status test relies on that size: it
// expects height 40 whenever a reading is back on show.
const std::string kPower =
    Rec(1, "POWERDISPLAY", 10, 40, 200, 60, "SCRCH_A", "<fontsize>40</fontsize>");
} // namespace

// Tests open the view through Power() under ASSERT_NE and use m_power directly afterwards. Tests
// that need other records start their own view and fetch the control with Get instead, because
// Power() only knows kPower.
class PowerDisplayTest : public ReadoutTest
{
protected:
    // Opens the view on the first call and returns the cached control after that. If the view does
    // not start, the result is null and nothing is cached, so callers must assert on it before
    // touching m_power.
    CPowerDisplay* Power()
    {
        if (!m_power && StartView(kPower)) m_power = Get<CPowerDisplay>(1);
        return m_power;
    }
    CPowerDisplay* m_power = nullptr;
};

// Each row sets every input it depends on for channel 0, so the rows do not build on one another.
// The value goes in as a reading; the text, the prefix key and the digit count are then checked
// separately.
TEST_F(PowerDisplayTest, ReadingsInTheirUnitsRangesAndPrecisions)
{
    struct Case
    {
        const char* what;
        int units;
        // 0 selects auto range, where the prefix follows the value; other numbers select a fixed
        // range, where it follows fullScale.
        int range;
        float fullScale;
        int mode;
        int digits;
        float lmv;
        // An empty string marks a reading that cannot be shown. It must not be null, because the
        // loop dereferences it.
        const wchar_t* text;
        // Expected prefix code. The rows show 0 for f, 1 for p, 3 for u, 4 for m, 5 for no prefix
        // and 6 for k.
        int prefix;
    };
    // With 4 digits in the 2 mW range, 0.0012 becomes 1.2 m and prints as 1.200, while 0.0000012
    // stays in m as 0.0012 and rounds to 0.001. The sign takes no digit: -0.00123456 with 5 digits
    // gives -1.2346. An exact zero drops the prefix even in the 2 mW range.
    const Case cases[] = {
        {"1.2 mW in a 2 mW range", UNITS_WATTS, 1, 0.002f, 1, 4, 0.0012f, L"1.200", 4},
        {"prefix by range, not value", UNITS_WATTS, 1, 0.002f, 1, 4, 0.0000012f, L"0.001", 4},
        {"exact zero", UNITS_WATTS, 1, 0.002f, 1, 4, 0.0f, L"0.000", 5},
        {"negative", UNITS_WATTS, 1, 0.002f, 1, 5, -0.00123456f, L"-1.2346", 4},
        {"auto range by value stops at p", UNITS_WATTS, 0, 0.002f, 1, 4, 2e-13f, L"0.200", 1},
        {"by value up to k", UNITS_WATTS, 0, 0.002f, 1, 5, 12345.0f, L"12.345", 6},
        {"RMS goes down to f", UNITS_VOLTS, 1, 0.002f, 8, 4, 2e-16f, L"0.200", 0},
        {"amps in a 2 uA range", UNITS_AMPS, 2, 2e-6f, 1, 5, 1.5e-6f, L"1.5000", 3},
        {"joules in a 20 J range", UNITS_JOULES, 3, 20.0f, 1, 3, 12.345f, L"12.3", 5},
        {"W/cm2 in a 2 kW range", UNITS_WATTS_CM2, 4, 2000.0f, 1, 4, 1500.0f, L"1.500", 6},
        {"dBm takes no prefix", UNITS_DBM, 1, 0.002f, 1, 4, -12.3456f, L"-12.35", 5},
        {"lux takes no prefix", UNITS_LUX, 1, 0.002f, 1, 5, 0.5f, L"0.5000", 5},
        {"sun takes no prefix", UNITS_SUN, 1, 0.002f, 1, 3, 1.25f, L"1.25", 5},
        {"too large for its digits", UNITS_DBM, 1, 0.002f, 1, 4, 10000.0f, L"", 5},
        {"over range", UNITS_WATTS, 1, 0.002f, 1, 4, FLT_MAX, L"", 4},
        {"over range, auto", UNITS_WATTS, 0, 0.002f, 1, 4, FLT_MAX, L"", 9},
        {"saturated raw value", UNITS_WATTS, 0, 0.002f, 1, 4, -FLT_MAX, L"", 9},
        {"no number", UNITS_WATTS, 1, 0.002f, 1, 4, std::nanf(""), L"", 4},
        {"zero full scale", UNITS_WATTS, 5, 0.0f, 1, 4, 0.001f, L"", 5},
        {"infinite full scale", UNITS_WATTS, 6, INFINITY, 1, 4, 0.001f, L"", 5},
    };
    ASSERT_NE(Power(), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dm->SetUnits(0, static_cast<enumUnitType>(c.units));
        // The zero and infinite full scales go to ranges 5 and 6, so they do not disturb the 0.002
        // that the other rows use for range 1.
        dm->SetRangeFullScale(0, c.range, c.fullScale);
        dm->SetRange(0, static_cast<unsigned short>(c.range));
        dm->SetMode(0, static_cast<enumModes>(c.mode));
        SetPrecision(0, c.digits);
        SetReading(0, c.lmv);
        // The forced refresh comes first, then an ordinary one. Checking after both shows that the
        // ordinary refresh keeps what the forced one produced.
        m_power->SetValue(TRUE);
        m_power->SetValue(FALSE);
        // The pattern for an unshowable value is one place longer than the digit count, so 4
        // digits give Minus(5).
        const CString expected = *c.text ? CString(c.text) : Minus(c.digits + 1);
        EXPECT_EQ(m_power->GetText(), expected);
        EXPECT_EQ(PrefixKey(0, L"UNITPREFIX"), c.prefix);
        EXPECT_EQ(m_power->GetNumDigits(), c.digits);
        EXPECT_LE(m_power->GetText().GetLength(), CNumericDisplay::kMaxTextLength);
    }
}

// Here the display chooses the number of digits itself and writes it back as the channel's
// precision, which is why the precision is an expected result and not only an input.
TEST_F(PowerDisplayTest, ThermopileReadingsSetTheirOwnPrecision)
{
    struct Case
    {
        int thermType;
        float lmv;
        const wchar_t* text;
        int prefix;
        int digits;
    };
    // Type 0 shows milliwatts without decimals and larger prefixes with two: 0.0456 is 45.6 m and
    // prints as 46 with 2 digits, while 1234 is 1.234 k and prints as 1.23 with 3. The other types
    // keep decimals in milliwatts as well, so -0.05 on type 2 gives -50.0. Tiny values stay in m
    // instead of moving to a smaller prefix.
    const Case cases[] = {
        {0, 0.0456f, L"46", 4, 2},       {0, 1234.0f, L"1.23", 6, 3},
        {0, 0.0000005f, L"0", 4, 1},     {0, 0.0005f, L"0", 4, 1},
        {0, 0.005f, L"5", 4, 1},         {0, 0.5f, L"500", 4, 3},
        {0, 5.0f, L"5.00", 5, 3},        {0, 50.0f, L"50.00", 5, 4},
        {0, 500.0f, L"500.00", 5, 5},    {0, 50000.0f, L"50.00", 6, 4},
        {0, 500000.0f, L"500.00", 6, 5}, {2, 0.0000000005f, L"0.000", 4, 4},
        {2, 0.0005f, L"0.500", 4, 4},    {4, 0.005f, L"5.00", 4, 3},
        {2, -0.05f, L"-50.0", 4, 3},
    };
    ASSERT_NE(Power(), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    // Detector type and auto scale are set once and hold for all rows and for the megawatt check
    // after them.
    dm->SetDetectorType(0, 2);
    dm->SetThermAutoScale(0, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lmv);
        SetThermopileType(m_heads[0], c.thermType);
        // The previous row has overwritten the precision, for example with 2 after the first row.
        // Starting from 5 again shows that the expected count comes from this reading.
        SetPrecision(0, 5);
        SetReading(0, c.lmv);
        m_power->SetValue(TRUE);
        m_power->SetValue(FALSE);
        EXPECT_EQ(m_power->GetText(), CString(c.text));
        EXPECT_EQ(PrefixKey(0, L"UNITPREFIX"), c.prefix);
        EXPECT_EQ(Precision(0), c.digits);
    }
    // A megawatt is shown unscaled and leaves the precision.
    SetPrecision(0, 5);
    SetReading(0, 2e6f);
    m_power->SetValue(TRUE);
    m_power->SetValue(FALSE);
    EXPECT_EQ(Precision(0), 5);
    EXPECT_EQ(PrefixKey(0, L"UNITPREFIX"), 5);
    // Unscaled, 2000000 needs seven digits. Only five are allowed, so the text is the pattern of 5
    // + 1 places.
    EXPECT_EQ(m_power->GetText(), Minus(6));
}

// The steps form one sequence on one control. The expected font depends on what was shown before,
// so rows cannot be reordered or removed on their own.
TEST_F(PowerDisplayTest, StatusTextsInTheirFontsAndBackToTheReading)
{
    ASSERT_NE(Power(), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    SetPrecision(0, 4);
    SetReading(0, 0.0012f);
    m_power->SetValue(TRUE);
    EXPECT_EQ(m_power->GetText(), L"1.200");
    EXPECT_EQ(FontHeight(m_power), 40);

    struct Step
    {
        const char* what;
        int present;
        int mode;
        BOOL valid;
        BOOL raw;
        const wchar_t* text;
        // Expected font height: 40 is the reading's own size, and the status texts use a smaller
        // one.
        int font;
    };
    // Saturated gets height 32 when it replaces a reading, but 37 when it follows a detector text.
    // The rows also fix the precedence: invalid data wins over mode 0, and a missing head wins
    // over the raw flag.
    const Step steps[] = {
        {"raw flag", 1, 1, TRUE, TRUE, L"Saturated", 32},
        {"raw flag cleared", 1, 1, TRUE, FALSE, L"1.200", 40},
        {"head unplugged", 0, 1, TRUE, FALSE, L"No Det.", 37},
        {"head back", 1, 1, TRUE, FALSE, L"1.200", 40},
        {"mode 0", 1, 0, TRUE, FALSE, L"Inv. Det.", 37},
        {"detector texts share the font", 1, 0, FALSE, FALSE, L"Inv. Cal.", 37},
        {"valid again", 1, 1, TRUE, FALSE, L"1.200", 40},
        // The head's data turning invalid under a shown reading is noticed.
        {"data invalid", 1, 1, FALSE, FALSE, L"Inv. Cal.", 37},
        // From one status text to the other the first status font stays.
        {"valid, saturated", 1, 1, TRUE, TRUE, L"Saturated", 37},
        {"unplugged while saturated", 0, 1, TRUE, TRUE, L"No Det.", 37},
        // Back with the raw flag still set: saturation is shown again.
        {"back, still saturated", 1, 1, TRUE, TRUE, L"Saturated", 37},
        {"cleared", 1, 1, TRUE, FALSE, L"1.200", 40},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        dm->SetDetPresent(0, s.present);
        dm->SetMode(0, static_cast<enumModes>(s.mode));
        m_heads[0]->SetValid(s.valid);
        dm->SetRawMode(0, s.raw);
        // Neither call is forced, so the display has to notice the changed state by itself. The
        // second call must then leave text and font as they are.
        m_power->SetValue(FALSE);
        m_power->SetValue(FALSE);
        EXPECT_EQ(m_power->GetText(), CString(s.text));
        EXPECT_EQ(FontHeight(m_power), s.font);
        // The record has a fixed font size, so automatic fitting stays off for readings and status
        // texts alike.
        EXPECT_FALSE(m_power->GetAutoFit());
    }
    // A forced refresh decides the status again: a text set meanwhile is replaced.
    dm->SetDetPresent(0, 0);
    m_power->SetValue(FALSE);
    m_power->SetText(L"x");
    // The status is the same as at the last call, so an unforced refresh does not write its text
    // again and the foreign text survives.
    m_power->SetValue(FALSE);
    EXPECT_EQ(m_power->GetText(), L"x");
    m_power->SetValue(TRUE);
    EXPECT_EQ(m_power->GetText(), L"No Det.");
}

TEST_F(PowerDisplayTest, UnchangedReadingPaintsNothing)
{
    ASSERT_NE(Power(), nullptr);
    SetReading(0, 0.0012f);
    m_power->SetValue(FALSE);
    // Carries out the painting still pending from the start of the view and the first value, so
    // that the later counts cover only the refreshes under test.
    platform::gui::PaintNow();
    m_frame->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(platform::gui::PaintNow(), 0);
    // A change of the value that leaves its text is not painted either.
    SetReading(0, 0.00120001f);
    m_frame->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(platform::gui::PaintNow(), 0);
    SetReading(0, 0.0013f);
    m_frame->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(platform::gui::PaintNow(), 1);
    EXPECT_EQ(m_power->GetText(), L"1.3000");
}

// Covers the number formatting below the power display. Values are printed as given, without a
// prefix: 0.123456 gives 0.1235, not 123.46 m.
TEST_F(PowerDisplayTest, NumberBaseDigitsOverflowAndValues)
{
    ASSERT_NE(Power(), nullptr);
    // Calling through the base class pointer reaches SetNumber and the SetValue that takes a data
    // element.
    CNumericDisplay* n = m_power;
    struct Case
    {
        int digits;
        float v;
        const wchar_t* text;
    };
    // A leading zero counts as a digit, so five digits leave four decimals for 0.123456. The limit
    // lies between 99999, which fits, and 100000, which does not. A null text stands for the
    // overflow pattern.
    const Case cases[] = {
        {5, 0.123456f, L"0.1235"}, {5, 12.3456f, L"12.346"},     {5, 99999.0f, L"99999"},
        {5, 100000.0f, nullptr},   {5, -100000.0f, nullptr},     {1, 9.0f, L"9"},
        {1, 10.0f, nullptr},       {12, 1.5f, L"1.50000000000"}, {3, -0.5f, L"-0.50"},
        {5, INFINITY, nullptr},    {5, std::nanf(""), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        n->SetNumDigits(c.digits);
        n->SetNumber(c.v);
        EXPECT_EQ(n->GetText(), c.text ? CString(c.text) : Minus(c.digits + 1));
    }
    // Counts outside 1 to 12 are refused and leave the text.
    n->SetNumDigits(4);
    n->SetNumber(1.5f);
    for (int bad : {0, -1, 13})
    {
        n->SetNumDigits(bad);
        EXPECT_EQ(n->GetNumDigits(), 4);
        EXPECT_EQ(n->GetText(), L"1.500");
    }
    // While scaling is on, large values are printed, but never wider than 19 characters.
    CDataManager::GetInstance()->SetCurrentScalingFlag(1);
    // Six digits are printed although only four are set. 1e30 would need 31 characters, so it
    // falls back to the pattern for four digits, Minus(5).
    n->SetNumber(123456.0f);
    EXPECT_EQ(n->GetText(), L"123456");
    n->SetNumber(1e30f);
    EXPECT_EQ(n->GetText(), Minus(5));
    CDataManager::GetInstance()->SetCurrentScalingFlag(0);
    // A float element is shown; another kind throws; null is ignored.
    CDataManager* dm = CDataManager::GetInstance();
    SetReading(1, 2.5f);
    n->SetValue(dm->Lookup(1, L"LMV"));
    EXPECT_EQ(n->GetText(), L"2.500");
    try
    {
        n->SetValue(dm->Lookup(1, L"MODE"));
        // Reached only when the call above did not throw; without it a missing exception would
        // pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const CQuorException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), L"CNumericDisplay::SetValue threw Value is an invalid type");
    }
    // The cast gives the null the element pointer type, so this checks that overload's handling of
    // null.
    n->SetValue(static_cast<CDataObject*>(nullptr));
    EXPECT_EQ(n->GetText(), L"2.500");
}

TEST_F(PowerDisplayTest, MissingKeyThrowsOnceAndTheOthersStillRefresh)
{
    // Without a channel leaf the read-out reads the instrument map, which has no LMV.
    ASSERT_NE(StartView(Rec(1, "POWERDISPLAY", 0, 30, 150, 40, "") +
                        Rec(2, "POWERDISPLAY", 160, 30, 150, 40, "SCRCH_B")),
              nullptr);
    CPMView* v = m_frame->GetCurrentView();
    SetReading(1, 0.0015f);
    // Capturing starts after the view is up, so the count below covers the output of this one
    // refresh.
    platform::debug::Capture cap;
    v->Refresh(FALSE);
    EXPECT_EQ(Get<CPowerDisplay>(2)->GetText(), L"1.5000");
    int thrown = 0;
    // Each comparison adds 1 for a line containing the message and 0 otherwise, so the sum is the
    // number of matching lines.
    for (const std::wstring& line : cap.Lines())
        thrown += line.find(L"CPowerDisplay::SetValue threw Failed to find LMV in data map") !=
                  std::wstring::npos;
    EXPECT_EQ(thrown, 1);
}

TEST_F(PowerDisplayTest, FittedDisplayFitsItsStatusAndItsReading)
{
    // Font size 0: the display fits its own font, for the status texts as for the reading.
    ASSERT_NE(StartView(Rec(1, "POWERDISPLAY", 0, 30, 200, 60)), nullptr);
    auto* p = Get<CPowerDisplay>(1);
    CDataManager* dm = CDataManager::GetInstance();
    SetReading(0, 0.0012f);
    p->SetValue(TRUE);
    EXPECT_TRUE(p->GetAutoFit());
    // Kept to prove at the end that a status text in between does not change the fitted size of
    // the same reading.
    const int reading = FontHeight(p);
    EXPECT_GT(reading, 18);
    dm->SetDetPresent(0, 0);
    p->SetValue(FALSE);
    EXPECT_EQ(p->GetText(), L"No Det.");
    EXPECT_FALSE(p->GetAutoFit());
    CClientDC dc(p);
    // GetTextExtent measures with the font selected into the device context, so the control's font
    // must be selected first.
    CFont* old = dc.SelectObject(p->GetFont());
    EXPECT_LT(dc.GetTextExtent(L"No Det.").cx, 199);
    // The control's font is released before the next SetValue can replace it, since GDI cannot
    // delete a font that is still selected.
    dc.SelectObject(old);
    dm->SetDetPresent(0, 1);
    p->SetValue(FALSE);
    EXPECT_EQ(p->GetText(), L"1.2000");
    EXPECT_TRUE(p->GetAutoFit());
    EXPECT_EQ(FontHeight(p), reading);
}
