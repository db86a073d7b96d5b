// The coloured text control and the hint line as the factory makes them from records.
#include "ui/frame/ShellFixture.h"

#include "ui/controls/ClrStatic.h"
#include "ui/controls/HintText.h"

using namespace shelltest;
namespace probe = platform::gui::probe;

namespace
{
// Places the label at (10, 20) with size 120 by 40, so it covers x 10 to 129 and y 20 to 59; the
// pixel checks rely on these numbers. Text and leaves go in unescaped, so they must already be
// valid XML.
std::string LabelXml(int id, const std::string& text, const std::string& leaves)
{
    return "<control id=\"" + std::to_string(id) + "\" channels=\"3\"><type>LABEL</type><text>" +
           text + "</text><xpos>10</xpos><ypos>20</ypos><width>120</width><height>40</height>" +
           leaves + "</control>";
}
// Reads the height of the font in use; GetFontHeight gives the configured size, which stays 0 for
// a fitted label.
int FontHeight(CClrStatic* c)
{
    LOGFONT lf{};
    c->GetFont()->GetLogFont(&lf);
    return lf.lfHeight;
}
} // namespace

class LabelTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Must follow the base set-up: it puts the maker that m_makers holds as the original in
        // place for index 0.
        view_factory::OverrideControlMaker(0, m_makers.Original(0));
    }
    // Returns null when the frame did not start, so each test asserts the view first. The frame is
    // kept for tests that change the scheme.
    CPMView* StartWith(const std::string& inside)
    {
        m_frame =
            Start(Doc(View(100, 75, "<backcolor>BAR_BACK</backcolor>" + inside) + View(7, 80)));
        return m_frame ? m_frame->GetCurrentView() : nullptr;
    }
    // Null both for an unknown id and for a control of another class.
    CClrStatic* Label(CPMView* v, int id) { return dynamic_cast<CClrStatic*>(v->GetDlgItem(id)); }
    CMainFrame* m_frame = nullptr;
};

TEST_F(LabelTest, RecordGivesTextGeometryFontAlignmentBorderAndSchemeColours)
{
    CPMView* v =
        StartWith(LabelXml(1, "Power",
                           "<align>CENTER</align><border>TRUE</border><fontsize>20</fontsize>"
                           "<options>4</options><forecolor>MEASURE_COLOR</forecolor>"
                           "<backcolor>MENU_BACK</backcolor><bordercolor>PEAK_FILL</bordercolor>"));
    ASSERT_NE(v, nullptr);
    CClrStatic* c = Label(v, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetText(), L"Power");
    // The mask leaves out the window bits such as WS_CHILD, which share the style word.
    EXPECT_EQ(c->GetStyle() & SS_TYPEMASK, SS_CENTER);
    EXPECT_FALSE(c->GetAutoFit());
    EXPECT_EQ(c->GetFontHeight(), 20);
    LOGFONT lf{};
    c->GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(c->GetTextColor(), 100u);
    EXPECT_EQ(c->GetBkColor(), 112u);
    EXPECT_EQ(c->GetBorderColor(), 102u);

    platform::gui::PaintNow();
    // Border at the edge, background inside, the text's ink centred in between.
    EXPECT_EQ(probe::Pixel(10, 20), 102u);
    // Two pixels in from the corner at (10, 20), thus past the one-pixel border.
    EXPECT_EQ(probe::Pixel(12, 22), 112u);
    // The control's rectangle (10, 20, 130, 60) less one pixel on each side; otherwise the border
    // would count as ink.
    CRect ink = probe::InkBox(CRect(11, 21, 129, 59), 112u);
    EXPECT_FALSE(ink.IsRectEmpty());
    // The middle is 10 + 120 / 2 = 70; the tolerance allows for uneven space around the glyphs.
    EXPECT_NEAR(ink.CenterPoint().x, 70, 3);
    EXPECT_EQ(probe::CountPixels(ink, 100u) > 0, true);
    // The view's own background around it.
    EXPECT_EQ(probe::Pixel(5, 5), 111u);

    // A scheme change reaches it (the second scheme changes colour 0 only).
    m_frame->SetScheme(1);
    EXPECT_EQ(c->GetTextColor(), 7u);
    EXPECT_EQ(c->GetBkColor(), 112u);
}

