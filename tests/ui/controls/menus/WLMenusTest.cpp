// The shipped wavelength view: keys in as the front panel delivers them; then what the
// executive did for the front panel's lines (its channel for source 2, the data map's
// wavelength, errors), the user wavelengths and what the lists show.
#include "ui/controls/edit/EditFixture.h"
#include "support/ShippedFiles.h"
#include "ui/keys/KeysFixture.h"

#include "remote/ErrorQueue.h"
#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/controls/menus/WLMenus.h"

#include <cwchar>
#include <fstream>
#include <sstream>

using namespace keystest;
namespace probe = platform::gui::probe;

namespace
{
// The program's board and executive: registered once for this folder's tests.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new KeysEnvironment);

constexpr int kWLMenusId = 1160;
constexpr int kEditKeyId = 20;
constexpr unsigned int kUserDefaults[] = {458, 670, 800, 809, 1152, 1535, 1570, 1910};

CErrorQueue* Errors()
{
    return CErrorQueue::GetInstance();
}
void ClearErrors()
{
    while (Errors()->GetCount() > 0)
        CErrorReply::Release(Errors()->Pop(TRUE));
}

// Keys by letter as the edit tests spell them, and 1 for F1 (the Edit soft key).
void Keys(const std::string& keys)
{
    for (char c : keys)
    {
        platform::gui::PostKey(edittest::KeyOf(c), true);
        platform::gui::PumpMessages();
    }
}

class WLMenusTest : public KeysTest
{
protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        view_factory::OverrideControlMaker(0, m_makers.Original(0)); // the view's labels
        ClearErrors();
        for (int i = 0; i < 8; ++i)
            DM()->SetCustomWavelength(i, kUserDefaults[i]);
        for (int ch = 0; ch < 2; ++ch)
        {
            m_heads[ch] = std::make_unique<CDetectorData>(static_cast<BYTE>(ch), 0, FALSE);
            DM()->SetDetectorData(ch, m_heads[ch].get());
            DM()->SetDetPresent(ch, 1);
            DM()->SetWL(ch, 633);
        }
    }
    void TearDown() override
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            DM()->SetDetPresent(ch, 0);
            DM()->SetDetectorData(ch, nullptr);
        }
        for (int i = 0; i < 8; ++i)
            DM()->SetCustomWavelength(i, kUserDefaults[i]);
        ClearErrors();
        KeysTest::TearDown();
    }
    // The shipped screens, on the wavelength view for channel ch at wavelength wl; the
    // executive's channel for the front panel starts on the other channel.
    CWLMenus* Show(int ch, int wl)
    {
        m_frame = Start(testsupport::ShippedScreens());
        if (!m_frame) return nullptr;
        DM()->SetAnalogChan(2);
        DM()->SetCurrentChannel(ch);
        DM()->SetWL(ch, static_cast<USHORT>(wl));
        CCommandExecutive::GetInstance()->SetChannel(COMM_PORT_LOCAL, 1 - ch);
        if (m_frame->SwitchView(116) != 116) return nullptr;
        platform::gui::PumpMessages();
        return dynamic_cast<CWLMenus*>(m_frame->GetCurrentView()->GetDlgItem(kWLMenusId));
    }
    static int FrontPanelChannel()
    {
        return CCommandExecutive::GetInstance()->GetChannel(COMM_PORT_LOCAL);
    }
    // "S3": the standard list has the focus with item 3; "U4": the user list, item 4.
    static std::string Focus(CWLMenus& m)
    {
        CWnd* f = CWnd::GetFocus();
        CPMenu* list = f == &m.StdList() ? static_cast<CPMenu*>(&m.StdList())
                       : f == &m.UserList() || (f && f->GetParent() == &m.UserList())
                           ? static_cast<CPMenu*>(&m.UserList())
                           : nullptr;
        if (!list) return "none";
        return (list == &m.StdList() ? "S" : "U") + std::to_string(list->GetCurSel());
    }

    std::unique_ptr<CDetectorData> m_heads[2];
};

