// The pop-up base and the fields over plain lists: where the list opens, how it closes, what
// each field shows and what a choice changes.
#include "PopupFixture.h"

#include "ui/controls/popups/ChoicePopups.h"

#include <functional>
#include <memory>

using namespace popuptest;

namespace
{
// Exercises the pop-up base first, then the choice fields built on it. Small test pop-ups fill a
// list and log the reason with which it closes, so that position, focus, z-order and passed-on
// keys can be checked without touching a setting. The choice fields run from a table: both
// channels get the same start value, keys go to a field on channel 1, and channel 0 must stay as
// it was. Lists are created in OnCreate, after the base window they are children of.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new keystest::KeysEnvironment);

// A bare pop-up over a list the test fills.
class BarePopup : public CPopup
{
public:
    CStrSelMenu m_list;
    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (CPopup::OnCreate(cs) < 0) return -1;
        // Returning -1 from OnCreate makes the window creation fail, so a missing list shows up at
        // once in Make.
        return CreateList(m_list, m_defaultListId, 1, 0) ? 0 : -1;
    }
};

class ApplyLogList : public CStrSelMenu
{
public:
    // Logs the reason instead of acting on it. As the cases below show, 0 comes with Enter, 1 with
    // Esc and 2 with leaving by Right.
    void Apply(int reason) override { m_reasons.push_back(reason); }
    std::vector<int> m_reasons;
};

class LoggingPopup : public CPopup
{
public:
    ApplyLogList m_list;
    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (CPopup::OnCreate(cs) < 0) return -1;
        if (!CreateList(m_list, 1111, 1, 0)) return -1;
        // Four rows fix the open height that the position cases count on.
        for (const wchar_t* s : {L"One", L"Two", L"Three", L"Four"})
            m_list.AddString(s);
        return 0;
    }
};

class CPopupTest : public PopupTest
{
};
} // namespace

TEST_F(CPopupTest, OpensUpByWholeItemsAndClosesBackToItsPlace)
{
    struct Case
    {
        const char* name;
        int top;          // the field's top in the 240-pixel parent
        const char* keys; // after the Enter that opens
        int openTop;      // the field's top while open
        bool open;        // still open after keys
        std::vector<int> applied;
        bool focusBack; // the field has the focus after the keys
        UINT passed;    // the key the parent got, 0 none
    };
    // Four items of 18 pixels: a list 74 high.
    const Case cases[] = {
        {"RoomBelow", 20, "", 20, true, {}, false, 0},
        {"NearTheBottomEsc", 200, "X", 200 - 2 * 18, false, {1}, true, 0},
        {"AtTheBottomEnter", 222, "E", 222 - 4 * 18, false, {0}, true, 0},
        {"RightClosesAndGoesOn", 150, "R", 150, false, {2}, false, VK_RIGHT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parent is shared by the cases, so keys left from the one before would be counted
        // here.
        m_parent.m_keys.clear();
        CStatic sibling;
        ASSERT_TRUE(sibling.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_parent, 90));
        LoggingPopup p;
        Make(p, CRect(40, c.top, 140, c.top + 18), 20);
        // The field stands under the sibling in the z-order.
        p.SetWindowPos(&sibling, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        p.SetFocus();
        Keys("E");
        ASSERT_TRUE(p.IsOpen());
        EXPECT_EQ(WindowRect(p).top, c.openTop);
        // The field's own window grows to hold the list: four rows and 2 pixels more.
        EXPECT_EQ(WindowRect(p).Height(), 4 * 18 + 2);
        // While open, the list has the focus, so the keys that follow go to it and not to the
        // field.
        EXPECT_EQ(CWnd::GetFocus(), &p.m_list);
        EXPECT_TRUE(p.m_list.IsWindowVisible());
        Keys(c.keys);
        EXPECT_EQ(p.IsOpen() != FALSE, c.open);
        EXPECT_EQ(p.m_list.m_reasons, c.applied);
        if (!c.open)
        {
            // Closing has to undo both the move and the growth.
            EXPECT_EQ(WindowRect(p), CRect(40, c.top, 140, c.top + 18));
            // The window just above the field must be the sibling again, so opening may not change
            // the z-order for good.
            EXPECT_EQ(p.GetWindow(GW_HWNDPREV), &sibling);
            EXPECT_FALSE(p.m_list.IsWindowVisible());
            EXPECT_EQ(CWnd::GetFocus() == &p, c.focusBack);
        }
        // Esc and Enter are used up by the open list and the parent sees neither; Right closes the
        // list and is handed on as well.
        EXPECT_EQ(m_parent.m_keys.empty() ? 0u : m_parent.m_keys.back(), c.passed);
        sibling.DestroyWindow();
    }
}

TEST_F(CPopupTest, EscWhileClosedGoesToTheParentAndTheListsFocusKeepsItQuiet)
{
    LoggingPopup p;
    Make(p, CRect(40, 40, 140, 58), 20);
    p.SetFocus();
    Keys("X");
    EXPECT_FALSE(p.IsOpen());
    ASSERT_EQ(m_parent.m_keys.size(), 1u);
    EXPECT_EQ(m_parent.m_keys[0], static_cast<UINT>(VK_ESCAPE));
    // The field's own loss of the focus to its list does not close what it opens.
    Keys("E");
    EXPECT_TRUE(p.IsOpen());
    // A log entry here would mean that the focus moving from field to list was taken for leaving
    // the list.
    EXPECT_TRUE(p.m_list.m_reasons.empty());
    Keys("E");
    // One entry for two Enters: the first opens and applies nothing.
    EXPECT_EQ(p.m_list.m_reasons, std::vector<int>{0});
}

TEST_F(CPopupTest, AListWithoutItemsOrOfFlatItemsOpensAtOnce)
{
    // Either would never end inside the view if it were moved up by its item height.
    for (int flatItems : {0, 2})
    {
        SCOPED_TRACE(flatItems);
        BarePopup p;
        // Top 230 leaves just 10 pixels to the parent's lower edge, so the field would want to
        // move up.
        Make(p, CRect(40, 230, 140, 248), 21);
        for (int i = 0; i < flatItems; ++i)
        {
            auto* flat = new CStatic;
            // The rectangle has height 0, so a step of one item would not move the field at all.
            flat->Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 0), &p.m_list, 300 + i);
            p.m_list.AddItem(flat);
        }
        // The height is set by hand to 40: the end at 270 lies outside the parent, yet the field
        // must open at 230.
        p.m_list.SetWindowPos(nullptr, 0, 0, 100, 40, SWP_NOMOVE | SWP_NOZORDER);
        p.SetFocus();
        Keys("E");
        EXPECT_TRUE(p.IsOpen());
        EXPECT_EQ(WindowRect(p).top, 230);
        Keys("X");
        EXPECT_FALSE(p.IsOpen());
    }
}

