// The head's model, size, temperature and unscaled-power unit, with heads plugged in and
// pulled out on the simulated board.
#include "StatusFixture.h"

#include "ui/controls/text/DetectorDisplays.h"
#include "ui/controls/text/StatusFormat.h"

#include <cfloat>
#include <cmath>

using namespace statustest;

namespace
{
// Shows the model, size and temperature displays together and reads their texts under the control
// IDs that ShowHeadViews gives them.
class DetectorDisplaysTest : public StatusViewTest
{
protected:
    // The IDs 1, 2 and 3 tie the records to Model, Size and Temp below, which use the controls
    // without a null check, so a test has to show the views first.
    CPMView* ShowHeadViews()
    {
        return Show(Rec(1, "DETMDLDISPLAY", 0, 30, 200, 22, "PRIMARY") +
                    Rec(2, "DETDIADISPLAY", 0, 60, 200, 22, "PRIMARY") +
                    Rec(3, "DETTEMPDISPLAY", 0, 90, 200, 22, "PRIMARY"));
    }
    CString Model() { return Get<CDetMdlDisplay>(1)->GetText(); }
    CString Size() { return Get<CDetDiaDisplay>(2)->GetText(); }
    CString Temp() { return Get<CDetTempDisplay>(3)->GetText(); }
};

// After each head the display has to return to "No Det.", so a text left over from one case cannot
// pass for the result of the next.
TEST_F(DetectorDisplaysTest, ModelAndSizeOfTheHeadOrNoDetector)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    EXPECT_EQ(Model(), CString(L"No Det."));
    EXPECT_EQ(Size(), CString(L"No Det."));
    EXPECT_EQ(Temp(), CString(L"No Det."));

    struct Case
    {
        const char* model;
        // Written with four decimals and rounded: 12.34567 has to read 12.3457. Infinite, NaN and
        // huge finite areas such as 1e30 give "----".
        float area;
        const wchar_t* modelText;
        const wchar_t* sizeText;
    };
    const Case cases[] = {
        {"PD-300", 0.5f, L"PD-300", L"0.5000 cm\u00B2"},
        {"X", 12.34567f, L"X", L"12.3457 cm\u00B2"},
        // A longer model shows its first 14 characters.
        {"THERMAL-PILE-20MM-XX", 3.14159f, L"THERMAL-PILE-2", L"3.1416 cm\u00B2"},
        {"FOURTEEN-CHARS", 1.0f, L"FOURTEEN-CHARS", L"1.0000 cm\u00B2"},
        {"ZERO", 0.0f, L"ZERO", L"0.0000 cm\u00B2"},
        // Sizes a corrupt image can hold are not printed.
        {"HUGE", 1e30f, L"HUGE", L"----"},
        {"NAN", std::nanf(""), L"NAN", L"----"},
        {"INF", INFINITY, L"INF", L"----"},
        {"NEG", -INFINITY, L"NEG", L"----"},
    };
    for (const Case& c : cases)
    {
        // Head supplies a complete description for the model; the case changes just the area
        // before the head is plugged in.
        board::HeadDescription h = Head(c.model);
        h.area = c.area;
        ASSERT_NE(PlugHead(0, h), nullptr);
        Refresh();
        EXPECT_EQ(Model(), CString(c.modelText)) << c.model;
        EXPECT_EQ(Size(), CString(c.sizeText)) << c.model;
        UnplugHead(0);
        Refresh();
        EXPECT_EQ(Model(), CString(L"No Det.")) << c.model;
        EXPECT_EQ(Size(), CString(L"No Det.")) << c.model;
    }
}

// Goes through three states: a head without thermistor, a head with one over a range of readings,
// and that head pulled out and plugged in again.
TEST_F(DetectorDisplaysTest, TemperatureOfTheReadBackThermistor)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    // A head without read-back thermistor.
    ASSERT_NE(PlugHead(0, Head("PD-300")), nullptr);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"No Therm."));

    // One with it (the model tells).
    UnplugHead(0);
    ASSERT_NE(PlugHead(0, Head("TP-661")), nullptr);
    // Nothing but the model differs from the head before, so the model name alone has to make the
    // thermistor available.
    EXPECT_EQ(dm_()->GetRdbkThermAvail(0), 1);
    struct Case
    {
        float t;
        const wchar_t* text;
    };
    // Readings show one decimal, so 999.94 becomes 999.9, and values that are not finite or far
    // out of range give "----". The row with 31.0 has to stay last, because the check after the
    // loop expects that temperature again.
    const Case cases[] = {{24.5f, L"24.5 degC"}, {-12.3f, L"-12.3 degC"},  {0.0f, L"0.0 degC"},
                          {FLT_MAX, L"----"},    {INFINITY, L"----"},      {std::nanf(""), L"----"},
                          {-1e30f, L"----"},     {999.94f, L"999.9 degC"}, {31.0f, L"31.0 degC"}};
    for (const Case& c : cases)
    {
        dm_()->SetDetectorTemp(0, c.t);
        Refresh();
        EXPECT_EQ(Temp(), CString(c.text)) << c.t;
    }
    // Pulled out and back at the same temperature: the temperature comes back at once.
    UnplugHead(0);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"No Det."));
    // No temperature is set after this, so the 31.0 has to come from the value already held. A
    // display that compared just the number would see no change and keep "No Det.".
    ASSERT_NE(PlugHead(0, Head("TP-661")), nullptr);
    Refresh();
    EXPECT_EQ(Temp(), CString(L"31.0 degC"));
}

