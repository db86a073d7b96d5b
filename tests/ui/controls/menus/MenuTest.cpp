// The menu bases: layout, selection walks, focus colours and marker, keys handed on, the
// integer edit menu, the spinner and the two-pane menu.
#include "ui/controls/edit/EditFixture.h"

#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/controls/menus/IntEditMenu.h"
#include "ui/controls/menus/IntSpinner.h"
#include "ui/controls/menus/TwoPaneMenu.h"

using namespace edittest;
namespace probe = platform::gui::probe;

namespace
{

// The five colours all differ, so a single pixel or colour query tells which part was painted and
// in which state.
constexpr COLORREF kMenuText = RGB(255, 255, 255);
constexpr COLORREF kMenuBack = RGB(0, 0, 128);
constexpr COLORREF kSelBack = RGB(255, 255, 0);
constexpr COLORREF kSelText = RGB(0, 0, 0);
constexpr COLORREF kFrame = RGB(255, 0, 0);

class MenuTest : public EditTest
{
protected:
    // A template so that string menus and spinners are set up alike. Captions count from 1 while
    // indexes count from 0: item 0 is "Item 1". It returns void because ASSERT_TRUE needs that,
    // and a failure there leaves only this helper, not the calling test.
    template <class M>
    void Build(M& m, const wchar_t* title, int items, const CRect& r, UINT id = 40)
    {
        m.SetBkColor(kMenuBack);
        m.SetTextColor(kMenuText);
        ASSERT_TRUE(m.Create(title, r, &m_parent, id));
        // The selection and frame colours are set on a menu that already has its window, but
        // before any item is added.
        m.SetSelBkColor(kSelBack);
        m.SetSelTextColor(kSelText);
        m.SetFrameColor(kFrame);
        for (int i = 0; i < items; ++i)
            m.AddString(CString::Formatted(L"Item %d", i + 1));
    }
    CRect WindowRect(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
};

// Records why it was applied.
class ApplyLog : public CIntEditMenu
{
public:
    // Replaces the normal effect of a commit, so the test sees only how often the menu applies and
    // with which reason.
    void Apply(int reason) override { m_reasons.push_back(reason); }
    std::vector<int> m_reasons;
};
} // namespace

TEST_F(MenuTest, ItemsStackUnderTheTitleAndTheWindowFitsThem)
{
    // The rectangles passed to Build fix the corner and the width; the 20-pixel height gives way
    // to what the items need.
    CStrSelMenu titled, plain, noMargin;
    Build(titled, L"Range", 8, CRect(10, 10, 130, 30));
    Build(plain, nullptr, 3, CRect(150, 10, 270, 30));
    noMargin.SetMarkerMargin(FALSE);
    Build(noMargin, L"", 2, CRect(150, 100, 270, 120));

    EXPECT_EQ(titled.GetTitleLength(), 5);
    ASSERT_NE(titled.GetDlgItem(CPMenu::kTitleId), nullptr);
    EXPECT_EQ(plain.GetDlgItem(CPMenu::kTitleId), nullptr);
    // With a title the first item starts 19 pixels down; without one it starts 1 pixel down. Each
    // row takes 18 and the lower frame 1, so eight titled items need 164 pixels and three plain
    // ones 56.
    EXPECT_EQ(WindowRect(titled).Height(), 19 + 8 * 18 + 1);
    EXPECT_EQ(WindowRect(plain).Height(), 1 + 3 * 18 + 1);
    EXPECT_EQ(WindowRect(plain).Width(), 120);
    // Items: indented for the marker (or by 1), one below the other, up to the frame.
    struct Place
    {
        CPMenu* menu;
        int item;
        CRect rect; // screen coordinates
    };
    // For item 7 of the titled menu the top is 10 + 19 + 7 * 18 = 155, the left edge 10 + 18 = 28,
    // and the right edge 130 - 1 = 129. Without the marker margin the left edge is only 150 + 1 =
    // 151.
    const Place places[] = {
        {&titled, 0, CRect(28, 29, 129, 47)},      {&titled, 7, CRect(28, 155, 129, 173)},
        {&plain, 0, CRect(168, 11, 269, 29)},      {&plain, 2, CRect(168, 47, 269, 65)},
        {&noMargin, 1, CRect(151, 119, 269, 137)},
    };
    for (const Place& p : places)
        EXPECT_EQ(WindowRect(*p.menu->GetItem(p.item)), p.rect) << p.item;
    EXPECT_EQ(titled.GetItemText(7), L"Item 8");
    EXPECT_EQ(titled.GetItemText(8), L"");
    // Items come off the end; the window shrinks with them.
    EXPECT_EQ(plain.RemoveItem(2), 1);
    // An index past the end removes nothing and reports 0, so the height below reflects just the
    // one removal.
    EXPECT_EQ(plain.RemoveItem(5), 0);
    EXPECT_EQ(WindowRect(plain).Height(), 1 + 2 * 18 + 1);
    plain.RemoveAllItems();
    EXPECT_EQ(plain.GetCount(), 0);
    plain.AddString(L"again");
    // After the list is emptied, a new item must take the first row again, 10 + 1, and not
    // continue below the removed ones.
    EXPECT_EQ(WindowRect(*plain.GetItem(0)).top, 11);
}

namespace
{
// One walk: a start, a string of key letters and where the selection must end. -1 stands for no
// selection, both as start and as result.
struct SelWalk
{
    const char* name;
    int items;
    int start; // SetCurSel before the keys
    const char* keys;
    int selected;
};
// With four items, Down from 3 gives 0 and Up from 0 gives 3. From no selection, Down enters at
// the first item and Up at the last. An empty list has nowhere to go and stays at -1, and keys
// other than Up and Down leave 2 as it is.
const SelWalk kSelWalks[] = {
    {"DownSteps", 4, 0, "DD", 2},
    {"DownOnTheLastIsTheFirst", 4, 3, "D", 0},
    {"UpOnTheFirstIsTheLast", 4, 0, "U", 3},
    {"UpWithNoneIsTheLast", 4, -1, "U", 3},
    {"DownWithNoneIsTheFirst", 4, -1, "D", 0},
    {"EmptyStaysUnselectedUp", 0, -1, "U", -1},
    {"EmptyStaysUnselectedDown", 0, -1, "D", -1},
    {"OtherKeysLeaveTheSelection", 4, 2, "ELRX", 2},
};
class SelWalkTest : public MenuTest, public ::testing::WithParamInterface<SelWalk>
{
};
} // namespace

TEST_P(SelWalkTest, UpAndDownWrap)
{
    const SelWalk& w = GetParam();
    CStrSelMenu m;
    Build(m, L"T", w.items, CRect(10, 10, 130, 30));
    // Called even for -1, so that each walk starts from a known selection whatever building the
    // menu left behind.
    m.SetCurSel(w.start);
    Press(m, w.keys);
    EXPECT_EQ(m.GetCurSel(), w.selected);
}

INSTANTIATE_TEST_SUITE_P(Walks, SelWalkTest, ::testing::ValuesIn(kSelWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, SelectionChangesArePostedOnlyWhenTheyChange)
{
    CStrSelMenu m;
    Build(m, nullptr, 3, CRect(10, 10, 130, 30));
    // Drains whatever building the menu has posted, so that only the changes made below are
    // counted.
    platform::gui::PumpMessages();
    m_parent.m_selChanges.clear();
    m.SetCurSel(1);
    m.SetCurSel(1);
    // Any negative index clears the selection, which is then read as -1. The later SetCurSel(-1)
    // therefore changes nothing and posts nothing.
    EXPECT_EQ(m.SetCurSel(-5), -5); // the string menu returns its argument
    EXPECT_EQ(m.GetCurSel(), -1);
    m.SetCurSel(-1);
    EXPECT_TRUE(m_parent.m_selChanges.empty()) << "posted, not sent";
    platform::gui::PumpMessages();
    // Five calls would be five notes if each one posted; only the step to 1 and the step to none
    // count as changes.
    const std::vector<std::pair<HWND, int>> expected = {{m.m_hWnd, 1}, {m.m_hWnd, -1}};
    EXPECT_EQ(m_parent.m_selChanges, expected);
}

TEST_F(MenuTest, FocusedMenuInvertsAndMarksTheSelectionUnfocusedKeepsTheBorder)
{
    CStrSelMenu m;
    Build(m, L"Units", 4, CRect(20, 20, 160, 40));
    m.SetCurSel(2);
    auto* item = dynamic_cast<CClrStatic*>(m.GetItem(2));
    ASSERT_NE(item, nullptr);
    const CRect itemRect = WindowRect(*item);

    struct Look
    {
        const char* when;
        bool focused;
        COLORREF bk;
        bool marker;
    };
    // The same item is looked at twice, with the focus and then without it, so the second round
    // also shows that the inverted colours are taken back.
    for (const Look& look :
         {Look{"focused", true, kSelBack, true}, Look{"unfocused", false, kMenuBack, false}})
    {
        SCOPED_TRACE(look.when);
        if (look.focused)
            m.SetFocus();
        else
            m_parent.SetFocus();
        // Pixels are read from the frame, so the focus change has to be painted before any probe.
        platform::gui::PaintNow();
        if (look.focused) probe::SavePng(ScreenPath("menu_focused.png"), CRect(0, 0, 180, 140));
        EXPECT_EQ(item->GetBkColor(), look.bk);
        // A point 3 pixels in from the top right corner lies inside the border and clear of the
        // left-aligned caption, so it shows the plain background.
        EXPECT_EQ(probe::Pixel(itemRect.right - 3, itemRect.top + 3), look.bk);
        // The border of the selected item in the frame colour, focused or not.
        EXPECT_EQ(probe::Pixel(itemRect.left, itemRect.top + 5), kFrame);
        EXPECT_EQ(m.Marker().IsWindowVisible() != FALSE, look.marker);
        // The marker sits in the 18-pixel margin left of the item, level with its top.
        EXPECT_EQ(WindowRect(m.Marker()).left, itemRect.left - 18);
        EXPECT_EQ(WindowRect(m.Marker()).top, itemRect.top);
        // The other items keep the menu's colours and no border.
        EXPECT_EQ(probe::Pixel(itemRect.right - 3, itemRect.top - 18 + 3), kMenuBack);
    }
    // The menu's frame and the title's separator.
    EXPECT_EQ(probe::Pixel(20, 20), kFrame);
    // The first item starts at 20 + 19 = 39, so the separator is the row just above it, at 38.
    EXPECT_EQ(probe::Pixel(90, 38), kFrame);
    // Moving the selection gives the old item its own colours back.
    m.SetFocus();
    // Down goes from item 2 to item 3, which must take over the selection colours that item 2
    // gives up.
    Press(m, "D");
    EXPECT_EQ(item->GetBkColor(), kMenuBack);
    EXPECT_EQ(dynamic_cast<CClrStatic*>(m.GetItem(3))->GetBkColor(), kSelBack);
}

TEST_F(MenuTest, KeysNotTakenArePostedToTheParent)
{
    CStrSelMenu m;
    CIntSpinner s;
    Build(m, nullptr, 2, CRect(10, 10, 130, 30));
    Build(s, nullptr, 0, CRect(10, 100, 130, 120));
    // Sent with a repeat count of 3 and a scan code, to show that the parent receives the key's
    // parameter unchanged and not a rebuilt one.
    m.SendMessage(WM_KEYDOWN, VK_RETURN, MAKELPARAM(3, 0x1C));
    Press(m, "XLR1");
    Press(s, "E");
    EXPECT_TRUE(m_parent.m_keys.empty()) << "posted, not sent";
    platform::gui::PumpMessages();
    // The order is that of the presses, across both menus; the last Enter comes from the spinner,
    // which keeps only its stepping keys.
    const std::vector<UINT> keys = {VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_F1, VK_RETURN};
    EXPECT_EQ(m_parent.m_keys, keys);
    EXPECT_EQ(m_parent.m_keyParams[0], MAKELPARAM(3, 0x1C));
}

TEST_F(MenuTest, SpinnerStepsInsideItsRangeWithoutWrap)
{
    CIntSpinner s;
    Build(s, nullptr, 0, CRect(10, 10, 60, 30));
    // A spinner brings its own single item, selected from the start, although Build was asked to
    // add none.
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_EQ(s.GetCurSel(), 0);
    EXPECT_EQ(s.GetItemText(0), L"0");
    s.SetRange(1, 31);
    EXPECT_EQ(s.GetIntValue(), 1) << "clamped into the range";
    EXPECT_EQ(s.GetItemText(0), L"0") << "the text is not refreshed by the range";
    struct Step
    {
        const char* keys;
        int value;
    };
    s.SetIntValue(30);
    // From 30, Up reaches 31 and a second Up stays there instead of wrapping to 1; three Downs
    // then give 28. Stepping refreshes the text, unlike SetRange.
    for (const Step& st : {Step{"U", 31}, Step{"U", 31}, Step{"DDD", 28}})
    {
        Press(s, st.keys);
        EXPECT_EQ(s.GetIntValue(), st.value) << st.keys;
        EXPECT_EQ(s.GetItemText(0), CString::Formatted(L"%d", st.value));
    }
    s.SetIntValue(40);
    // A value outside 1 to 31 is ignored rather than clamped, so the 28 from the last step
    // remains.
    EXPECT_EQ(s.GetIntValue(), 28);
    s.SetRange(5, 3);
    // A range whose minimum exceeds its maximum is refused whole, and both old limits stay.
    EXPECT_EQ(s.GetMinimum(), 1);
    EXPECT_EQ(s.GetMaximum(), 31);
    s.SetIntValue(1);
    Press(s, "D");
    EXPECT_EQ(s.GetIntValue(), 1);
}

TEST_F(MenuTest, IntEditMenuEditsTheSelectedItemAndAppliesOnEveryCommit)
{
    ApplyLog m;
    m.SetBkColor(kMenuBack);
    ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 130, 30), &m_parent, 41));
    // The focus notes sent to the parent carry this id, which is how {41, 1} and {41, 0} below are
    // told from those of other controls.
    m.m_controlId = 41;
    m.SetSelBkColor(kSelBack);
    m.SetSelTextColor(kSelText);
    // The digit count of an item follows its value's "%d" text.
    struct Added
    {
        int value;
        int digits;
        const wchar_t* text;
    };
    // The count is the length of the plain text, sign included: "-5" has two characters, so the
    // item gets two digits and reads "-05", with the sign in front of them.
    const Added added[] = {{10000, 5, L"10000"}, {-5, 2, L"-05"}, {42, 2, L"42"}};
    for (const Added& a : added)
        m.AddValue(a.value);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(m.GetEditItem(i), nullptr);
        EXPECT_EQ(m.GetEditItem(i)->GetNumDigits(), added[i].digits);
        EXPECT_EQ(m.GetItemText(i), added[i].text);
    }
    // One past the last item gives null and not the last item again.
    EXPECT_EQ(m.GetEditItem(3), nullptr);

    m.SetFocus();
    m.SetCurSel(2);
    EXPECT_EQ(m_parent.m_focus.back(), (FocusNote{41, 1}));
    // EDITCONTROL: the item is edited with the menu's digit count.
    m.EditCurSel();
    COwnIntEdit* item = m.GetEditItem(2);
    EXPECT_EQ(CWnd::GetFocus(), item);
    EXPECT_TRUE(item->IsEditing());
    // The item had two digits of its own; for editing it takes the menu's five, so 42 is padded to
    // "00042".
    EXPECT_EQ(item->GetText(), L"00042");
    EXPECT_EQ(item->GetBkColor(), kSelBack);
    Press(*item, "LUE");
    // Up raised the last digit from 2 to 3, and Enter made the new value the item's own.
    EXPECT_EQ(m.GetCurSelValue(), 43);
    EXPECT_EQ(m.m_reasons, std::vector<int>{1});
    // Esc ends an edit too, and applies again.
    m.EditCurSel();
    Press(*item, "UX");
    // Up had changed the number being edited, but Esc drops that and the committed 43 returns. The
    // menu applies all the same, with the same reason as for Enter.
    EXPECT_EQ(m.GetCurSelValue(), 43);
    EXPECT_EQ(m.m_reasons, (std::vector<int>{1, 1}));
    // A key the idle item hands on brings the focus back to the menu, which takes it.
    Press(*item, "D");
    EXPECT_EQ(CWnd::GetFocus(), &m);
    // The menu handles the Down it was handed: from item 2, the last of three, the selection wraps
    // to 0.
    EXPECT_EQ(m.GetCurSel(), 0);
    m_parent.SetFocus();
    EXPECT_EQ(m_parent.m_focus.back(), (FocusNote{41, 0}));
}