TEST_F(CPopupTest, TheBaseShowsTheSelectedItemAndHandsTheSelectionColours)
{
    BarePopup p;
    Make(p, CRect(40, 40, 140, 58), 22);
    p.m_list.AddString(L"Alpha");
    p.m_list.AddString(L"Beta");
    p.SetText(L"before");
    p.SetValue(FALSE);
    // Without a selected row a refresh keeps the text that was there.
    EXPECT_EQ(p.GetText(), L"before"); // no selection yet
    p.m_list.SetCurSel(1);
    p.SetValue(FALSE);
    EXPECT_EQ(p.GetText(), L"Beta");
    p.SetSelBkColor(RGB(1, 2, 3));
    // The selection colours are set on the field and read from its list once it has opened.
    p.SetSelTextColor(RGB(4, 5, 6));
    p.SetFocus();
    Keys("E");
    EXPECT_EQ(p.m_list.GetSelBkColor(), RGB(1, 2, 3));
    EXPECT_EQ(p.m_list.GetSelTextColor(), RGB(4, 5, 6));
    EXPECT_EQ(p.m_list.GetBkColor(), kBack);
    EXPECT_EQ(p.m_list.GetTextColor(), kText);
    // The list's frame takes the text colour, not a colour of its own.
    EXPECT_EQ(p.m_list.GetFrameColor(), kText);
}

// ---- The choice fields

