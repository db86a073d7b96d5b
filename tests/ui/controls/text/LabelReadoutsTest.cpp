// The label read-outs: data-map values in, texts and visibility out.
#include "ReadoutFixture.h"

#include "ui/controls/text/CodeLabel.h"
#include "ui/controls/text/DetectorDisplays.h"
#include "ui/controls/text/MathDisplays.h"
#include "ui/controls/text/ProgressInfo.h"
#include "ui/controls/text/RangeDisplay.h"
#include "ui/controls/text/RefValDisplay.h"
#include "ui/controls/text/ResponsivityDisplay.h"
#include "ui/controls/text/StatusDisplays.h"
#include "ui/controls/text/UnitDisplays.h"
#include "ui/controls/text/WLDisplay.h"
#include "ui/controls/text/ZeroOffsetDisplay.h"

using namespace readouttest;

namespace
{
// Written as escapes so that the source file's encoding does not matter. U+00B5 is the micro sign;
// the Greek letter mu, U+03BC, looks the same but would compare unequal.
const CString kMicro = CString(L'\u00B5');
const CString kSquared = L"W/cm\u00B2";
} // namespace

// The tests write the data map, refresh one control by its id and read its text back. This needs
// no painting, and controls that are not refreshed keep their old texts even when their values
// have changed.
class LabelReadoutsTest : public ReadoutTest
{
protected:
    CClrStatic* Label(int id) { return Get<CClrStatic>(id); }
    // The label is reached as a CClrStatic and cast across to its PMControl side, which carries
    // SetValue.
    PMControl* Ctl(int id) { return dynamic_cast<PMControl*>(Label(id)); }
    // Unforced by default, so a test also proves that the control notices the change by itself;
    // TRUE makes it work its text out again regardless.
    void Refresh(int id, BOOL force = FALSE) { Ctl(id)->SetValue(force); }
};

