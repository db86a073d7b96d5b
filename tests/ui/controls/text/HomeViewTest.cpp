// The shipped screens with readings: each read-out drawn where the description puts it,
// on one- and two-channel instruments. The screens are saved as PNGs in the build folder.
#include "ReadoutFixture.h"
#include "support/ShippedFiles.h"

#include "ui/controls/SoftKey.h"
#include "ui/controls/text/PowerDisplay.h"

#include <sstream>
#include <tuple>

using namespace readouttest;
namespace probe = platform::gui::probe;

namespace
{
// Screens go to a "screens" folder beside the folder that holds the program: with the binary at
// build/bin/app, the name "home-1ch" becomes build/screens/home-1ch.png.
std::string ScreenPng(const std::string& name)
{
    auto dir = std::filesystem::path(ZE_APP_BINARY).parent_path().parent_path() / "screens";
    // Succeeds quietly when the folder is already there, so any test may be the first to save a
    // screen; a real failure throws and fails the calling test.
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

// Gives the rectangle in screen coordinates, so windows with different parents can be compared
// with each other and with the rectangles of the drawn texts.
CRect WindowRect(CWnd* w)
{
    CRect r;
    w->GetWindowRect(&r);
    return r;
}
} // namespace

// The parameter is the number of channels, 1 or 2. Each test sets the data map first and then
// calls StartHome, which may return null, so the tests assert on its result before using it.
class HomeViewTest : public ReadoutTest, public ::testing::WithParamInterface<int>
{
protected:
    // The program on the shipped screens with the given number of channels, on view 100.
    CPMView* StartHome(int channels)
    {
        // The one-channel instrument is chosen by this file, which must be complete before Start.
        // The stream is a temporary, so it is flushed and closed at the end of the statement.
        // Binary mode keeps the \r\n line ends exactly as written. With two channels nothing is
        // written and the fixture's own set-up counts.
        if (channels == 1)
            std::ofstream(m_dir / "Flash" / "UsrCfg0.txt", std::ios::binary)
                << "[SYSTEM]\r\nModel:\t1919\r\nEnd of File\r\n";
        m_frame = Start(testsupport::ShippedScreens());
        if (!m_frame) return nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a pointer. A wrong count is reported here and the test goes on.
        EXPECT_EQ(CDataManager::GetInstance()->GetAnalogChan(), channels);
        m_frame->SwitchView(100);
        platform::gui::PumpMessages();
        return m_frame->GetCurrentView();
    }
    // Both channels are filled even for the one-channel run, where channel 1 has no read-outs.
    // Channel 0 gets watts and channel 1 dBm, so a read-out wired to the wrong channel shows a
    // text that cannot be mistaken for the right one.
    void SetReadings()
    {
        CDataManager* dm = CDataManager::GetInstance();
        SetPrecision(0, 4);
        // With precision 4 the reading shows four digits: 0.0012 W becomes "1.200" with "mW"
        // beside it, and -12.3456 on channel 1 becomes "-12.35".
        SetReading(0, 0.0012f);
        dm->SetWL(0, 1064);
        dm->SetUnits(1, UNITS_DBM);
        dm->SetRangeMode(1, RANGEMODE_AUTO);
        SetPrecision(1, 4);
        SetReading(1, -12.3456f);
        dm->SetWL(1, 633);
        dm->SetMode(1, MODE_CW_SINGLE);
    }
    // The text is drawn, and inside the window of control id.
    void ExpectDrawnIn(int id, const CString& text)
    {
        CWnd* w = m_frame->GetCurrentView()->GetDlgItem(id);
        // ASSERT leaves only this helper, not the calling test, so the later read-outs are still
        // checked when one control is absent.
        ASSERT_NE(w, nullptr) << id;
        const CRect win = WindowRect(w);
        bool found = false;
        // The text must match whole and its rectangle must lie within the window on all four
        // sides; touching an edge counts as inside. A text that is right but clipped out of place,
        // or drawn in a neighbouring control, therefore fails.
        for (const probe::ScreenText& t : probe::Texts())
            found =
                found || (t.text == text && t.rect.left >= win.left && t.rect.right <= win.right &&
                          t.rect.top >= win.top && t.rect.bottom <= win.bottom);
        EXPECT_TRUE(found) << text.ToUtf8() << " in control " << id << ": "
                           << probe::TextIn(win).ToUtf8();
    }
};

TEST_P(HomeViewTest, ReadingsDrawnWhereTheDescriptionPutsThem)
{
    const int channels = GetParam();
    SetReadings();
    CPMView* v = StartHome(channels);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->GetViewID(), 100);
    // The forced refresh fills every control whatever it showed before, and PaintNow then draws
    // it. Both must come before the checks, which look at drawn text and not at the controls'
    // stored text.
    v->Refresh(TRUE);
    platform::gui::PaintNow();
    probe::SavePng(ScreenPng("home-" + std::to_string(channels) + "ch"));