TEST_F(MenuTest, TwoPaneMenuShowsThePaneOfTheSelectedNameAndMovesIntoIt)
{
    CTwoPaneMenu two;
    ASSERT_TRUE(two.Create(CRect(0, 0, 320, 200), &m_parent, 50));
    CStrSelMenu& left = two.LeftList();
    // The panes belong to the test, since the two-pane menu is given bare pointers. Declared after
    // the menu, they are destroyed before it.
    std::vector<std::unique_ptr<CStrSelMenu>> panes;
    for (const wchar_t* name : {L"Mode", L"Range", L"Units"})
        two.AddItem(name);
    two.AddItem(L"None"); // no pane
    for (int i = 0; i < 3; ++i)
    {
        auto pane = std::make_unique<CStrSelMenu>();
        pane->Create(nullptr, CRect(0, 0, 120, 20), &two, 60 + i);
        for (int k = 0; k < 6; ++k)
            pane->AddString(CString::Formatted(L"P%d.%d", i, k));
        EXPECT_EQ(two.SetPane(pane.get(), i), 0);
        panes.push_back(std::move(pane));
    }
    // Only four names exist, so index 9 is refused with -1 and the first pane keeps its place.
    EXPECT_EQ(two.SetPane(panes[0].get(), 9), -1);
    // Beside its name, one pixel up; a pane that would hang below the window is lifted.
    CRect name, pane;
    left.GetItem(1)->GetWindowRect(&name);
    panes[1]->GetWindowRect(&pane);
    EXPECT_EQ(pane.left, name.right + 1);
    EXPECT_EQ(pane.top, name.top - 1);

    two.TakeFocus();
    // Focus and selection changes travel as posted messages, so the queue must be pumped before
    // the shown pane can be checked, here and after each key below.
    platform::gui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &left);
    EXPECT_EQ(left.GetCurSel(), 0);
    EXPECT_EQ(two.GetShownPane(), 0);
    EXPECT_TRUE(panes[0]->IsWindowVisible());
    // Down in the list switches the pane after the key (the change is posted).
    Press(left, "D");
    platform::gui::PumpMessages();
    EXPECT_FALSE(panes[0]->IsWindowVisible());
    EXPECT_TRUE(panes[1]->IsWindowVisible());
    // Right enters the pane; Left and Enter inside it come back.
    Press(left, "R");
    platform::gui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), panes[1].get());
    Press(*panes[1], "L");
    platform::gui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &left);
    Press(left, "R");
    platform::gui::PumpMessages();
    Press(*panes[1], "E");
    platform::gui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &left);
    // A name without a pane: Right stays; the shown pane is hidden.
    Press(left, "DD");
    platform::gui::PumpMessages();
    // From "Range" at index 1, two Downs reach "None" at 3. That index is reported as the shown
    // pane even though no window belongs to it.
    EXPECT_EQ(two.GetShownPane(), 3);
    EXPECT_FALSE(panes[2]->IsWindowVisible());
    Press(left, "R");
    platform::gui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &left);
    // Other keys go on to the parent.
    Press(left, "X");
    platform::gui::PumpMessages();
    platform::gui::PumpMessages();
    // Only Esc arrives. The Rights, Lefts and Enters used to move between list and panes were
    // consumed on the way, including the Right pressed on a name without a pane.
    EXPECT_EQ(m_parent.m_keys, std::vector<UINT>{VK_ESCAPE});
    // Each new focus starts again at the first name.
    m_parent.SetFocus();
    // The list was left on "None" at index 3, so finding 0 afterwards proves that taking the focus
    // resets the selection.
    two.TakeFocus();
    platform::gui::PumpMessages();
    EXPECT_EQ(left.GetCurSel(), 0);
    EXPECT_TRUE(panes[0]->IsWindowVisible());
    // The colours are set only now, long after the panes were attached, and the last check shows
    // that the background still reaches them.
    two.SetBkColor(kMenuBack);
    two.SetTextColor(kMenuText);
    two.SetSelBkColor(kSelBack);
    two.SetSelTextColor(kSelText);
    two.SetFrameColor(kFrame);
    two.SetCurSel(0);
    Press(left, "R");
    platform::gui::PumpMessages();
    platform::gui::PaintNow();
    probe::SavePng(ScreenPath("menu_two_pane.png"));
    EXPECT_EQ(panes[0]->GetBkColor(), kMenuBack);
}
