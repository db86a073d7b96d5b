// The status flags of the home view's top row: texts and visibility from the data map.
#include "StatusFixture.h"

#include "ui/controls/text/StatusDisplays.h"

#include <cfloat>
#include <cmath>

using namespace statustest;

namespace
{
// Puts status controls on a view, changes the values behind them in the data map or in a plugged
// head, refreshes the view and checks the resulting text, visibility or colour. Show starts the
// program on a view built from control records, Get finds a control by its record's id, and
// Refresh passes the new values on to the controls. The channel name in a record picks the channel
// whose values the control reads. The data map is one shared instance, so values that the
// fixture's SetUp does not reset are put back at the end of a test.
class StatusDisplaysTest : public StatusViewTest
{
};

TEST_F(StatusDisplaysTest, FilterStateNamesTheFiltersAndHidesWhenNone)
{
    ASSERT_NE(Show(Rec(1, "FILTERSTAT", 0, 0, 80, 22, "SCRCH_A")), nullptr);
    auto* f = Get<CFilterStat>(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetStyle() & SS_TYPEMASK, SS_CENTER);
    struct Case
    {
        int analog;
        unsigned digital;
        const wchar_t* text;
        bool shown;
    };
    // A filter counts as on for any non-zero value tried here: analog 2 with digital 3 gives the
    // combined text. The pair 0, 0 comes twice, after Analog and after the combined state, so
    // hiding is checked from a visible control both times. The text still changes to None while
    // the control is hidden.
    const Case cases[] = {{1, 0, L"Analog", true},
                          {0, 0, L"None", false},
                          {0, 10, L"Digital", true},
                          {2, 3, L"An. + Dig.", true},
                          {0, 0, L"None", false}};
    for (const Case& c : cases)
    {
        dm_()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(c.analog));
        dm_()->SetDigitalFilter(0, c.digital);
        Refresh();
        EXPECT_EQ(f->GetText(), CString(c.text)) << c.analog << " " << c.digital;
        EXPECT_EQ(Shown(f), c.shown) << c.analog << " " << c.digital;
    }
    // Hidden by hand, it is shown again by a forced refresh of the same state.
    dm_()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(1));
    Refresh();
    f->ShowWindow(SW_HIDE);
    // The filter values are the same as at the refresh before, so this unforced pass leaves the
    // window as it is.
    Refresh();
    EXPECT_FALSE(Shown(f));
    Refresh(TRUE);
    EXPECT_TRUE(Shown(f));
    dm_()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(0));
}

TEST_F(StatusDisplaysTest, HoldBlinksWithTheBlinkPhaseAndRunHides)
{
    ASSERT_NE(Show(Rec(1, "HOLDSTAT", 0, 0, 60, 22, "")), nullptr);
    auto* h = Get<CHoldStat>(1);
    ASSERT_NE(h, nullptr);
    struct Case
    {
        int run;
        int phase;
        const wchar_t* text;
        bool shown;
    };
    // The order matters: Hold goes through on, off and on again, and the later Run cases follow
    // both a visible and a blinked-off Hold. In the last step phase 1 comes back together with
    // Run, which must not bring the control back.
    const Case cases[] = {{1, 1, L"Run", false},  {0, 1, L"Hold", true}, {0, 0, L"Hold", false},
                          {0, 1, L"Hold", true},  {1, 0, L"Run", false}, {1, 1, L"Run", false},
                          {0, 0, L"Hold", false}, {1, 1, L"Run", false}};
    for (const Case& c : cases)
    {
        dm_()->SetRun(c.run);
        dm_()->SetBlinkPhase(c.phase);
        Refresh();
        EXPECT_EQ(h->GetText(), CString(c.text)) << c.run << c.phase;
        EXPECT_EQ(Shown(h), c.shown) << c.run << c.phase;
    }
}