    ExpectDrawnIn(100, L"1.200");
    ExpectDrawnIn(101, L"mW");
    ExpectDrawnIn(102, L"CW Cont.");
    ExpectDrawnIn(103, L"2.000 mW");
    ExpectDrawnIn(104, L"1064 nm");
    if (channels == 2)
    {
        ExpectDrawnIn(120, L"-12.35");
        // The leading blank belongs to the text: a unit without a prefix keeps the prefix's place,
        // as in " dBm" against "mW".
        ExpectDrawnIn(121, L" dBm");
        ExpectDrawnIn(122, L"CW Single");
        ExpectDrawnIn(123, L"Auto");
        ExpectDrawnIn(124, L"633 nm");
    }
    else
        EXPECT_EQ(v->GetDlgItem(120), nullptr);
    // The status strip's rows stay free of the readings.
    for (int id : {100, 101, 102, 103, 104, 120, 121})
    {
        CWnd* w = v->GetDlgItem(id);
        // Channel 1's read-outs are absent on the one-channel screens, so they are skipped here;
        // their absence was checked above.
        if (!w) continue;
        EXPECT_GE(WindowRect(w).top, 22) << id;
    }

    // A refresh with nothing changed paints nothing; a new reading paints its display only.
    v->Refresh(FALSE);
    // Counts only because the PaintNow above has already drawn everything that was pending. A
    // control that invalidates itself at each refresh without a change would make this non-zero.
    EXPECT_EQ(platform::gui::PaintNow(), 0);
    // From 1.200 to 1.500 the prefix stays milli, so only the number changes and exactly one
    // control paints. A value that crossed into another prefix would repaint the unit as well.
    SetReading(0, 0.0015f);
    v->Refresh(FALSE);
    EXPECT_EQ(platform::gui::PaintNow(), 1);
    ExpectDrawnIn(100, L"1.500");
}

TEST_P(HomeViewTest, ZeroOffsetAndMathCompanionsAppearWhenOn)
{
    CDataManager* dm = CDataManager::GetInstance();
    SetReadings();
    // Offset and math are switched off before the program starts, so the first loop sees the
    // companions hidden from the start and not left over from earlier settings.
    dm->SetZeroOffsetEnable(0, 0);
    dm->SetMathDisp(0);
    CPMView* v = StartHome(GetParam());
    ASSERT_NE(v, nullptr);
    for (int id : {213, 313, 253, 261, 262, 350, 351, 352})
        EXPECT_FALSE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    dm->SetZeroOffsetEnable(0, 1);
    dm->SetZeroOffset(0, 0.0001f);
    dm->SetResponsivity(0, 1.0f);
    dm->SetOffsetUnits(0, UNITS_WATTS);
    dm->SetMathDisp(1);
    // Operator 0 is plus and both sources are channel A, so the result is 1.2 mW + 1.2 mW = 2.4
    // mW, shown as "2.4000" and "mW".
    dm->SetMathSrc1(MATH_SRC_CH_A);
    dm->SetMathOperator(static_cast<enumMathOperator>(0));
    dm->SetMathSrc2(MATH_SRC_CH_A);
    dm->SetRun(1);
    // With scaling active the unscaled value has its own line, controls 350 to 352, which would
    // otherwise stay hidden.
    dm->SetLDMV(0, 0.0005f);
    dm->SetScalingActive(0, TRUE);
    for (int i = 0; i < 3; ++i) // the math number takes every third refresh
        v->Refresh(FALSE);
    platform::gui::PaintNow();
    for (int id : {213, 313, 253, 261, 262, 350, 351, 352})
        EXPECT_TRUE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    // No refresh or paint follows before the text checks, so the screen they read is still the one
    // painted with scaling on.
    dm->SetScalingActive(0, FALSE);
    ExpectDrawnIn(313, L"100.0000 \u00B5W");
    ExpectDrawnIn(261, L"2.4000");
    ExpectDrawnIn(262, L"mW");
    probe::SavePng(ScreenPng("home-" + std::to_string(GetParam()) + "ch-offset-math"));
    // The enable flag alone turned off and on again: the companions follow at once.
    for (int on : {0, 1, 0})
    {
        // Only the flag changes here while the offset keeps its value. A display that looked at
        // its number alone would see nothing new and leave the companions as they were; one
        // unforced refresh has to be enough.
        dm->SetZeroOffsetEnable(0, on);
        v->Refresh(FALSE);
        // IsWindowVisible returns a BOOL, in which any non-zero value means true, so it is turned
        // into a bool before the comparison.
        EXPECT_EQ(v->GetDlgItem(213)->IsWindowVisible() != FALSE, on == 1);
        EXPECT_EQ(v->GetDlgItem(313)->IsWindowVisible() != FALSE, on == 1);
    }
    dm->SetMathDisp(0);
}

