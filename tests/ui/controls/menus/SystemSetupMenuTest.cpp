// The system set-up control over a loaded view: topics and panes, the address within what
// the address command takes, brightness and colour scheme, and what leaving a pane shows.
#include "SettingMenuFixture.h"

#include "ui/controls/menus/DisplayMenus.h"
#include "ui/controls/menus/SystemSetupMenu.h"

using namespace menutest;

namespace
{
using Lines = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The only child of view 100, so it has the focus once the view opens and the tests can send keys
// at once. SetUp looks it up by id 40, so the two must agree.
const std::string kSetup =
    "<control id=\"40\" channels=\"3\"><type>SYSTEMSETUP</type><text> </text><xpos>4</xpos>"
    "<ypos>26</ypos><width>312</width><height>168</height><fontsize>14</fontsize>"
    "<forecolor>MENU_TEXT</forecolor><backcolor>MENU_BACK</backcolor>"
    "<hilightc>MENU_HIGHLIGHT</hilightc><bordercolor>MENU_TITLE</bordercolor>"
    "<tabindex>0</tabindex></control>";

// Loads the control afresh for each test, with known settings in the data map. A fatal assertion
// in SetUp keeps the test body from running, so tests use m_setup unchecked.
class SystemSetupTest : public SettingMenuTest
{
protected:
    void SetUp() override
    {
        SettingMenuTest::SetUp();
        // Stored before the view loads, because the panes take their values from the data map on
        // entering.
        DM()->SetAddress(5);
        DM()->SetCurrBrightness(7);
        CPMView* v = StartWith(kSetup);
        ASSERT_NE(v, nullptr);
        m_setup = dynamic_cast<CSystemSetupMenu*>(v->GetDlgItem(40));
        ASSERT_NE(m_setup, nullptr);
    }
    void TearDown() override
    {
        // The data map outlives the test, so both values are put back for whichever test runs
        // next.
        DM()->SetAddress(1);
        DM()->SetCurrBrightness(7);
        SettingMenuTest::TearDown();
    }
    // Belongs to the loaded view; the fixture only borrows it.
    CSystemSetupMenu* m_setup = nullptr;
};
} // namespace

TEST_F(SystemSetupTest, EnteringShowsTheAddressTopicWithTheStoredAddress)
{
    EXPECT_EQ(ItemTexts(m_setup->LeftList()),
              (Texts{"USB Address", "RS232 Parameters", "Color Selection", "Brightness"}));
    EXPECT_EQ(CWnd::GetFocus(), &m_setup->LeftList());
    EXPECT_EQ(m_setup->LeftList().GetCurSel(), 0);
    EXPECT_TRUE(m_setup->AddressPane().IsWindowVisible());
    EXPECT_EQ(m_setup->AddressPane().GetItemText(0), L"5");
    EXPECT_EQ(ItemTexts(m_setup->SerialPane()),
              (Texts{"Baud Rate: 38400", "Data Bits: 8", "Stop Bits: 1", "Parity: None",
                     "Xon/Xoff:  Xoff"}));
    EXPECT_EQ(ItemTexts(m_setup->BrightnessPane()),
              (Texts{"  5%", " 10%", " 15%", " 25%", " 40%", " 60%", " 80%", "100%"}));
    // The list index is the brightness level itself: level 7 is the last of eight entries, 100%.
    EXPECT_EQ(m_setup->BrightnessPane().GetCurSel(), 7);
    EXPECT_EQ(ItemTexts(m_setup->ColorPane()), (Texts{"First", "Second", "Third"}));
    // Down walks the topics; each shows its own pane.
    Keys("DDD");
    EXPECT_FALSE(m_setup->AddressPane().IsWindowVisible());
    EXPECT_TRUE(m_setup->BrightnessPane().IsWindowVisible());
    // Leaving and coming back starts on the first topic again.
    m_frame->GetCurrentView()->SetFocus();
    // Focus given to the view passes on to the control, which enters anew.
    platform::gui::PumpMessages();
    EXPECT_EQ(m_setup->LeftList().GetCurSel(), 0);
    EXPECT_TRUE(m_setup->AddressPane().IsWindowVisible());
}

