/*
 * Shows two wavelength lists side by side in one window, a fixed one laid out in columns and one
 * whose entries the user can edit. When the window gets the focus, it refreshes the editable
 * fields, looks up the current channel's wavelength and passes the focus to the list that holds
 * it. Enter in a list sends the selected wavelength as a command for the current channel; ending
 * an edit stores the number without sending it. A selection that merely marks where a list starts
 * is not a choice and sends nothing. Left and Right keys that reach the container switch between
 * the lists.
 */
#include "ui/controls/menus/WLMenus.h"

#include "datamap/DataManager.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <cwchar>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}
int CurrentWL()
{
    CDataManager* dm = DM();
    // The channel is read anew at each call, so the result follows a channel switch.
    return dm->GetWL(dm->GetChannel(3));
}
void SendWavelength(int wl)
{
    SubmitChannelCommand(CString::Formatted(L"PM:LAMBDA %d", wl));
}
bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}
} // namespace

// ---- the standard list

int CDefWLMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CPMenu::OnCreate(cs) < 0) return -1;
    for (int i = 0; i < CDataManager::kStdWavelengths; ++i)
        AddString(CString::Formatted(L"%d", DM()->GetStdWavelength(i)));
    // The window gets its full grid size once, because this class's AddItem does not resize it as
    // the base's does.
    const int height = kRows * m_itemHeight + 3 + (m_titleLength > 0 ? kTitleHeight + 1 : 0);
    SetWindowPos(nullptr, 0, 0, (kColumnWidth + kMarkerWidth) * kColumns + 2, height,
                 SWP_NOMOVE | SWP_NOZORDER);
    return 0;
}

int CDefWLMenu::AddString(CString text)
{
    auto* item = new CClrStatic;
    const UINT id = m_itemIdBase + static_cast<UINT>(GetCount());
    if (!item->Create(text.GetString(), CRect(0, 0, kColumnWidth, m_itemHeight), this, id))
    {
        delete item;
        return 0;
    }
    item->SetBkColor(m_bkClr);
    item->SetAutoFit(FALSE);
    // m_values must grow in step with m_items: GetItemValue checks an index against the item count
    // and then reads m_values with it. A text whose window cannot be created enters neither.
    m_values.push_back(static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)));
    return AddItem(item);
}

int CDefWLMenu::AddItem(CWnd* item)
{
    if (!item) return GetCount();
    const int n = GetCount();
    m_items.push_back(item);
    // Fills column by column. Item kRows starts the second column, at x = kColumnWidth + 2 *
    // kMarkerWidth and the top row; the marker width in front of each column leaves room for the
    // marker.
    const int x = (n / kRows) * (kColumnWidth + kMarkerWidth) + kMarkerWidth;
    const int y = (n % kRows) * m_itemHeight + FirstItemTop();
    item->SetWindowPos(nullptr, x, y, kColumnWidth, m_itemHeight, SWP_NOZORDER);
    return GetCount();
}

int CDefWLMenu::FindIndex(int wl) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == wl) return static_cast<int>(i);
    return -1;
}

int CDefWLMenu::GetItemValue(int i) const
{
    return IsValidIndex(i) ? m_values[static_cast<size_t>(i)] : 0;
}

void CDefWLMenu::SetValue(BOOL)
{
    // A wavelength missing from the list puts the selection on item 0 as a mere start, so Enter
    // sends nothing until the selection moves.
    const int i = FindIndex(CurrentWL());
    if (i < 0)
        SelectStart(0);
    else
        SetCurSel(i);
}

void CDefWLMenu::Apply(int reason)
{
    // Without a choice nothing is sent.
    if (reason != MENU_ACCEPT || !HoldsChoice()) return;
    SendWavelength(GetItemValue(m_curSel));
}

void CDefWLMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    auto toParent = [&]
    {
        // Rebuilds the message parameter as Windows packs it: repeat count in the low word, flags
        // in the high word.
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(nRepCnt | (nFlags << 16)));
    };
    switch (nChar)
    {
    case VK_RETURN:
        // The wavelength is sent before the base class gets the key, so the command is already
        // submitted when Enter is handled further.
        Apply(MENU_ACCEPT);
        CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
        break;
    case VK_LEFT: // the same row of the left column, or out of the list
        if (m_curSel >= kRows)
            SetCurSel(m_curSel - kRows);
        else
            toParent();
        break;
    case VK_RIGHT:
        // The neighbour on the right is kRows items on; where the last column has no such row, the
        // key leaves the list. Without the first test, a selection of -1 would jump to item kRows
        // - 1.
        if (m_curSel >= 0 && m_curSel + kRows < GetCount())
            SetCurSel(m_curSel + kRows);
        else
            toParent();
        break;
    default:
        CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
        break;
    }
}

void CDefWLMenu::OnSetFocus(CWnd* oldWnd)
{
    SetSelBorder(TRUE);
    CStrSelMenu::OnSetFocus(oldWnd);
    // Comes after the base call because selecting an item shows the marker according to the focus
    // state at that moment.
    SetValue(FALSE);
}

void CDefWLMenu::OnKillFocus(CWnd* newWnd)
{
    // Leaving the list shows the current wavelength again, unmarked.
    SetSelBorder(FALSE);
    CStrSelMenu::OnKillFocus(newWnd);
    SetValue(FALSE);
}

// ---- the user list

int CCustomWLMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CPMenu::OnCreate(cs) < 0) return -1;
    // Item i edits stored wavelength i; FindIndex, SetValue and Apply rely on this match.
    for (int i = 0; i < CDataManager::kCustomWavelengths; ++i)
        AddValue(static_cast<int>(DM()->GetCustomWavelength(i)));
    return 0;
}

int CCustomWLMenu::FindIndex(int wl) const
{
    // Searches the stored wavelengths, not the fields, so a number still being typed is not found.
    for (int i = 0; i < CDataManager::kCustomWavelengths; ++i)
        if (static_cast<int>(DM()->GetCustomWavelength(i)) == wl) return i;
    return -1;
}

void CCustomWLMenu::SetValue(BOOL)
{
    // A field being edited is passed over, so that a refresh does not overwrite what the user is
    // typing.
    for (int i = 0; i < CDataManager::kCustomWavelengths; ++i)
        if (COwnIntEdit* item = GetEditItem(i); item && !item->IsEditing())
            item->SetIntValue(static_cast<int>(DM()->GetCustomWavelength(i)));
}

void CCustomWLMenu::Apply(int reason)
{
    // MENU_ACCEPT sends the field's number, MENU_CANCEL here means that an edit ended and stores
    // it, and other reasons change nothing.
    COwnIntEdit* item = GetEditItem(m_curSel);
    if (!item) return; // no selection: nothing sent, nothing stored
    const int value = item->GetIntValue();
    if (reason == MENU_ACCEPT)
    {
        if (HoldsChoice()) SendWavelength(value);
    }
    else if (reason == MENU_CANCEL)
    {
        m_startOnly = false; // an edited wavelength is a choice
        if (value >= 0 && value <= kMaxWavelength)
            DM()->SetCustomWavelength(m_curSel, static_cast<unsigned int>(value));
        else
        {
            // Too wide to keep: the field shows the stored wavelength again.
            const int stored = static_cast<int>(DM()->GetCustomWavelength(m_curSel));
            item->SetIntValue(stored);
            // The digit count follows the restored number: a stored 1550 gives 4.
            item->SetNumDigits(CString::Formatted(L"%d", stored).GetLength());
        }
        // The list takes the keys again, so that the next Enter sends the wavelength.
        if (GetParent() && GetFocus() == item) SetFocus();
    }
}

void CCustomWLMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN) Apply(MENU_ACCEPT);
    CIntEditMenu::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCustomWLMenu::OnSetFocus(CWnd* oldWnd)
{
    SetSelBorder(TRUE);
    // An earlier selection survives leaving and re-entering this list, whereas the standard list
    // selects the current wavelength again each time.
    if (m_curSel < 0) SelectStart(0);
    CIntEditMenu::OnSetFocus(oldWnd);
}