// Home's second page of keys: Stats shows the current channel's statistics line, lit while
// shown, and hides it again; the line keeps clear of every other line that can be shown.
TEST_P(HomeViewTest, TheStatsKeyShowsTheStatisticsLine)
{
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetPwrMgmtState(PWR_MGMT_ON);
    dm->SetRangeMode(0, RANGEMODE_AUTO);
    // The samples 1, 2 and 3 mW give a mean of 2 mW and a standard deviation of 1 mW, taken with n
    // - 1: the squares sum to 2, divided by 2. Dividing by n would give 0.8165.
    FillStore(0, {0.001f, 0.002f, 0.003f});
    m_makers.UseProgramMakers();
    CPMView* v = StartHome(GetParam());
    ASSERT_NE(v, nullptr);
    const int line[] = {270, 271, 272, 273, 274, 275};
    // Looks the key up anew at each call and gives null when the control is absent or is no soft
    // key, which is why the first use of an id is preceded by an assertion.
    auto key = [&](int id) { return dynamic_cast<CSoftKey*>(v->GetDlgItem(id)); };
    // Hands the key straight to the view, so the window focus plays no part, and then lets the
    // messages it posted run before the test looks at the result.
    auto press = [&](UINT vk)
    {
        v->OnKeyDown(vk, 1, 0);
        platform::gui::PumpMessages();
    };
    for (int id : line)
        EXPECT_FALSE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    ASSERT_NE(key(21), nullptr);
    EXPECT_EQ(key(21)->GetLabel(), L"More");
    // More changes the page: the keys of one page are disabled while those of the other are
    // enabled. F1 works key 24, Stats, only after this press.
    press(VK_F2);
    ASSERT_NE(key(24), nullptr);
    EXPECT_TRUE(key(24)->IsEnabled());
    EXPECT_FALSE(key(22)->IsEnabled());
    EXPECT_EQ(key(24)->GetLabel(), L"Stats");
    EXPECT_EQ(key(24)->GetState(), 0);

    press(VK_F1);
    EXPECT_EQ(key(24)->GetState(), 1); // lit while shown
    // The key press makes the line visible; the refresh and paint bring its texts up to date on
    // the screen before they are compared.
    v->Refresh(FALSE);
    platform::gui::PaintNow();
    probe::SavePng(ScreenPng("home-" + std::to_string(GetParam()) + "ch-stats"));
    for (int id : line)
        EXPECT_TRUE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    ExpectDrawnIn(270, L"Mean");
    ExpectDrawnIn(271, L"2.0000");
    ExpectDrawnIn(272, L"mW");
    ExpectDrawnIn(273, L"Std dev");
    ExpectDrawnIn(274, L"1.0000");
    ExpectDrawnIn(275, L"mW");
    // New statistics reach the line at the next refresh.
    FillStore(0, {0.004f, 0.004f});
    // FillStore replaces the samples: the mean of 4 and 4 mW is 4.0000. Had they been added to the
    // first three, it would be 14 / 5 = 2.8.
    v->Refresh(FALSE);
    platform::gui::PaintNow();
    ExpectDrawnIn(271, L"4.0000");

    // Every line that can be shown with it, and the keys, lie clear of it.
    std::vector<int> others = {213, 313, 350, 351, 352, 253, 261, 262, 20, 24};
    // The ids have gaps and the one-channel screens lack the upper ones, so only the controls that
    // exist are compared.
    for (int id = 100; id <= 124; ++id)
        if (v->GetDlgItem(id)) others.push_back(id);
    for (int s : line)
        for (int o : others)
        {
            CRect overlap;
            // IntersectRect returns FALSE for an empty intersection. Right and bottom edges are
            // exclusive, so lines that merely touch do not count as overlapping.
            EXPECT_FALSE(overlap.IntersectRect(WindowRect(v->GetDlgItem(s)),
                                               WindowRect(v->GetDlgItem(o))))
                << s << " overlaps " << o;
        }

    // Shown again after another view; pressed again it hides the line.
    m_frame->SwitchView(112);
    platform::gui::PumpMessages();
    m_frame->SwitchView(100);
    platform::gui::PumpMessages();
    // The frame must give back the same view object: v is used further on, and the shown line is
    // state that has to survive the switch.
    ASSERT_EQ(m_frame->GetCurrentView(), v);
    for (int id : line)
        EXPECT_TRUE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    // F1 reaches Stats without pressing More again, so the second page of keys has been kept
    // across the view change too.
    press(VK_F1);
    EXPECT_EQ(key(24)->GetState(), 0);
    for (int id : line)
        EXPECT_FALSE(v->GetDlgItem(id)->IsWindowVisible()) << id;
    // More turns back to the first page: Setup is F3 again.
    press(VK_F2);
    EXPECT_TRUE(key(22)->IsEnabled());
    EXPECT_FALSE(key(24)->IsEnabled());
    press(VK_F3);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 140);
}