struct WLKeys
{
    const char* name;
    int channel;
    int startWL;
    const char* keys;
    const char* focus; // after the keys
    int wl;            // of the channel after the keys
    bool sent;         // the front panel's lines reached the executive
    int errors;
};
const WLKeys kWLKeys[] = {
    // Taking the focus: the list holding the wavelength, with it selected.
    {"StandardWavelengthIsSelected", 0, 1064, "", "S12", 1064, false, 0},
    {"UserWavelengthIsSelected", 0, 1152, "", "U4", 1152, false, 0},
    {"UnlistedWavelengthSelectsTheFirst", 0, 999, "", "S0", 999, false, 0},
    // Enter sends the selection for the current channel.
    {"DownThenEnterSendsTheNext", 0, 1064, "DE", "S13", 1310, true, 0},
    {"ChannelBGetsItsOwnLines", 1, 1064, "DE", "S13", 1310, true, 0},
    {"LeftInTheRightColumnIsTheSameRow", 0, 1064, "LE", "S4", 405, true, 0},
    {"UpFromTheBottomOfTheRightColumn", 0, 633, "UE", "S7", 532, true, 0},
    {"DownWrapsFromTheLastToTheFirst", 0, 10640, "D", "S0", 10640, false, 0},
    // Left of the left column and right of the right column go to the user list.
    {"LeftOfTheLeftColumnIsTheUserList", 0, 405, "L", "U0", 405, false, 0},
    {"RightOfTheRightColumnIsTheUserList", 0, 1310, "R", "U0", 1310, false, 0},
    {"EnterInTheUserListSendsIt", 0, 405, "LDE", "U1", 670, true, 0},
    {"UserListBackToTheStandardList", 0, 1152, "L", "S0", 1152, false, 0},
    {"UserListRightAlsoBack", 0, 1152, "RDE", "S1", 248, true, 0},
    // Beyond the head's range: the executive refuses it and queues the error.
    {"OutOfTheHeadsRangeIsAnError", 0, 193, "UE", "S15", 193, true, 1},
};
class WLKeysTest : public WLMenusTest, public ::testing::WithParamInterface<WLKeys>
{
};
} // namespace

TEST_P(WLKeysTest, KeysGiveLinesDataAndFocus)
{
    const WLKeys& k = GetParam();
    CWLMenus* m = Show(k.channel, k.startWL);
    ASSERT_NE(m, nullptr);
    Keys(k.keys);
    EXPECT_EQ(Focus(*m), k.focus);
    EXPECT_EQ(DM()->GetWL(k.channel), k.wl);
    EXPECT_EQ(DM()->GetWL(1 - k.channel), 633) << "the other channel is left alone";
    EXPECT_EQ(FrontPanelChannel(), k.sent ? k.channel : 1 - k.channel);
    EXPECT_EQ(Errors()->GetCount(), k.errors);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 116);
}

INSTANTIATE_TEST_SUITE_P(Keys, WLKeysTest, ::testing::ValuesIn(kWLKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WLMenusTest, GridPlacesTwoColumnsOfEightAndTheListsSitSideBySide)
{
    CWLMenus* m = Show(0, 1064);
    ASSERT_NE(m, nullptr);
    CDefWLMenu& std = m->StdList();
    CRect menu;
    std.GetWindowRect(&menu);
    EXPECT_EQ(menu.Width(), 158);
    EXPECT_EQ(menu.Height(), 147);
    struct Cell
    {
        int index;
        const wchar_t* text;
        int x, y; // inside the list
    };
    const Cell cells[] = {
        {0, L"193", 18, 1},    {7, L"532", 18, 127},    {8, L"633", 96, 1},
        {12, L"1064", 96, 73}, {15, L"10640", 96, 127},
    };
    for (const Cell& c : cells)
    {
        CRect r;
        std.GetItem(c.index)->GetWindowRect(&r);
        EXPECT_EQ(r,
                  CRect(menu.left + c.x, menu.top + c.y, menu.left + c.x + 60, menu.top + c.y + 18))
            << c.index;
        EXPECT_EQ(std.GetItemText(c.index), c.text);
        EXPECT_EQ(std.FindIndex(static_cast<int>(std::wcstol(c.text, nullptr, 10))), c.index);
    }
    EXPECT_EQ(std.FindIndex(999), -1);
    CRect user;
    m->UserList().GetWindowRect(&user);
    CRect whole;
    m->GetWindowRect(&whole);
    EXPECT_EQ(user.left - whole.left, 195);
    EXPECT_EQ(m->UserList().GetItemText(7), L"1910");
    EXPECT_EQ(m->UserList().FindIndex(1910), 7);

    // The focused list's selection is inverted and marked; the other shows none.
    platform::gui::PaintNow();
    probe::SavePng(edittest::ScreenPath("wavelength_view.png"));
    CRect sel;
    std.GetItem(12)->GetWindowRect(&sel);
    const COLORREF selBk = m_frame->GetSchemeColor(13); // MENU_HIGHLIGHT
    EXPECT_EQ(probe::Pixel(sel.right - 3, sel.top + 3), selBk);
    EXPECT_TRUE(std.Marker().IsWindowVisible());
    EXPECT_TRUE(probe::FindText(L"1064"));
    EXPECT_TRUE(probe::FindText(L"1152"));
}

TEST_F(WLMenusTest, WithoutASelectionNothingIsSent)
{
    CWLMenus* m = Show(0, 1064);
    ASSERT_NE(m, nullptr);
    for (CPMenu* list : {static_cast<CPMenu*>(&m->StdList()), static_cast<CPMenu*>(&m->UserList())})
    {
        list->SetCurSel(-1);
        list->Apply(MENU_ACCEPT);
        list->Apply(MENU_CANCEL);
    }
    EXPECT_EQ(FrontPanelChannel(), 1);
    EXPECT_EQ(DM()->GetWL(0), 1064);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DM()->GetCustomWavelength(i), kUserDefaults[i]);
}