namespace
{
struct ChoiceCase
{
    const char* name;
    std::function<CChoicePopup*()> make;
    // Values pass as plain int, so that settings of different enum types fit in one table.
    std::function<void(int ch, int value)> set;
    std::function<int(int ch)> get;
    int before;
    const wchar_t* shownBefore;
    const char* keys; // after focusing the field
    // Expected on channel 1 only; channel 0 must still hold the value from before.
    int after;
    const wchar_t* shownAfter;
};
int Edge(int ch)
{
    return DM()->GetTriggerEdge(ch);
}
int Start(int ch)
{
    return DM()->GetTrigStart(ch);
}
int Stop(int ch)
{
    return DM()->GetTrigStop(ch);
}
void SetEdge(int ch, int v)
{
    // The cast checks no range, so the table has to hold valid values.
    DM()->SetTriggerEdge(ch, static_cast<enumTriggerEdge>(v));
}
void SetStart(int ch, int v)
{
    DM()->SetTrigStart(ch, static_cast<enumTriggerStart>(v));
}
void SetStop(int ch, int v)
{
    DM()->SetTrigStop(ch, static_cast<enumTriggerStop>(v));
}
template <class T> std::function<CChoicePopup*()> New()
{
    return [] { return new T; };
}
// The key strings open the list, move and close it. "EUE" from row 0 wraps to row 3, "Command";
// "EUUE" from row 2 ends at row 0, "None". For the precision the row is not the value: 4 is row 1,
// and Down gives row 2, which stores 5. "EDX" and "EDR" move the selection but leave without
// Enter, so the setting stays.
const ChoiceCase kChoices[] = {
    {"EdgeFallingToRising", New<CSetTrigEdgePopup>(), SetEdge, Edge, 0, L"Falling", "EDE", 1,
     L"Rising"},
    {"EdgeEscChangesNothing", New<CSetTrigEdgePopup>(), SetEdge, Edge, 1, L"Rising", "EDX", 1,
     L"Rising"},
    {"StartUpWrapsToCommand", New<CSetTrigStartPopup>(), SetStart, Start, 0, L"None", "EUE", 3,
     L"Command"},
    {"StartTrigIn", New<CSetTrigStartPopup>(), SetStart, Start, 2, L"Soft Key", "EUUE", 0, L"None"},
    {"StopSoftKey", New<CSetTrigStopPopup>(), SetStop, Stop, 1, L"Trig. In", "EDE", 2, L"Soft Key"},
    {"PrecisionFourToFive", New<CSetPrecTypePopup>(),
     [](int ch, int v) { DM()->SetDisplayPrecision(ch, v); },
     [](int ch) { return DM()->GetDisplayPrecision(ch); }, 4, L"4", "EDE", 5, L"5"},
    {"PrecisionRightLeavesIt", New<CSetPrecTypePopup>(),
     [](int ch, int v) { DM()->SetDisplayPrecision(ch, v); },
     [](int ch) { return DM()->GetDisplayPrecision(ch); }, 3, L"3", "EDR", 3, L"3"},
    {"StoreFixedToContinuous", New<CSetDSModePopup>(),
     [](int ch, int v) { DM()->SetStoreContinuous(ch, v); },
     [](int ch) { return DM()->IsStoreContinuous(ch) ? 1 : 0; }, 0, L"Fixed", "EDE", 1,
     L"Continuous"},
    {"StoreContinuousToFixed", New<CSetDSModePopup>(),
     [](int ch, int v) { DM()->SetStoreContinuous(ch, v); },
     [](int ch) { return DM()->IsStoreContinuous(ch) ? 1 : 0; }, 1, L"Continuous", "EUE", 0,
     L"Fixed"},
};
class ChoiceTest : public PopupTest, public ::testing::WithParamInterface<ChoiceCase>
{
};
} // namespace

TEST_P(ChoiceTest, ShowsTheSettingAndAChoiceChangesTheFieldsOwnChannel)
{
    const ChoiceCase& c = GetParam();
    // The field shows channel B while A is the current channel: B is the one that changes.
    for (int ch = 0; ch < 2; ++ch)
        c.set(ch, c.before);
    std::unique_ptr<CChoicePopup> p(c.make());
    // Selector 1 is channel B, while the set-up made channel 0 the current one.
    MakeOn(*p, CRect(100, 100, 200, 118), 30, 1);
    p->SetValue(FALSE);
    EXPECT_EQ(p->GetText(), c.shownBefore);
    p->SetFocus();
    Keys(c.keys);
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(c.get(1), c.after);
    EXPECT_EQ(c.get(0), c.before);
    // The refresh shows that the new text comes from the data map and is not just left over from
    // the choice.
    p->SetValue(FALSE);
    EXPECT_EQ(p->GetText(), c.shownAfter);
    // Opening again selects the current setting.
    p->SetFocus();
    Keys("E");
    // Compared by text, since row and value differ for the precision.
    EXPECT_EQ(p->List().GetItemText(p->List().GetCurSel()), c.shownAfter);
    Keys("X");
    for (int ch = 0; ch < 2; ++ch)
        c.set(ch, 0);
    // The loop above wrote 0 for the precision cases too, which is not among the choices 3 to 5,
    // so 4 has to be written last.
    DM()->SetDisplayPrecision(0, 4);
    DM()->SetDisplayPrecision(1, 4);
}

INSTANTIATE_TEST_SUITE_P(Fields, ChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupTest, ChoiceListsHoldTheirTextsInOrder)
{
    struct Lists
    {
        std::function<CChoicePopup*()> make;
        std::vector<CString> items;
        UINT listId;
    };
    const Lists lists[] = {
        {New<CSetDSModePopup>(), {L"Fixed", L"Continuous"}, 1118},
        {New<CSetPrecTypePopup>(), {L"3", L"4", L"5"}, 1117},
        {New<CSetTrigEdgePopup>(), {L"Falling", L"Rising"}, 1119},
        {New<CSetTrigStartPopup>(), {L"None", L"Trig. In", L"Soft Key", L"Command"}, 1020},
        {New<CSetTrigStopPopup>(), {L"None", L"Trig. In", L"Soft Key", L"Command"}, 1021},
    };
    for (const Lists& l : lists)
    {
        std::unique_ptr<CChoicePopup> p(l.make());
        MakeOn(*p, CRect(100, 100, 200, 118), 31, 0);
        // An assertion, because the loop below uses the list's count as index into the expected
        // texts.
        ASSERT_EQ(p->List().GetCount(), static_cast<int>(l.items.size()));
        for (int i = 0; i < p->List().GetCount(); ++i)
            EXPECT_EQ(p->List().GetItemText(i), l.items[static_cast<size_t>(i)]);
        // The list is a child of the field and is found there by its own ID.
        EXPECT_EQ(p->GetDlgItem(static_cast<int>(l.listId)), &p->List());
        EXPECT_FALSE(p->List().IsWindowVisible());
    }
}