INSTANTIATE_TEST_SUITE_P(Channels, HomeViewTest, ::testing::Values(1, 2));

class OtherViewsTest : public ReadoutTest
{
};

TEST_F(OtherViewsTest, StatisticsAndReferenceViews)
{
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetRangeMode(0, RANGEMODE_AUTO);
    // 1, 2 and 3 mW give a maximum of 3, a minimum of 1, a mean of 2, a range of 3 - 1 = 2 and a
    // standard deviation of 1.
    FillStore(0, {0.001f, 0.002f, 0.003f});
    dm->SetRefValueScaled(0, 1.5f);
    // Index 4 is milli, so the scaled value 1.5 reads "1.5000 mW"; the number is already in the
    // prefixed unit and is not divided again.
    dm->SetRefUnitPrefixIndex(0, 4);
    dm->SetRefUnits(0, UNITS_WATTS);
    dm->SetResponsivity(0, 0.5f);
    m_frame = Start(testsupport::ShippedScreens());
    ASSERT_NE(m_frame, nullptr);

    m_frame->SwitchView(112);
    platform::gui::PumpMessages();
    platform::gui::PaintNow();
    probe::SavePng(ScreenPng("datastore"));
    ExpectText(201, L"3.0000");
    ExpectText(204, L"1.0000");
    ExpectText(207, L"2.0000");
    ExpectText(210, L"2.0000");
    ExpectText(202, L"mW");
    // 3 of 10000 samples is 0.03 percent, which is shown as a whole number and so as 0%.
    ExpectText(240, L"3 of 10000 = 0%");

    m_frame->SwitchView(111);
    platform::gui::PumpMessages();
    platform::gui::PaintNow();
    probe::SavePng(ScreenPng("reference"));
    ExpectText(201, L"1.5000 mW");
    ExpectText(203, L"mW");
    ExpectText(207, L"5.000E-1");
    // Unlike the checks by control id, this looks for the text on the painted screen.
    EXPECT_TRUE(probe::FindText(L"1.5000 mW"));
}