// The head sits on channel 1 while channel 0 is current, so the displays must not show it until
// the current channel changes.
TEST_F(DetectorDisplaysTest, HeadOfTheCurrentChannelAfterASwap)
{
    ASSERT_NE(ShowHeadViews(), nullptr);
    board::HeadDescription b = Head("ON-B");
    b.area = 2.0f;
    ASSERT_NE(PlugHead(1, b), nullptr);
    Refresh();
    EXPECT_EQ(Model(), CString(L"No Det."));
    dm_()->SetCurrentChannel(1);
    // The refresh is forced because the channel under the displays has changed, not just a value
    // on it.
    Refresh(TRUE);
    EXPECT_EQ(Model(), CString(L"ON-B"));
    EXPECT_EQ(Size(), CString(L"2.0000 cm\u00B2"));
    EXPECT_EQ(Temp(), CString(L"No Therm."));
}

TEST_F(DetectorDisplaysTest, UnscaledPowerUnitFollowsPrefixAndUnitWhileScaling)
{
    ASSERT_NE(Show(Rec(1, "DETECTORPWRUNITSDISPLAY", 0, 30, 60, 22, "SCRCH_A")), nullptr);
    auto* u = Get<CDetectorPwrUnits>(1);
    ASSERT_NE(u, nullptr);
    dm_()->SetScalingActive(0, TRUE);
    struct Case
    {
        // Index into the prefixes: 3 is micro, 4 is milli and 5 is no prefix, written as a blank.
        // That is why index 5 with unit 0 reads " A" with a space in front.
        int prefix;
        int units;
        const wchar_t* text;
    };
    // The row with " dBm" has to stay last: the check without scaling expects that text to remain.
    for (const Case& c :
         {Case{4, 2, L"mW"}, Case{5, 0, L" A"}, Case{3, 4, L"\u00B5J"}, Case{5, 6, L" dBm"}})
    {
        dm_()->SetLDMVUnitPrefixIndex(0, c.prefix);
        dm_()->SetUnits(0, static_cast<enumUnitType>(c.units));
        Refresh();
        EXPECT_EQ(u->GetText(), CString(c.text)) << c.prefix << " " << c.units;
    }
    // Without scaling the label stays as it was.
    dm_()->SetScalingActive(0, FALSE);
    // Unit 2 would read " W" if the label still followed it, so the " dBm" below shows that even a
    // forced refresh leaves it alone.
    dm_()->SetUnits(0, static_cast<enumUnitType>(2));
    Refresh(TRUE);
    EXPECT_EQ(u->GetText(), CString(L" dBm"));
    // Puts the index back to no prefix for the tests that follow.
    dm_()->SetLDMVUnitPrefixIndex(0, 5);
}
TEST_F(DetectorDisplaysTest, UnscaledPowerWithItsOwnPrefixWhileScaling)
{
    // The number picks the prefix from the value and leaves its index in the data map, from where
    // the unit label takes it. One Refresh has to bring both up to date.
    ASSERT_NE(Show(Rec(1, "DETECTORPWRDISPLAY", 0, 30, 80, 22, "SCRCH_A") +
                   Rec(2, "DETECTORPWRUNITSDISPLAY", 80, 30, 40, 22, "SCRCH_A")),
              nullptr);
    auto* p = Get<CDetectorPwrDisplay>(1);
    auto* u = Get<CDetectorPwrUnits>(2);
    ASSERT_TRUE(p && u);
    EXPECT_EQ(p->GetNumDigits(), 5);
    dm_()->SetScalingActive(0, TRUE);
    // The text for a value that cannot be shown, at the display's five digits; the NaN and FLT_MAX
    // rows expect it together with no prefix.
    const CString none = CNumericDisplay::OverflowText(5);
    struct Case
    {
        int units;
        float ldmv;
        CString text;
        int prefix;
        const wchar_t* unit;
    };
    // One index step is a factor of 1000 around 5: 0.0012 W becomes 1.2000 with index 4, and
    // -2.5e-7 A becomes -250.00 with index 2. At 1e15 W the prefix stops at tera, so the number
    // itself grows to 1000.0. Zero takes index 0. The row with 3.0 has to stay last, as the checks
    // after the loop start from it.
    const Case cases[] = {
        {2, 0.0012f, L"1.2000", 4, L"mW"},
        {2, 0.0f, L"0.0000", 0, L"fW"},
        {2, 1e15f, L"1000.0", 9, L"TW"},
        {0, -2.5e-7f, L"-250.00", 2, L"nA"},
        // A unit without prefixes keeps the value as it is.
        {6, -12.5f, L"-12.500", 5, L" dBm"},
        {2, std::nanf(""), none, 5, L" W"},
        {2, FLT_MAX, none, 5, L" W"},
        {2, 3.0f, L"3.0000", 5, L" W"},
    };
    for (const Case& c : cases)
    {
        dm_()->SetUnits(0, static_cast<enumUnitType>(c.units));
        dm_()->SetLDMV(0, c.ldmv);
        Refresh();
        EXPECT_EQ(p->GetText(), c.text) << c.ldmv;
        EXPECT_EQ(dm_()->GetLDMVUnitPrefixIndex(0), c.prefix) << c.ldmv;
        EXPECT_EQ(u->GetText(), CString(c.unit)) << c.ldmv;
    }
    // Scaling off: the number stays; a forced refresh shows 0 until the next value.
    dm_()->SetScalingActive(0, FALSE);
    dm_()->SetLDMV(0, 7.0f);
    Refresh();
    EXPECT_EQ(p->GetText(), CString(L"3.0000"));
    Refresh(TRUE);
    EXPECT_EQ(p->GetText(), CString(L"0.0000"));
    // The 7.0 was stored while scaling was off; switching scaling on is enough for the next plain
    // refresh to show it.
    dm_()->SetScalingActive(0, TRUE);
    Refresh();
    EXPECT_EQ(p->GetText(), CString(L"7.0000"));
    dm_()->SetUnits(0, static_cast<enumUnitType>(2));
}