TEST_F(StatusDisplaysTest, ChannelLetterOnTheChannelsSchemeColour)
{
    // PRIMARY ties the control to the current channel, so SetCurrentChannel(1) below turns the
    // same control from A into B.
    ASSERT_NE(Show(Rec(1, "CHANID", 0, 0, 30, 22, "PRIMARY")), nullptr);
    auto* c = Get<CChanID>(1);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->GetText() == L"A");
    // The test schemes give colour i the value 100 + i: A on 9, B on 8.
    EXPECT_EQ(c->GetBkColor(), 109u);

    dm_()->SetCurrentChannel(1);
    Refresh(TRUE);
    EXPECT_TRUE(c->GetText() == L"B");
    EXPECT_EQ(c->GetBkColor(), 108u);
    // A scheme change keeps the channel's colour.
    m_frame->SetScheme(1);
    EXPECT_EQ(c->GetBkColor(), 108u);

    // A value without a letter changes nothing.
    auto* id = dm_()->LookupAs<int>(1, L"CHANID");
    // Channel 1 is the current one here, so its own CHANID key is the one the control reads. The
    // value 7 has no letter, and B with colour 108 stays.
    id->SetValue(7);
    Refresh();
    EXPECT_TRUE(c->GetText() == L"B");
    EXPECT_EQ(c->GetBkColor(), 108u);
    // Puts a value with a letter back, since the key would otherwise keep 7 in the shared data
    // map.
    id->SetValue(1);
    dm_()->SetCurrentChannel(0);
    Refresh(TRUE);
    EXPECT_TRUE(c->GetText() == L"A");
}

TEST_F(StatusDisplaysTest, AttenuatorShownOnlyWhileIn)
{
    // SCRCH_B reads channel 1, which is why the head goes into slot 1 below.
    ASSERT_NE(Show(Rec(1, "ATTNSTAT", 0, 0, 80, 22, "SCRCH_B")), nullptr);
    auto* a = Get<CAttnStat>(1);
    ASSERT_NE(a, nullptr);
    Refresh();
    EXPECT_EQ(a->GetText(), CString(L"Attn. OFF"));
    EXPECT_FALSE(Shown(a));

    board::HeadDescription h = Head();
    // Must be set before PlugHead, which builds the head's memory image from this description and
    // reads the record back from that image.
    h.attSerial = "AT1";
    CDetectorData* det = PlugHead(1, h);
    ASSERT_NE(det, nullptr);
    struct Case
    {
        int state;
        const wchar_t* text;
        bool shown;
    };
    for (const Case& c :
         {Case{1, L"Attn. ON", true}, Case{0, L"Attn. OFF", false}, Case{1, L"Attn. ON", true}})
    {
        det->SetAttStatus(c.state, FALSE);
        Refresh();
        EXPECT_EQ(a->GetText(), CString(c.text)) << c.state;
        EXPECT_EQ(Shown(a), c.shown) << c.state;
    }
    // The last case left the attenuator in and the flag visible, so the change to hidden comes
    // from the head's removal. The detector record is not used after this.
    UnplugHead(1);
    Refresh();
    EXPECT_EQ(a->GetText(), CString(L"Attn. OFF"));
    EXPECT_FALSE(Shown(a));
}

TEST_F(StatusDisplaysTest, FrequencyUnitTakesThePrefixLetter)
{
    ASSERT_NE(Show(Rec(1, "FREQUNITDISPLAY", 0, 0, 40, 22, "SCRCH_A")), nullptr);
    auto* u = Get<CFreqUnitDisplay>(1);
    ASSERT_NE(u, nullptr);
    struct Case
    {
        int prefix;
        const wchar_t* text;
    };
    // Index 5 is the plain unit and one step is a factor of 1000: 6 is kHz, 7 is MHz, 4 is mHz and
    // 3 is the micro prefix. The plain unit has a leading space, which makes it three characters
    // long like the others.
    for (const Case& c :
         {Case{6, L"kHz"}, Case{5, L" Hz"}, Case{7, L"MHz"}, Case{4, L"mHz"}, Case{3, L"\u00B5Hz"}})
    {
        dm_()->SetFreqUnitPrefixIndex(0, c.prefix);
        Refresh();
        EXPECT_EQ(u->GetText(), CString(c.text)) << c.prefix;
    }
    dm_()->SetFreqUnitPrefixIndex(0, 5);
}

