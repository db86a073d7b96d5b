// Display mode, math and colour-scheme menus over a loaded view: keys in, the data map and
// the frame after.
#include "SettingMenuFixture.h"

#include "ui/controls/menus/DisplayMenus.h"

using namespace menutest;

namespace
{
using Texts = std::vector<std::string>;
}

// The loop loads the view afresh for each case and takes the frame down again, so every row starts
// from view 100. With "DE" the selection goes from item 0 to item 1 and Enter changes both the
// stored view and the shown one to 102.
TEST_F(SettingMenuTest, DisplayModeSwitchesHomeToTheChosenViewOnlyWhenItChanges)
{
    struct Case
    {
        const char* keys;
        int measViewAfter;
        int shownAfter;
    };
    const Case cases[] = {
        {"E", 100, 100},  // the mode in use: no switch
        {"DE", 102, 102}, // Min-Max bar
        {"DX", 100, 100}, // Esc: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        DM()->SetMeasView(100);
        CPMView* v = StartWith(MenuRecord("SETDISPLAYMODE", "Display"));
        ASSERT_NE(v, nullptr);
        auto* m = MenuOf<CDisplayModeMenu>(v);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ItemTexts(*m), (Texts{"Numeric", "Min-Max bar", "Analog needle", "Vertical chart",
                                        "Analog gauge"}));
        // The stored view 100 corresponds to the first item, so "Numeric" must be selected before
        // any key arrives.
        EXPECT_EQ(m->GetCurSel(), 0);
        Keys(c.keys);
        EXPECT_EQ(DM()->GetMeasView(), c.measViewAfter);
        EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), c.shownAfter);
        // Choosing a display mode is local to the screen: no line may go to the instrument, even
        // when the view changes.
        EXPECT_TRUE(TakeLines().empty());
        // The frame must be gone and its pending messages handled before the next StartWith builds
        // another one.
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
    }
    DM()->SetMeasView(100);
}

TEST_F(SettingMenuTest, MathMenusWriteTheirOperandAndOperator)
{
    DM()->SetMathSrc1(MATH_SRC_CH_A);
    DM()->SetMathSrc2(MATH_SRC_CH_B);
    DM()->SetMathOperator(MATH_OP_PLUS);
    // The fourth menu is bound to SCRCH_ALL, which names neither operand, so it lists sources but
    // selects none.
    CPMView* v = StartWith(
        MenuRecord("MATH_SOURCE", "Op 1", 30, "<channel>SCRCH_A</channel>") +
        MenuRecord("MATH_OPERATOR", "Operator", 31) +
        MenuRecord("MATH_SOURCE", "Op 2", 32, "<channel>SCRCH_B</channel>") +
        "<menu id=\"33\" channels=\"3\"><type>MATH_SOURCE</type><text>None</text><xpos>4</xpos>"
        "<ypos>150</ypos><width>80</width><height>20</height><channel>SCRCH_ALL</channel></menu>");
    ASSERT_NE(v, nullptr);
    auto* src1 = MenuOf<CMathSourceMenu>(v, 0);
    auto* op = MenuOf<CMathOperatorMenu>(v, 1);
    auto* src2 = MenuOf<CMathSourceMenu>(v, 2);
    auto* none = MenuOf<CMathSourceMenu>(v, 3);
    ASSERT_TRUE(src1 && op && src2 && none);
    EXPECT_EQ(ItemTexts(*src1), (Texts{"Ch. A", "Ch. B", "Ref. A", "Ref. B"}));
    EXPECT_EQ(ItemTexts(*op), (Texts{"+", "-", "/ (%)", "/ (dB)", "/ (REL.)"}));
    EXPECT_EQ(src1->GetCurSel(), 0);
    EXPECT_EQ(src2->GetCurSel(), 1);
    EXPECT_EQ(none->GetCurSel(), -1);

    // Operand 1 to Ref. A, right to the operator: "/ (dB)", right again: operand 2 to Ref. B.
    Keys("DDRUURDDE");
    // The walk: DD takes operand 1 from 0 to 2; after Right, UU wraps the operator from 0 to 4 and
    // then to 3; after the second Right, DD takes operand 2 from 1 to 3. The single Enter at the
    // end is enough for all three values to be stored.
    EXPECT_EQ(DM()->GetMathSrc1(), MATH_SRC_REF_A);
    EXPECT_EQ(DM()->GetMathOperator(), MATH_OP_DIV_DB);
    EXPECT_EQ(DM()->GetMathSrc2(), MATH_SRC_REF_B);
    EXPECT_TRUE(TakeLines().empty());
    DM()->SetMathSrc1(MATH_SRC_CH_A);
    DM()->SetMathSrc2(MATH_SRC_CH_B);
    DM()->SetMathOperator(MATH_OP_PLUS);
}

TEST_F(SettingMenuTest, ColorMenuSetsTheSchemeOnEnterAndShowsTheOneInUseWhenLeft)
{
    // The second menu gives Right somewhere to go, which is how the colour menu loses the focus
    // below.
    CPMView* v = StartWith(MenuRecord("COLORSELECT", "Colors", 30) +
                           MenuRecord("SETDISPLAYMODE", "Display", 31));
    ASSERT_NE(v, nullptr);
    auto* m = MenuOf<CColorSelectMenu>(v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ItemTexts(*m), (Texts{"First", "Second", "Third"}));
    ASSERT_EQ(m_frame->GetSchemeIndex(), 0);
    EXPECT_EQ(m->GetCurSel(), 0);
    Keys("DDE");
    EXPECT_EQ(m_frame->GetSchemeIndex(), 2);
    EXPECT_EQ(m_frame->GetSchemeColor(0), 9u);
    // Moving alone changes nothing; leaving shows the scheme in use again.
    Keys("UR");
    EXPECT_EQ(m_frame->GetSchemeIndex(), 2);
    EXPECT_EQ(m->GetCurSel(), 2);
    // Right reached the display mode menu, but merely entering it must not apply its selection.
    EXPECT_EQ(DM()->GetMeasView(), 100);
}