TEST_F(DetectorDisplaysTest, UnscaledPowerLabelsFollowScalingOnTheHomeViewOnly)
{
    const std::string records =
        Rec(1, "DETECTORPWRDISPLAY", 0, 30, 80, 22, "SCRCH_A") +
        Rec(350, "LABEL", 0, 60, 80, 20, "", "<text>Unscaled</text><options>16</options>") +
        Rec(352, "LABEL", 90, 60, 80, 20, "", "<text>Detector</text><options>16</options>");
    // The same records are shown under both view IDs, so any difference in the labels comes from
    // the ID alone. View 131 is the counter-check where they have to stay hidden.
    for (int viewId : {100, 131})
    {
        ASSERT_NE(Show(records, viewId), nullptr);
        CWnd* a = m_frame->GetCurrentView()->GetDlgItem(350);
        CWnd* b = m_frame->GetCurrentView()->GetDlgItem(352);
        ASSERT_TRUE(a && b);
        const bool home = viewId == 100;
        EXPECT_FALSE(Shown(a));
        dm_()->SetScalingActive(0, TRUE);
        dm_()->SetLDMV(0, 0.5f);
        Refresh();
        EXPECT_EQ(Shown(a), home) << viewId;
        EXPECT_EQ(Shown(b), home) << viewId;
        dm_()->SetScalingActive(0, FALSE);
        Refresh();
        EXPECT_FALSE(Shown(a)) << viewId;
        EXPECT_FALSE(Shown(b)) << viewId;
        // Shown again by a forced refresh, once scaling is back.
        dm_()->SetScalingActive(0, TRUE);
        // Hidden by hand behind the program's back, so that the label can come back just through
        // the forced refresh.
        a->ShowWindow(SW_HIDE);
        Refresh(TRUE);
        EXPECT_EQ(Shown(a), home) << viewId;
        dm_()->SetScalingActive(0, FALSE);
        // The frame of this round goes before the next Show starts another one. Clearing the
        // pointer keeps the application from using the deleted window, and a and b are invalid
        // from here on.
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
    }
}