void CCustomWLMenu::OnKillFocus(CWnd* newWnd)
{
    SetSelBorder(FALSE);
    CIntEditMenu::OnKillFocus(newWnd);
}

// ---- both lists

CWLMenus::CWLMenus() : m_active(&m_std) {}

int CWLMenus::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) < 0) return -1;
    // The size given here is provisional: the standard list sets its own in OnCreate.
    m_std.Create(nullptr, CRect(0, 0, 140, 100), this, kStdListId);
    m_user.Create(nullptr, CRect(195, 0, 275, 100), this, kUserListId);
    m_user.m_controlId = static_cast<int>(kUserListId);
    return 0;
}

void CWLMenus::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // The ground around the lists takes the view's colour; under a parent of another type it falls
    // back to the system's window colour.
    auto* view = dynamic_cast<CPMView*>(GetParent());
    dc.FillSolidRect(&r, view ? view->GetBkColor() : GetSysColor(COLOR_WINDOW));
}

BOOL CWLMenus::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CWLMenus::OnSetFocus(CWnd*)
{
    // The fields are brought up to date before SelectCurrentWL moves the focus on to one of the
    // lists.
    m_user.SetValue(FALSE);
    SelectCurrentWL();
}

void CWLMenus::Activate(CPMenu* list, int index)
{
    m_active = list;
    // Focus first, then selection: the lists may choose an item themselves on gaining the focus,
    // and the index given here has to be applied after that.
    list->SetFocus();
    list->SetCurSel(index);
}

void CWLMenus::SelectCurrentWL()
{
    const int wl = CurrentWL();
    // The standard list is asked first, so a wavelength held by both lists is selected there.
    if (int i = m_std.FindIndex(wl); i >= 0)
        Activate(&m_std, i);
    else if (int j = m_user.FindIndex(wl); j >= 0)
        Activate(&m_user, j);
    else
    {
        // SelectStart has to follow Activate, whose SetCurSel clears the start mark when the
        // selection moves.
        Activate(&m_std, 0);
        m_std.SelectStart(0); // neither list holds it
    }
}

void CWLMenus::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_LEFT || nChar == VK_RIGHT)
    {
        // With two lists, Left and Right both mean the other one. The cast gives the two branches
        // a common pointer type, which the conditional expression needs.
        m_active = m_active == &m_std ? static_cast<CPMenu*>(&m_user) : &m_std;
        m_active->SetFocus();
        return;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(nRepCnt | (nFlags << 16)));
}

LRESULT CWLMenus::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PM_EDITFOCUS)
    {
        // Windows does not hand this message up the parent chain by itself, so it is relayed
        // unchanged for the container's parent to see.
        if (CWnd* parent = GetParent()) parent->SendMessage(msg, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CWLMenus::SetSelBkColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetSelBkColor(c); });
}
void CWLMenus::SetSelTextColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetSelTextColor(c); });
}
void CWLMenus::SetFrameColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetFrameColor(c); });
}
void CWLMenus::SetDisabledColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetDisabledColor(c); });
}
void CWLMenus::SetTextColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetTextColor(c); });
}
void CWLMenus::SetBkColor(COLORREF c)
{
    Both([&](CStrSelMenu& m) { m.SetBkColor(c); });
    // The area around the lists belongs to this window, so it has to be redrawn along with them.
    if (m_hWnd) Invalidate(FALSE);
}
void CWLMenus::SetFont(CFont* font)
{
    Both([&](CStrSelMenu& m) { m.SetFont(font); });
}

void CWLMenus::ApplyColorScheme(const CPMView& view)
{
    // A record index outside the scheme leaves the colour set before in place.
    if (InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (InScheme(m_foreColor)) SetTextColor(view.GetColor(m_foreColor));
    if (InScheme(m_hilightColor)) SetSelBkColor(view.GetColor(m_hilightColor));
    if (InScheme(m_highlightColor)) SetSelTextColor(view.GetColor(m_highlightColor));
    if (InScheme(m_borderColor)) SetFrameColor(view.GetColor(m_borderColor));
    if (InScheme(m_disabledColor)) SetDisabledColor(view.GetColor(m_disabledColor));
}