TEST_F(LabelReadoutsTest, UnitOfTheMainReading)
{
    ASSERT_NE(StartView(Rec(1, "UNITSDISPLAY", 0, 30, 60, 30)), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    struct Case
    {
        const char* what;
        int present, mode, prefix, units;
        BOOL raw;
        CString text;
    };
    // Prefix 3 is micro, 4 milli, 6 kilo and 5 a blank, hence " dBm". A missing detector, mode 0,
    // prefix 9 or raw mode each leave a single blank. The rows run in order on one control, so the
    // last one proves that the unit returns after being blank.
    const Case cases[] = {
        {"mW", 1, 1, 4, UNITS_WATTS, FALSE, L"mW"},
        {"uA", 1, 1, 3, UNITS_AMPS, FALSE, kMicro + L"A"},
        {"no prefix", 1, 1, 5, UNITS_DBM, FALSE, L" dBm"},
        {"area unit", 1, 1, 6, UNITS_WATTS_CM2, FALSE, L"k" + kSquared},
        {"no detector", 0, 1, 4, UNITS_WATTS, FALSE, L" "},
        {"mode 0", 1, 0, 4, UNITS_WATTS, FALSE, L" "},
        {"prefix T", 1, 1, 9, UNITS_WATTS, FALSE, L" "},
        {"saturated", 1, 1, 4, UNITS_WATTS, TRUE, L" "},
        {"back", 1, 1, 2, UNITS_VOLTS, FALSE, L"nV"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All five inputs are set in each row, so that a blank has one cause only and nothing is
        // carried over from the row before.
        dm->SetDetPresent(0, c.present);
        dm->SetMode(0, static_cast<enumModes>(c.mode));
        dm->SetUnitPrefixIndex(0, c.prefix);
        dm->SetUnits(0, static_cast<enumUnitType>(c.units));
        dm->SetRawMode(0, c.raw);
        Refresh(1);
        EXPECT_EQ(Label(1)->GetText(), c.text);
        // The control picks its own font, so the label's automatic fitting has to stay off through
        // every change of text.
        EXPECT_FALSE(Label(1)->GetAutoFit());
    }
}

TEST_F(LabelReadoutsTest, FontIsFittedOncePerUnitNotPerPrefix)
{
    ASSERT_NE(StartView(Rec(1, "UNITSDISPLAY", 0, 30, 80, 40)), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetUnits(0, UNITS_WATTS);
    dm->SetUnitPrefixIndex(0, 4);
    Refresh(1);
    // The height chosen for "mW" is the measure for the rest. " W" has another width, but a new
    // prefix alone must not change the font, or the unit would jump in size as the reading moves
    // between ranges.
    const int mw = FontHeight(Label(1));
    dm->SetUnitPrefixIndex(0, 5);
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L" W");
    EXPECT_EQ(FontHeight(Label(1)), mw);
    dm->SetUnits(0, UNITS_WATTS_CM2);
    Refresh(1);
    EXPECT_LT(FontHeight(Label(1)), mw); // the wider unit takes a smaller font
}

TEST_F(LabelReadoutsTest, PrefixAndUnitPairs)
{
    ASSERT_NE(
        StartView(
            Rec(1, "PMAXUNITDISPLAY", 0, 30, 60, 20) + Rec(2, "PMINUNITDISPLAY", 0, 50, 60, 20) +
            Rec(3, "PRGEUNITDISPLAY", 0, 70, 60, 20) + Rec(4, "PMEANUNITDISPLAY", 0, 90, 60, 20) +
            Rec(5, "PSTDEVUNITDISPLAY", 0, 110, 60, 20) + Rec(6, "STATSUNITS", 0, 130, 60, 20, "") +
            Rec(7, "REF_UNIT_DISPLAY", 0, 150, 60, 20, "")),
        nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    struct Case
    {
        // Each row names the control, the map and the two keys it reads. Maps 0 and 1 are the
        // channels, and map 2 holds the keys of the statistics.
        int id;
        const wchar_t* prefixKey;
        int map;
        const wchar_t* unitsKey;
        int prefix;
        int units;
        CString text;
    };
    // Prefix 9 is tera for the maximum, "TW", but leaves the standard deviation's unit blank.
    // Controls 1 to 5 share the key UNITS and differ in their prefix key, so a control reading a
    // neighbour's prefix is found out by its row.
    const Case cases[] = {
        {1, L"PMAXUNITPREFIX", 0, L"UNITS", 4, UNITS_WATTS, L"mW"},
        {1, L"PMAXUNITPREFIX", 0, L"UNITS", 9, UNITS_WATTS, L"TW"},
        {2, L"PMINUNITPREFIX", 0, L"UNITS", 3, UNITS_JOULES, kMicro + L"J"},
        {3, L"PRGEUNITPREFIX", 0, L"UNITS", 5, UNITS_DBM, L" dBm"},
        {4, L"PMEANUNITPREFIX", 0, L"UNITS", 0, UNITS_AMPS, L"fA"},
        {5, L"PSTDEVUNITPREFIX", 0, L"UNITS", 4, UNITS_WATTS, L"mW"},
        {5, L"PSTDEVUNITPREFIX", 0, L"UNITS", 9, UNITS_WATTS, L" "},
        {6, L"STATPREFIX", 2, L"STATUNITS", 6, UNITS_VOLTS, L"kV"},
        {7, L"REFUNITPREFIX", 0, L"REFUNITS", 2, UNITS_WATTS_CM2, L"n" + kSquared},
        {7, L"REFUNITPREFIX", 1, L"REFUNITS", 4, UNITS_JOULES, L"mJ"}, // after a swap
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        dm->SetCurrentChannel(c.map == 1 ? 1 : 0);
        dm->LookupAs<int>(c.map, c.prefixKey)->SetValue(c.prefix);
        // Units are stored as enumUnitType and prefixes as int, so each look-up has to ask for the
        // right type.
        dm->LookupAs<enumUnitType>(c.map, c.unitsKey)->SetValue(static_cast<enumUnitType>(c.units));
        Refresh(c.id);
        EXPECT_EQ(Label(c.id)->GetText(), c.text);
    }
}

TEST_F(LabelReadoutsTest, WordsForCodesRangeAndWavelength)
{
    ASSERT_NE(
        StartView(Rec(1, "MODEDISPLAY", 0, 30, 100, 20) + Rec(2, "STATSTYPE", 0, 50, 60, 20, "") +
                  Rec(3, "RANGEDISPLAY", 0, 70, 100, 20) + Rec(4, "WLDISPLAY", 0, 90, 100, 20)),
        nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    // The alignment is a value within the type bits and not a flag of its own, so the other style
    // bits are masked off before comparing.
    EXPECT_EQ(Label(2)->GetStyle() & SS_TYPEMASK, SS_CENTER);
    struct ModeCase
    {
        int mode;
        const wchar_t* text;
    };
    // The order matters at the end: code 9 leaves the text alone, so "RMS" is what code 8 wrote
    // just before.
    for (const ModeCase& c : std::initializer_list<ModeCase>{{0, L"Invalid"},
                                                             {1, L"CW Cont."},
                                                             {3, L"CW Integrate"},
                                                             {5, L"Pk-Pk Single"},
                                                             {7, L"Pulse Single"},
                                                             {8, L"RMS"},
                                                             {9, L"RMS"}}) // no word: kept
    {
        dm->SetMode(0, static_cast<enumModes>(c.mode));
        Refresh(1);
        EXPECT_EQ(Label(1)->GetText(), CString(c.text)) << c.mode;
    }
    // The same struct is used again, its mode field now holding the statistics type.
    for (const ModeCase& c : std::initializer_list<ModeCase>{
             {0, L"A-B"}, {2, L"MAX"}, {3, L"RANGE"}, {4, L"AVG."}, {5, L"AVG."}})
    {
        dm->SetStatType(static_cast<enumStatType>(c.mode));
        Refresh(2);
        EXPECT_EQ(Label(2)->GetText(), CString(c.text)) << c.mode;
    }
    struct RangeCase
    {
        int rangeMode;
        int range;
        float fullScale;
        int units;
        CString text;
    };
    const RangeCase ranges[] = {
        {1, 3, 0.02f, UNITS_WATTS, L"Auto"},
        {0, 3, 0.02f, UNITS_WATTS, L"20.00 mW"},
        {0, 3, 0.02f, UNITS_AMPS, L"20.00 mA"},
        {0, 4, 2e-6f, UNITS_WATTS, L"2.000 " + kMicro + L"W"},
        {0, 5, 0.0f, UNITS_WATTS, L"----"},
        {0, 6, FLT_MAX, UNITS_WATTS, L"----"},
    };
    for (const RangeCase& c : ranges)
    {
        SCOPED_TRACE(c.text.ToUtf8());
        dm->SetRangeMode(0, static_cast<enumRangeMode>(c.rangeMode));
        // The full scale is kept for each range index, so it is stored under the same index that
        // is selected next.
        dm->SetRangeFullScale(0, c.range, c.fullScale);
        dm->SetRange(0, static_cast<unsigned short>(c.range));
        dm->SetUnits(0, static_cast<enumUnitType>(c.units));
        Refresh(3);
        EXPECT_EQ(Label(3)->GetText(), c.text);
    }
    dm->SetWL(0, 1550);
    Refresh(4);
    EXPECT_EQ(Label(4)->GetText(), L"1550 nm");
}

TEST_F(LabelReadoutsTest, TriggerStateBlinksWhileArmed)
{
    ASSERT_NE(StartView(Rec(1, "TRIGSTAT", 0, 30, 80, 20)), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    struct Case
    {
        const char* what;
        int start, stop, state, blink;
        const wchar_t* text;
        bool visible;
    };
    // The text follows the state alone, even while hidden. The label is visible when a start or
    // stop trigger is set and the state is either triggered or in the lit blink phase: armed with
    // blink 0 is hidden, triggered with blink 0 stays.
    const Case cases[] = {
        {"no triggers", 0, 0, 0, 1, L"Armed", false},
        {"armed, blink on", 1, 0, 0, 1, L"Armed", true},
        {"armed, blink off", 1, 0, 0, 0, L"Armed", false},
        {"triggered", 1, 0, 1, 0, L"Triggered", true},
        {"stop only, armed", 0, 2, 0, 1, L"Armed", true},
        // Both settings changed to what the look-up remembered: still decided.
        {"both set", 1, 1, 0, 0, L"Armed", false},
        {"both set, blink", 1, 1, 0, 1, L"Armed", true},
        {"off again", 0, 0, 1, 1, L"Triggered", false},
    };
    dm->SetTrigStart(0, TRIGGER_START_NONE);
    dm->SetTrigStop(0, TRIGGER_STOP_NONE);
    // Forced, so that the control starts from known settings, both triggers off, before the rows
    // count on unforced refreshes.
    Refresh(1, TRUE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dm->SetTrigStart(0, static_cast<enumTriggerStart>(c.start));
        dm->SetTrigStop(0, static_cast<enumTriggerStop>(c.stop));
        dm->SetTrigState(0, static_cast<enumTriggerState>(c.state));
        dm->SetBlinkPhase(c.blink);
        Refresh(1);
        EXPECT_EQ(Label(1)->GetText(), CString(c.text));
        // Compared as a bool because a BOOL may hold any non-zero value for true.
        EXPECT_EQ(Label(1)->IsWindowVisible() != FALSE, c.visible);
    }
}

TEST_F(LabelReadoutsTest, MathUnitsAndTypeFollowTheMathDisplay)
{
    ASSERT_NE(
        StartView(Rec(1, "MATHUNITS", 0, 30, 60, 20, "") + Rec(2, "MATHTYPE", 0, 50, 60, 40, "")),
        nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetMathDisp(0);
    // Hidden by force first, so the rows below also prove that turning the math display on brings
    // both labels back with an ordinary refresh.
    Refresh(1, TRUE);
    Refresh(2, TRUE);
    EXPECT_FALSE(Label(1)->IsWindowVisible());
    EXPECT_FALSE(Label(2)->IsWindowVisible());
    dm->SetMathDisp(1);
    struct Case
    {
        int src1, op, src2, prefix, units;
        CString type;
        CString unit;
    };
    // The type is a blank, the first source and the operator, then the second source on a new
    // line. Sources 0 to 3 are A, B, Ra and Rb; a source out of range falls back to A and an
    // operator of 9 to plus. Unit -1 leaves two blanks, one for prefix 5 and one for the unit,
    // whereas prefix 9 leaves a single blank for both.
    const Case cases[] = {
        {0, 0, 1, 4, UNITS_WATTS, L" A+\r\nB", L"mW"},
        {2, 3, 1, 5, UNITS_DB, L" Ra/\r\nB", L" dB"},
        {3, 1, 0, 5, UNITS_PERCENT, L" Rb-\r\nA", L" %"},
        {9, 9, 9, 5, -1, L" A+\r\nA", L"  "},
        {1, 4, 3, 9, UNITS_WATTS, L" B/\r\nRb", L" "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type.ToUtf8());
        dm->SetMathSrc1(static_cast<enumMathSource>(c.src1));
        dm->SetMathOperator(static_cast<enumMathOperator>(c.op));
        dm->SetMathSrc2(static_cast<enumMathSource>(c.src2));
        // Written through its key in map 2, so a prefix can be tried without a math result that
        // would produce it.
        dm->LookupAs<int>(2, L"MATHPREFIX")->SetValue(c.prefix);
        dm->SetMathUnits(static_cast<enumUnitType>(c.units));
        Refresh(1);
        Refresh(2);
        EXPECT_EQ(Label(2)->GetText(), c.type);
        EXPECT_EQ(Label(1)->GetText(), c.unit);
        EXPECT_TRUE(Label(1)->IsWindowVisible());
        EXPECT_TRUE(Label(2)->IsWindowVisible());
    }
}

TEST_F(LabelReadoutsTest, ReferenceZeroOffsetAndResponsivityNeverPrintNonNumbers)
{
    ASSERT_NE(StartView(Rec(1, "REF_VAL_DISPLAY", 0, 30, 120, 20, "") +
                        Rec(2, "ZEROOFFSETDISPLAY", 0, 50, 120, 20, "") +
                        Rec(3, "RESPONSIVITYDISPLAY", 0, 70, 120, 20, "") +
                        Rec(213, "LABEL", 130, 50, 60, 20, "", "<options>16</options>") +
                        Rec(313, "LABEL", 200, 50, 60, 20, "", "<options>16</options>")),
              nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    struct RefCase
    {
        float value;
        int prefix, units, present;
        CString text;
    };
    // An area unit leaves room for only six characters of the number, cut and not rounded:
    // 123.4567 gives "123.45", while plain watts show all of "123.4567". The double blank is the
    // separator followed by the empty prefix 5. FLT_MAX and NaN turn into dashes but keep prefix
    // and unit; without a detector the whole text is replaced.
    const RefCase refs[] = {
        {0.00123456f, 4, UNITS_WATTS_CM2, 1, L"0.0012 m" + kSquared},
        {123.4567f, 5, UNITS_WATTS_CM2, 1, L"123.45  " + kSquared},
        {123.4567f, 4, UNITS_WATTS, 1, L"123.4567 mW"},
        {123.4567f, 4, UNITS_WATTS, 0, L"No Det."},
        {FLT_MAX, 4, UNITS_WATTS, 1, L"---- mW"},
        {NAN, 4, UNITS_WATTS, 1, L"---- mW"},
    };
    for (const RefCase& c : refs)
    {
        SCOPED_TRACE(c.text.ToUtf8());
        dm->SetRefValueScaled(0, c.value);
        dm->SetRefUnitPrefixIndex(0, c.prefix);
        // The unit after the value is the channel's measuring unit and not the separate reference
        // unit.
        dm->SetUnits(0, static_cast<enumUnitType>(c.units));
        dm->SetDetPresent(0, c.present);
        Refresh(1);
        EXPECT_EQ(Label(1)->GetText(), c.text);
    }
    dm->SetDetPresent(0, 1);

    struct OffsetCase
    {
        float offset, responsivity, spot;
        int units;
        CString text;
    };
    const OffsetCase offsets[] = {
        {0.001f, 0.5f, 1.0f, UNITS_WATTS, L"2.0000 mW"},
        {0.001f, 1.0f, 0.5f, UNITS_WATTS_CM2, L"2.0000 m" + kSquared},
        {0.001f, 1.0f, 1.0f, UNITS_SUN, L"0.0100  Sun"},
        {0.0f, 1.0f, 1.0f, UNITS_WATTS, L"0.0000  W"},
        {0.25f, 1.0f, 1.0f, UNITS_AMPS, L"250.0000 mA"},
        {0.001f, 0.0f, 1.0f, UNITS_WATTS, L"---- W"},
        {0.001f, 1.0f, 0.0f, UNITS_WATTS_CM2, L"---- " + kSquared},
        {0.0f, 0.0f, 1.0f, UNITS_WATTS, L"---- W"},
    };
    for (const OffsetCase& c : offsets)
    {
        SCOPED_TRACE(c.text.ToUtf8());
        dm->SetZeroOffset(0, c.offset);
        dm->SetResponsivity(0, c.responsivity);
        dm->SetSpotSize(0, c.spot, FALSE);
        dm->SetOffsetUnits(0, static_cast<enumUnitType>(c.units));
        // Forced, because several rows repeat the offset 0.001 and change only what it is divided
        // by.
        Refresh(2, TRUE);
        EXPECT_EQ(Label(2)->GetText(), c.text);
    }

    // The companions of the home view follow the enable flag at the next change.
    CWnd* c213 = m_frame->GetCurrentView()->GetDlgItem(213);
    CWnd* c313 = m_frame->GetCurrentView()->GetDlgItem(313);
    // The flag and the offset change together before an ordinary refresh, which must show both
    // companions; the opposite change further down hides them.
    dm->SetZeroOffsetEnable(0, 1);
    dm->SetZeroOffset(0, 0.002f);
    Refresh(2);
    EXPECT_TRUE(c213->IsWindowVisible() && c313->IsWindowVisible());
    dm->SetZeroOffsetEnable(0, 0);
    dm->SetZeroOffset(0, 0.0f);
    Refresh(2);
    EXPECT_FALSE(c213->IsWindowVisible() || c313->IsWindowVisible());

    struct RespCase
    {
        float responsivity;
        const wchar_t* text;
    };
    // Three decimals and an exponent without leading zeros: 2.5e-11 is "2.500E-11" and 0.5 is
    // "5.000E-1". 12345 lies halfway between 1.234 and 1.235 and is expected as 1.234. Zero is a
    // proper value with exponent +0; only infinity gives dashes.
    for (const RespCase& c : std::initializer_list<RespCase>{{0.5f, L"5.000E-1"},
                                                             {2.5e-11f, L"2.500E-11"},
                                                             {1.0f, L"1.000E+0"},
                                                             {12.5f, L"1.250E+1"},
                                                             {12345.0f, L"1.234E+4"},
                                                             {0.0f, L"0.000E+0"},
                                                             {INFINITY, L"----"}})
    {
        dm->SetResponsivity(0, c.responsivity);
        Refresh(3);
        EXPECT_EQ(Label(3)->GetText(), CString(c.text)) << c.responsivity;
    }
    // An unplug shows "No Det." at the next refresh, the value unchanged.
    dm->SetDetPresent(0, 0);
    // Only the presence has changed since the last refresh, so a control that compared the
    // responsivity alone would go on showing the old text.
    Refresh(3);
    EXPECT_EQ(Label(3)->GetText(), L"No Det.");
    // A forced refresh must not bring the number back while the head is away.
    Refresh(3, TRUE);
    EXPECT_EQ(Label(3)->GetText(), L"No Det.");
}

TEST_F(LabelReadoutsTest, ResponsivityShowsOnceTheHeadIsPresentAfterItsValue)
{
    // A head plug sets the responsivity before the presence; a refresh may fall between.
    ASSERT_NE(StartView(Rec(1, "RESPONSIVITYDISPLAY", 0, 30, 120, 20, "")), nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetDetPresent(0, 0);
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L"No Det.");
    dm->SetResponsivity(0, 0.25f);
    // This refresh already sees 0.25 but may not show it. The later one finds the value unchanged
    // and only the presence new, so the number must not have been written off as shown here.
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L"No Det.");
    dm->SetDetPresent(0, 1);
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L"2.500E-1");
    // A further refresh with nothing new has to leave the number standing.
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L"2.500E-1");
}

TEST_F(LabelReadoutsTest, SerialNumberAndStoreProgress)
{
    ASSERT_NE(
        StartView(Rec(1, "SNDISPLAY", 0, 30, 120, 20) + Rec(2, "DSPROGRESSINFO", 0, 50, 200, 20)),
        nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), m_heads[0]->GetSerNumber());
    // The serial number gives way to "No Det." at an ordinary refresh, through the presence alone.
    dm->SetDetPresent(0, 0);
    Refresh(1);
    EXPECT_EQ(Label(1)->GetText(), L"No Det.");

    CDataStore* s = dm->GetDataStore(0);
    // The progress text takes its total from the store's size, so the store is enlarged and then
    // emptied before the 125 samples go in.
    s->SetSize(250000);
    FillStore(0, {});
    for (int i = 0; i < 125; ++i)
        s->AddSample(0.001f);
    Refresh(2);
    // 125 of 250000 is 0.05 percent, shown as 0%.
    EXPECT_EQ(Label(2)->GetText(), L"125 of 250000 = 0%");
    // The store belongs to the shared data manager and outlives this test's view, so its size is
    // put back.
    s->SetSize(CDataStore::kDefaultSize);
}

// The first six controls are given an empty channel and fail; the seventh keeps the default
// channel and stands behind them to show that the pass goes on.
TEST_F(LabelReadoutsTest, MissingKeysThrowTheirClassAndKey)
{
    // Without a channel leaf these read the instrument map, which has none of their keys.
    ASSERT_NE(
        StartView(
            Rec(1, "UNITSDISPLAY", 0, 30, 60, 20, "") + Rec(2, "MODEDISPLAY", 0, 50, 60, 20, "") +
            Rec(3, "RANGEDISPLAY", 0, 70, 60, 20, "") + Rec(4, "WLDISPLAY", 0, 90, 60, 20, "") +
            Rec(5, "TRIGSTAT", 0, 110, 60, 20, "") + Rec(6, "PMAXUNITDISPLAY", 0, 130, 60, 20, "") +
            Rec(7, "WLDISPLAY", 0, 150, 60, 20)),
        nullptr);
    // Each text holds the class and the key at which its look-up gave up. The throw ends SetValue
    // there, so one control reports a single key even if it needs several.
    const wchar_t* expected[] = {
        L"CUnitsDisplay::SetValue threw Failed to find UNITPREFIX in data map",
        L"ModeDisplay::SetValue threw Failed to find MODE in data map",
        L"RangeDisplay::SetValue threw Failed to find RANGE in data map",
        L"CWLDisplay::SetValue threw Failed to find WL in data map",
        L"CTrigStat::SetValue threw Failed to find TRIGSTATE in data map",
        L"CPMaxUnitDisplay::SetValue threw Failed to find PMAXUNITPREFIX in data map"};
    // Gives the last control a value of its own to show, so that its text proves it was refreshed.
    CDataManager::GetInstance()->SetWL(0, 980);
    // Collects the debug output from here on, so it has to exist before the refresh that writes
    // the messages.
    platform::debug::Capture cap;
    // The whole view is refreshed and not the controls one by one, since it is the view's pass
    // that must catch a control's exception, report it and carry on with the next.
    m_frame->GetCurrentView()->Refresh(FALSE);
    const auto lines = cap.Lines();
    for (const wchar_t* e : expected)
    {
        int n = 0;
        for (const std::wstring& l : lines)
            n += l.find(e) != std::wstring::npos;
        // Exactly one: zero means the failure went unreported, and more would mean that a single
        // refresh reported it repeatedly.
        EXPECT_EQ(n, 1) << CString(e).ToUtf8();
    }
    // The control after them still refreshed.
    EXPECT_EQ(Label(7)->GetText(), L"980 nm");
}