class BeamSizeTest : public StatusViewTest
{
protected:
    CBeamSizeDisplay* ShowEditor()
    {
        if (!Show(Rec(1, "BEAMSIZEDISPLAY", 100, 60, 120, 22, "PRIMARY",
                      "<fontsize>14</fontsize><tabindex>0</tabindex>")))
            return nullptr;
        return Get<CBeamSizeDisplay>(1);
    }
    // Calls the key handler directly, past the focus and the message queue, and pumps once after
    // the last press.
    static void Press(CBeamSizeDisplay* b, UINT vk, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            b->OnKeyDown(vk, 1, 0);
        platform::gui::PumpMessages();
    }
};

TEST_F(BeamSizeTest, ShowsTheSpotSizeAndStoresAnEntryAboveZero)
{
    board::HeadDescription h = Head();
    h.area = 0.5f;
    CDetectorData* det = PlugHead(0, h);
    ASSERT_NE(det, nullptr);
    // Clears the flag after plugging in, so that the dirty check further down reflects what
    // happens after this point.
    det->TestAndClearDirty();
    CBeamSizeDisplay* b = ShowEditor();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetDecimals(), 4);
    EXPECT_TRUE(b->GetStyle() & WS_TABSTOP);
    // The view hands it the focus.
    EXPECT_EQ(CWnd::GetFocus(), b);
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"0.5000 cm\u00B2"));

    // Enter starts the edit; the first digit goes up to 1; Enter stores 10000.5.
    Press(b, VK_RETURN);
    ASSERT_TRUE(b->IsEditing());
    EXPECT_EQ(b->GetText(), CString(L"00000.5000"));
    // A refresh during the edit leaves the digits alone.
    dm_()->SetSpotSize(0, 2.0f, FALSE);
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"00000.5000"));
    Press(b, VK_UP);
    Press(b, VK_RETURN);
    EXPECT_FALSE(b->IsEditing());
    // The edit begins on the leftmost of five digits before the point, so one Up adds 10000 to the
    // 0.5. The 2.0 set in the data map during the edit is overwritten by the entry.
    EXPECT_FLOAT_EQ(dm_()->GetSpotSize(0), 10000.5f);
    EXPECT_TRUE(det->IsDirty());
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"10000.5000 cm\u00B2"));

    // An entry of 0 is not stored.
    dm_()->SetSpotSize(0, 0.5f, FALSE);
    Refresh();
    Press(b, VK_RETURN);
    // Five steps to the right pass the digits before the point and reach the tenths; five times
    // Down then turns 5 into 0, which makes the whole entry 0.
    Press(b, VK_RIGHT, 5);
    Press(b, VK_DOWN, 5);
    EXPECT_EQ(b->GetText(), CString(L"00000.0000"));
    // Enter ends the edit as usual, but the stored size keeps its 0.5.
    Press(b, VK_RETURN);
    EXPECT_FLOAT_EQ(dm_()->GetSpotSize(0), 0.5f);
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"0.5000 cm\u00B2"));

    // Esc drops an edit; the size is shown again.
    Press(b, VK_RETURN);
    Press(b, VK_UP);
    Press(b, VK_ESCAPE);
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"0.5000 cm\u00B2"));
    EXPECT_FLOAT_EQ(dm_()->GetSpotSize(0), 0.5f);
}

TEST_F(BeamSizeTest, NoDetectorAndSizesItCannotShow)
{
    CBeamSizeDisplay* b = ShowEditor();
    ASSERT_NE(b, nullptr);
    Refresh();
    EXPECT_EQ(b->GetText(), CString(L"No Det."));
    struct Case
    {
        float area;
        const wchar_t* text;
        // The number the editor would start from. Where the size reads "----" it is 0, so an
        // unusable size does not get into an edit.
        float edited;
    };
    // The editor has five digits before the point: 99999 still fits and is shown with its unit,
    // while 1e9 is finite but too large and is treated like infinity and NaN.
    for (const Case& c :
         {Case{INFINITY, L"----", 0.0f}, Case{std::nanf(""), L"----", 0.0f},
          Case{1e9f, L"----", 0.0f}, Case{99999.0f, L"99999.0000 cm\u00B2", 99999.0f}})
    {
        board::HeadDescription h = Head();
        h.area = c.area;
        ASSERT_NE(PlugHead(0, h), nullptr);
        Refresh();
        EXPECT_EQ(b->GetText(), CString(c.text)) << c.area;
        EXPECT_FLOAT_EQ(b->GetFloatValue(), c.edited) << c.area;
        UnplugHead(0);
        Refresh();
        EXPECT_EQ(b->GetText(), CString(L"No Det.")) << c.area;
    }
}
} // namespace
