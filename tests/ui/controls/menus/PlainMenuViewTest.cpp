// A menu record of a type without a class of its own: the view makes a plain framed menu
// with its title, the scheme's colours and the focus.
#include "ui/frame/ShellFixture.h"

#include "ui/controls/ClrStatic.h"
#include "ui/controls/menus/PMenu.h"

using namespace shelltest;
namespace probe = platform::gui::probe;

class PlainMenuViewTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        view_factory::OverrideMenuMaker(-1, m_makers.OriginalMenu());
    }
};

TEST_F(PlainMenuViewTest, FramedTitledMenuInTheSchemeColoursTakesTheFocus)
{
    const std::string menu =
        "<menu id=\"30\" channels=\"3\"><text>Setup</text><xpos>40</xpos><ypos>30</ypos>"
        "<width>120</width><height>60</height><forecolor>MENU_TEXT</forecolor>"
        "<backcolor>MENU_BACK</backcolor><bordercolor>MENU_TITLE</bordercolor>"
        "<hilightc>MENU_HIGHLIGHT</hilightc><channel>SCRCH_B</channel></menu>"
        "<menu id=\"31\" channels=\"3\"><text>Hidden</text><options>16</options></menu>";
    CMainFrame* frame = Start(Doc(View(100, 75, menu) + View(7, 80)));
    ASSERT_NE(frame, nullptr);
    CPMView* v = frame->GetCurrentView();
    ASSERT_EQ(v->Menus().size(), 2u);
    auto* m = dynamic_cast<CPMenu*>(v->Menus()[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCount(), 0);
    EXPECT_EQ(m->m_channelParam, 1);
    EXPECT_EQ(m->GetBkColor(), 112u);
    EXPECT_EQ(m->GetTextColor(), 115u);
    EXPECT_EQ(m->GetSelBkColor(), 113u);
    EXPECT_EQ(m->GetFrameColor(), 114u);
    ASSERT_NE(m->Title(), nullptr);
    EXPECT_EQ(m->Title()->GetText(), L"Setup");
    EXPECT_FALSE(dynamic_cast<CWnd*>(v->Menus()[1])->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), m);
    EXPECT_TRUE(m->HasFocus());
    // An empty titled menu: the title bar and the frame below it.
    EXPECT_EQ(probe::Pixel(40, 30), 114u);
    EXPECT_EQ(probe::Pixel(100, 48), 114u);
    EXPECT_EQ(probe::Pixel(100, 40), 112u);
    // Enter on the view applies every menu; the plain menu has nothing to apply.
    v->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(CWnd::GetFocus(), m);
}