namespace
{
struct AddressCase
{
    const char* name;
    int stored;
    const char* keys; // inside the address pane
    // The pane's text right after the keys, before the pane is left.
    const wchar_t* shown;
    Lines lines;
    // The stored address after the keys, which the pane also shows once left.
    int after;
};
// The spinner stops at 1 and 30 instead of wrapping: from 28, three Ups give 29, 30, 30, and Enter
// sends 30. Without Enter no line goes out and the stored address stays.
const AddressCase kAddressCases[] = {
    {"UpStopsAtThirty", 29, "UUU", L"30", {}, 29},
    {"DownStopsAtOne", 2, "DDD", L"1", {}, 2},
    {"EnterSendsTheAddress", 10, "UUE", L"12", {"ADDRESS 12"}, 12},
    {"ThirtyIsTaken", 28, "UUUE", L"30", {"ADDRESS 30"}, 30},
};
class AddressTest : public SystemSetupTest, public ::testing::WithParamInterface<AddressCase>
{
};
} // namespace

TEST_P(AddressTest, SpinnerStepsWithinTheCommandsRange)
{
    const AddressCase& c = GetParam();
    // SetUp already entered the control with address 5, so the focus has to be given again for the
    // pane to pick up this case's address.
    DM()->SetAddress(c.stored);
    m_frame->GetCurrentView()->SetFocus();
    platform::gui::PumpMessages();
    Keys("R");
    ASSERT_EQ(CWnd::GetFocus(), &m_setup->AddressPane());
    Keys(c.keys);
    EXPECT_EQ(m_setup->AddressPane().GetItemText(0), c.shown);
    EXPECT_EQ(TakeLines(), c.lines);
    EXPECT_EQ(DM()->GetAddress(), c.after);
    // Enter returned to the topics; without it, Left does, and the stored address shows.
    if (CWnd::GetFocus() != &m_setup->LeftList()) Keys("L");
    EXPECT_EQ(CWnd::GetFocus(), &m_setup->LeftList());
    EXPECT_EQ(m_setup->AddressPane().GetItemText(0), CString::Formatted(L"%d", c.after));
}
// The name field becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SystemSetupTest, BrightnessIsSentOnEnterAndOnlyThen)
{
    Keys("UR"); // Up from the first topic is the last: Brightness
    ASSERT_EQ(CWnd::GetFocus(), &m_setup->BrightnessPane());
    // Moving to 100% and leaving with Left sends nothing and shows the stored level.
    DM()->SetCurrBrightness(2);
    Keys("DL");
    EXPECT_TRUE(TakeLines().empty());
    // Level 2 comes from the data map, not from the 7 the pane was opened with.
    EXPECT_EQ(m_setup->BrightnessPane().GetCurSel(), 2);
    // " 40%" is level 4.
    Keys("RDDE");
    // Two Downs from level 2 give 4; the line carries that index, not the percentage.
    EXPECT_EQ(TakeLines(), (Lines{"DISP:BRIGHT 4"}));
    EXPECT_EQ(DM()->GetCurrBrightness(), 4);
    EXPECT_EQ(CWnd::GetFocus(), &m_setup->LeftList());
}

TEST_F(SystemSetupTest, SerialPaneChangesNothingAndColourPaneSetsTheScheme)
{
    Keys("DR");
    ASSERT_EQ(CWnd::GetFocus(), &m_setup->SerialPane());
    Keys("DE");
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(CWnd::GetFocus(), &m_setup->LeftList());
    // The topic list kept its place on Serial, so one Down reaches the colour topic.
    Keys("DR");
    ASSERT_EQ(CWnd::GetFocus(), &m_setup->ColorPane());
    EXPECT_EQ(m_setup->ColorPane().GetCurSel(), 0);
    Keys("DE");
    // Enter on the second entry, index 1, switches the frame's scheme directly; no command line is
    // involved, as the last check confirms.
    EXPECT_EQ(m_frame->GetSchemeIndex(), 1);
    EXPECT_EQ(m_frame->GetSchemeColor(0), 7u);
    EXPECT_EQ(CWnd::GetFocus(), &m_setup->LeftList());
    EXPECT_TRUE(TakeLines().empty());
}