namespace
{
struct UserEdit
{
    const char* name;
    const char* keys; // after the Edit soft key on user wavelength 4 (01152)
    unsigned int stored;
    const wchar_t* shown;
};
const UserEdit kUserEdits[] = {
    {"OneDigitUp", "UE", 11152, L"11152"},
    {"HighestKept", "UUURURUUUUUURURUUUUUE", 32767, L"32767"},
    {"OneAboveIsRefused", "UUURURUUUUUURURUUUUUUE", 1152, L"1152"},
    {"FiveNinesAreRefused", "DRDDRDDDDRDDDE", 1152, L"1152"},
    {"ZeroIsKept", "RDRDRDDDDDRDDE", 0, L"0"},
    {"EscKeepsTheStored", "UUX", 1152, L"1152"},
};
class UserEditTest : public WLMenusTest, public ::testing::WithParamInterface<UserEdit>
{
};
} // namespace

TEST_P(UserEditTest, TheEditorStoresWhatTheTypeHoldsAndRefusesTheRest)
{
    const UserEdit& e = GetParam();
    CWLMenus* m = Show(0, 1152);
    ASSERT_NE(m, nullptr);
    CSoftKey* edit = Key(m_frame->GetCurrentView(), kEditKeyId);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsEnabled()) << "the user list enables the edit key";
    Keys("1");
    COwnIntEdit* item = m->UserList().GetEditItem(4);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsEditing());
    EXPECT_EQ(item->GetText(), L"01152");
    Keys(e.keys);
    EXPECT_FALSE(item->IsEditing());
    EXPECT_EQ(DM()->GetCustomWavelength(4), e.stored);
    EXPECT_EQ(item->GetText(), e.shown);
    // An edit stores, never sends.
    EXPECT_EQ(FrontPanelChannel(), 1);
    EXPECT_EQ(DM()->GetWL(0), 1152);
}

INSTANTIATE_TEST_SUITE_P(Limits, UserEditTest, ::testing::ValuesIn(kUserEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WLMenusTest, AnEditedUserWavelengthIsSentByTheNextEnterAndTheEditKeyFollowsTheList)
{
    CWLMenus* m = Show(0, 1152);
    ASSERT_NE(m, nullptr);
    CSoftKey* edit = Key(m_frame->GetCurrentView(), kEditKeyId);
    ASSERT_NE(edit, nullptr);
    // 01152 -> 01200
    Keys("1RRU");
    platform::gui::PaintNow();
    probe::SavePng(edittest::ScreenPath("wavelength_editing.png"));
    Keys("RDDDDDRDDE");
    EXPECT_EQ(DM()->GetCustomWavelength(4), 1200u);
    EXPECT_EQ(DM()->GetWL(0), 1152);
    platform::gui::PaintNow();
    probe::SavePng(edittest::ScreenPath("wavelength_user_edit.png"));
    Keys("E");
    EXPECT_EQ(DM()->GetWL(0), 1200);
    EXPECT_EQ(FrontPanelChannel(), 0);
    EXPECT_EQ(Focus(*m), "U4");
    // The standard list has nothing to edit: the key goes off, and EDITCONTROL does nothing.
    Keys("L");
    EXPECT_EQ(Focus(*m), "S0");
    EXPECT_FALSE(edit->IsEnabled());
    // Esc goes home.
    Keys("X");
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 100);
}