// A record on the instrument-wide map (no channel leaf) looks for a per-channel key that
// is not there: each such control throws on every refresh, the view logs it, and the
// controls after it still refresh.
TEST_F(StatusDisplaysTest, MissingKeyThrowsIsLoggedAndTheOthersStillRefresh)
{
    // HOLDSTAT finds its values on the instrument-wide map. It stands after three failing controls
    // and before a fourth, so a correct text shows that the view went on past the exceptions.
    ASSERT_NE(Show(Rec(1, "CHANID", 0, 0, 30, 22, "") + Rec(2, "FILTERSTAT", 40, 0, 60, 22, "") +
                   Rec(3, "FREQUNITDISPLAY", 110, 0, 40, 22, "") +
                   Rec(4, "HOLDSTAT", 160, 0, 60, 22, "") +
                   Rec(5, "FREQDISPLAY", 230, 0, 60, 22, "")),
              nullptr);
    auto* hold = Get<CHoldStat>(4);
    ASSERT_NE(hold, nullptr);
    for (int pass = 0; pass < 2; ++pass)
    {
        dm_()->SetRun(pass);
        // A new capture for each pass, so the messages of the first pass cannot satisfy the checks
        // of the second.
        platform::debug::Capture cap;
        Refresh();
        EXPECT_TRUE(cap.Contains(L"CChanID::SetValue threw Failed to find CHANID in data map"));
        EXPECT_TRUE(
            cap.Contains(L"CFilterStat::SetValue threw Failed to find ANALOGFILTER in data map"));
        EXPECT_TRUE(cap.Contains(
            L"CFreqUnitDisplay::SetValue threw Failed to find FREQUNITPREFIX in data map"));
        EXPECT_TRUE(
            cap.Contains(L"CFreqDisplay::SetValue threw Failed to find LMFREQ in data map"));
        EXPECT_EQ(hold->GetText(), CString(pass ? L"Run" : L"Hold"));
    }
    try
    {
        // Called directly, without the view's Refresh in between to catch and log it, the
        // exception reaches the test. Its class, function and message are the parts that make up
        // the logged line.
        Get<CChanID>(1)->SetValue(FALSE);
        ADD_FAILURE() << "no exception";
    }
    catch (const CQuorException& e)
    {
        EXPECT_EQ(e.GetClassName(), CString(L"CChanID"));
        EXPECT_EQ(e.GetFunctionName(), CString(L"SetValue"));
        EXPECT_EQ(e.GetMessage(), CString(L"Failed to find CHANID in data map"));
    }
}
TEST_F(StatusDisplaysTest, FrequencyScaledToThePrefixItsUnitShows)
{
    // The number control writes the FREQUNITPREFIX key that the unit control reads. Its record
    // stands first, and a single Refresh has to bring both up to date.
    ASSERT_NE(Show(Rec(1, "FREQDISPLAY", 0, 0, 60, 22, "SCRCH_A") +
                   Rec(2, "FREQUNITDISPLAY", 60, 0, 30, 22, "SCRCH_A")),
              nullptr);
    auto* f = Get<CFreqDisplay>(1);
    auto* u = Get<CFreqUnitDisplay>(2);
    ASSERT_TRUE(f && u);
    EXPECT_EQ(f->GetNumDigits(), 5);
    // The same text stands for a number that is too wide and for a missing reading; the prefix
    // tells them apart, 9 for the first and 5 for the second.
    const CString none = CNumericDisplay::OverflowText(5);
    struct Case
    {
        float hz;
        CString text;
        int prefix;
        const wchar_t* unit;
    };
    // The value is divided by the prefix's factor and shown with five digits: 1234567 / 10^6 =
    // 1.234567 gives 1.2346 at index 7, and 0.5 Hz becomes 500.00 at index 4. 999.5 is still below
    // the step at 1000. 1e17 / 10^12 = 100000 needs six digits before the point, one more than
    // there is room for.
    const Case cases[] = {
        {1234567.0f, L"1.2346", 7, L"MHz"},
        {0.0f, L"0.0000", 5, L" Hz"},
        {999.5f, L"999.50", 5, L" Hz"},
        {1000.0f, L"1.0000", 6, L"kHz"},
        {0.5f, L"500.00", 4, L"mHz"},
        {2.5e13f, L"25.000", 9, L"THz"},
        // Beyond the last prefix the number is too wide for its digits.
        {1e17f, none, 9, L"THz"},
        // No reading, or no number: minus signs over the plain unit.
        {FLT_MAX, none, 5, L" Hz"},
        {std::nanf(""), none, 5, L" Hz"},
        {INFINITY, none, 5, L" Hz"},
        {-INFINITY, none, 5, L" Hz"},
        {50.0f, L"50.000", 5, L" Hz"},
    };
    for (const Case& c : cases)
    {
        dm_()->SetLMFreq(0, c.hz);
        Refresh();
        EXPECT_EQ(f->GetText(), c.text) << c.hz;
        EXPECT_EQ(dm_()->LookupAs<int>(0, L"FREQUNITPREFIX")->GetValue(), c.prefix) << c.hz;
        EXPECT_EQ(u->GetText(), CString(c.unit)) << c.hz;
    }
    // A forced refresh starts again from 0 with no prefix, then shows the value.
    Refresh(TRUE);
    EXPECT_EQ(f->GetText(), CString(L"50.000"));
    dm_()->SetLMFreq(0, 0.0f);
    Refresh();
    EXPECT_EQ(f->GetText(), CString(L"0.0000"));
    EXPECT_EQ(u->GetText(), CString(L" Hz"));
}
} // namespace