// Every reading and label read-out stands somewhere in the shipped file (some only for
// one channel count).
TEST(ShippedScreens, UseEveryReadingAndLabelReadout)
{
    // Works on the text of the file alone, without starting the program. The closing and opening
    // tags are part of the search, so a type whose name is contained in a longer one is not found
    // by mistake.
    const std::string xml = testsupport::ShippedScreens();
    for (const char* type : {"POWERDISPLAY",     "POWERMAXDISPLAY",
                             "POWERMINDISPLAY",  "POWERRGEDISPLAY",
                             "POWERMEANDISPLAY", "POWERSTDEVDISPLAY",
                             "UNITSDISPLAY",     "PMAXUNITDISPLAY",
                             "PMINUNITDISPLAY",  "PRGEUNITDISPLAY",
                             "PMEANUNITDISPLAY", "PSTDEVUNITDISPLAY",
                             "MODEDISPLAY",      "RANGEDISPLAY",
                             "WLDISPLAY",        "ZEROOFFSETDISPLAY",
                             "STATSNUMBER",      "STATSUNITS",
                             "STATSTYPE",        "MATHNUMBER",
                             "MATHUNITS",        "MATHTYPE",
                             "TRIGSTAT",         "REF_VAL_DISPLAY",
                             "REF_UNIT_DISPLAY", "RESPONSIVITYDISPLAY",
                             "SNDISPLAY",        "DSPROGRESSINFO"})
        EXPECT_NE(xml.find(std::string("<type>") + type + "</type>"), std::string::npos) << type;
}

// The shipped measurement views by the panel's keys and the refresh from the data map.
class ShippedMeasViewsTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the lines below use what it prepares; Start comes last, so
        // that the program starts with the reading in place. If the assertion fails, the test body
        // is not run.
        ReadoutTest::SetUp();
        CDataManager::GetInstance()->SetPwrMgmtState(PWR_MGMT_ON);
        SetPrecision(0, 4);
        SetReading(0, 0.0012f);
        m_makers.UseProgramMakers();
        m_frame = Start(testsupport::ShippedScreens());
        ASSERT_NE(m_frame, nullptr);
    }
    // Runs after a failed test too, so math and scaling do not stay on in the shared data manager
    // for the next one.
    void TearDown() override
    {
        CDataManager::GetInstance()->SetMathDisp(0);
        CDataManager::GetInstance()->SetScalingActive(0, FALSE);
        ReadoutTest::TearDown();
    }
    // Switches, pumps and refreshes, so the returned view is up to date and painted. It uses
    // EXPECT because it returns a value.
    CPMView* Show(int view)
    {
        m_frame->SwitchView(view);
        platform::gui::PumpMessages();
        CPMView* v = m_frame->GetCurrentView();
        EXPECT_EQ(v->GetViewID(), view);
        for (int i = 0; i < 3; ++i) // the math number takes every third refresh
            v->Refresh(FALSE);
        platform::gui::PaintNow();
        return v;
    }
    // An absent control counts as not visible, so an expectation of false is also met by a view
    // that has no such control.
    bool Visible(CPMView* v, int id)
    {
        CWnd* w = v->GetDlgItem(id);
        return w && w->IsWindowVisible();
    }
};

TEST_F(ShippedMeasViewsTest, TheMathKeyShowsTheMathLineOnTheMeasurementViews)
{
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetMathSrc1(MATH_SRC_CH_A);
    dm->SetMathOperator(static_cast<enumMathOperator>(0));
    dm->SetMathSrc2(MATH_SRC_CH_A);
    CPMView* math = Show(142);
    // On this view F1 works key 21. The press must turn MATHDISP from 0 to 1; map 2 holds it,
    // apart from the channels' maps 0 and 1, and so all views share it.
    math->OnKeyDown(VK_F1, 1, 0);
    platform::gui::PumpMessages();
    EXPECT_EQ(dm->LookupAs<int>(2, L"MATHDISP")->GetValue(), 1);
    auto* key = dynamic_cast<CSoftKey*>(math->GetDlgItem(21));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetLabel(), L"Math");
    EXPECT_EQ(key->GetState(), 1); // lit while shown
    for (int view : {100, 103})
    {
        SCOPED_TRACE(view);
        CPMView* v = Show(view);
        for (int id : {253, 261, 262})
            EXPECT_TRUE(Visible(v, id)) << id;
        // Channel A plus channel A: 1.2 + 1.2 mW.
        EXPECT_EQ(Get<CClrStatic>(261)->GetText(), L"2.4000");
        probe::SavePng(ScreenPng("math-on-" + std::to_string(view)));
    }
    math = Show(142);
    math->OnKeyDown(VK_F1, 1, 0);
    platform::gui::PumpMessages();
    EXPECT_EQ(dm->LookupAs<int>(2, L"MATHDISP")->GetValue(), 0);
    // The key found on the first visit is used again, which relies on view 142 keeping its
    // controls while other views are shown.
    EXPECT_EQ(key->GetState(), 0);
    for (int view : {100, 103})
    {
        CPMView* v = Show(view);
        for (int id : {253, 261, 262})
            EXPECT_FALSE(Visible(v, id)) << view << " " << id;
    }
}