TEST_F(LabelTest, FittedFontFillsTheControlAndASpaceKeepsIt)
{
    CPMView* v = StartWith(LabelXml(1, "8", "") + LabelXml(2, "A rather long label text", ""));
    ASSERT_NE(v, nullptr);
    CClrStatic* tall = Label(v, 1);
    CClrStatic* wide = Label(v, 2);
    ASSERT_TRUE(tall && wide);
    EXPECT_TRUE(tall->GetAutoFit());
    // The largest height whose text is still lower than the 40-pixel control.
    int h = FontHeight(tall);
    // 18 is the height the constructor sets, so a larger one shows that the search grew the font.
    EXPECT_GT(h, 18);
    EXPECT_LT(h, 40);
    {
        // A fresh client DC does not hold the control's font, so it is selected for measuring and
        // the old one put back before the DC goes.
        CClientDC dc(tall);
        CFont* old = dc.SelectObject(tall->GetFont());
        EXPECT_LT(dc.GetTextExtent(L"8").cy, 40);
        dc.SelectObject(old);
    }
    // One pixel more must no longer fit, which proves that the fitted height was the largest. The
    // later ShrinkFont brings the height back to h for the checks at the end.
    tall->GrowFont();
    {
        CClientDC dc(tall);
        CFont* old = dc.SelectObject(tall->GetFont());
        EXPECT_GE(dc.GetTextExtent(L"8").cy, 40);
        dc.SelectObject(old);
    }
    tall->ShrinkFont();
    // Shrunk until the long text is narrower than the control.
    EXPECT_LT(FontHeight(wide), 18);
    {
        CClientDC dc(wide);
        CFont* old = dc.SelectObject(wide->GetFont());
        // The fit demands a width below 120 - 1 = 119.
        EXPECT_LT(dc.GetTextExtent(L"A rather long label text").cx, 119);
        dc.SelectObject(old);
    }
    // FitFont returns early for a single space and for empty text, so the height found for "8"
    // stays.
    tall->SetText(L" ");
    EXPECT_EQ(FontHeight(tall), h);
    tall->SetText(L"");
    EXPECT_EQ(FontHeight(tall), h);
}

TEST_F(LabelTest, OptionsHideAndHighlightAndAlignmentFallsBackToLeft)
{
    CPMView* v =
        StartWith(LabelXml(1, "hidden", "<options>16</options>") +
                  LabelXml(2, "lit", "<options>8</options><hilightcolor>HIGHLIGHT</hilightcolor>") +
                  LabelXml(3, "right", "<align>RIGHT</align>"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Label(v, 1)->IsWindowVisible());
    EXPECT_EQ(Label(v, 2)->GetBkColor(), 106u);
    CClrStatic* r = Label(v, 3);
    EXPECT_EQ(r->GetStyle() & SS_TYPEMASK, SS_RIGHT);
    // 5 is no known alignment and falls to the default case, which also clears SS_RIGHT from the
    // live window.
    r->SetAlignment(5);
    EXPECT_EQ(r->GetStyle() & SS_TYPEMASK, SS_LEFT);
    // A plain label reads nothing; a null value changes nothing.
    static_cast<PMControl*>(r)->SetValue(TRUE);
    // The cast to a string element yields null here, so the text stays.
    r->SetValue(static_cast<CDataObject*>(nullptr));
    EXPECT_EQ(r->GetText(), L"right");
    // A string element's text is shown.
    CDataManager::GetInstance()->SetHintText(L"from the map");
    r->SetValue(CDataManager::GetInstance()->Lookup(2, L"HINTTEXT"));
    EXPECT_EQ(r->GetText(), L"from the map");
}

TEST_F(LabelTest, HintLineShowsTheHintOfTheShownView)
{
    std::string hint =
        "<control id=\"5\" channels=\"3\"><type>HINTTEXT</type><xpos>0</xpos><ypos>200</ypos>"
        "<width>320</width><height>20</height><fontsize>14</fontsize></control>";
    // View 7 comes first in the document; the switch to view 111 is what brings up the hint
    // control.
    CMainFrame* f = Start(Doc(View(7, 80) + View(111, 75, hint)));
    ASSERT_NE(f, nullptr);
    f->SwitchView(111);
    auto* h = dynamic_cast<CHintText*>(f->GetCurrentView()->GetDlgItem(5));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetText(), CDataManager::GetInstance()->GetAnalogChan() == 2
                               ? L"Hint: Press Store A or Store B to use the latest reading"
                               : L"Hint: Press Store A to use the latest reading");
    CDataManager::GetInstance()->SetHintText(L"Saving");
    // The new hint reaches the control through a refresh of the view, not through SetHintText
    // itself.
    f->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(h->GetText(), L"Saving");
    platform::gui::PaintNow();
    EXPECT_FALSE(probe::InkBox(CRect(0, 200, 320, 220), h->GetBkColor()).IsRectEmpty());
}