TEST_F(ShippedMeasViewsTest, BarAndNeedleViewsShowTheReadingAndTheNeedleHasKeys)
{
    for (int view : {102, 103})
    {
        SCOPED_TRACE(view);
        CPMView* v = Show(view);
        v->Refresh(TRUE);
        platform::gui::PaintNow();
        ExpectText(100, L"1.200");
        ExpectText(101, L"mW");
        EXPECT_TRUE(probe::FindText(L"1.200"));
        probe::SavePng(ScreenPng("reading-on-" + std::to_string(view)));
    }
    // The needle's control shows its held minimum and maximum and resets them, as the bar's.
    CPMView* needle = Show(103);
    // Each row ties a function key to the control it works and to its label. The state is read
    // right after the press, so a press that reached another key would leave this one at 0.
    for (auto [key, id, label] : {std::tuple{VK_F2, 21, L"Min"}, std::tuple{VK_F3, 22, L"Max"}})
    {
        auto* k = dynamic_cast<CSoftKey*>(needle->GetDlgItem(id));
        ASSERT_NE(k, nullptr) << id;
        EXPECT_EQ(k->GetLabel(), label);
        needle->OnKeyDown(key, 1, 0);
        platform::gui::PumpMessages();
        EXPECT_EQ(k->GetState(), 1) << id;
    }
    // The held extremes' read-outs of the needle's control are shown.
    CWnd* bar = needle->GetDlgItem(41);
    ASSERT_NE(bar, nullptr);
    // The read-outs are children of control 41 and not of the view, so they are looked up through
    // it.
    for (int label : {2004, 2005})
        EXPECT_TRUE(bar->GetDlgItem(label) && bar->GetDlgItem(label)->IsWindowVisible()) << label;
    auto* reset = dynamic_cast<CSoftKey*>(needle->GetDlgItem(23));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetLabel(), L"Reset");
}

TEST_F(ShippedMeasViewsTest, DetectorViewShowsTheUnscaledReadingWithItsUnit)
{
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetScalingActive(0, TRUE);
    // Half a milliwatt against a reading of 1.2 mW: "500.00" with its own micro prefix can only
    // come from the unscaled value.
    dm->SetLDMV(0, 0.0005f);
    CPMView* v = Show(131);
    v->Refresh(TRUE);
    v->Refresh(FALSE);
    platform::gui::PaintNow();
    probe::SavePng(ScreenPng("detector-unscaled"));
    ExpectText(350, L"Unscaled");
    ExpectText(351, L"500.00");
    ExpectText(352, L"\u00B5W");
    // On the rows of the other read-outs: the number and its unit start at their column.
    CRect label, number, unit, model;
    v->GetDlgItem(350)->GetWindowRect(&label);
    v->GetDlgItem(351)->GetWindowRect(&number);
    v->GetDlgItem(352)->GetWindowRect(&unit);
    v->GetDlgItem(40)->GetWindowRect(&model);
    EXPECT_EQ(number.left, model.left);
    EXPECT_EQ(label.top, number.top);
    EXPECT_EQ(unit.top, number.top);
    // At or beyond the number's right edge, so the unit may follow directly but never cover the
    // number.
    EXPECT_GE(unit.left, number.right);
    dm->SetLDMV(0, 0.0007f);
    v->Refresh(FALSE);
    // No paint is needed here: the text is read from the control, and 0.0007 W keeps the micro
    // prefix.
    ExpectText(351, L"700.00");
}
