/*
 * Shows one pane at a time beside a list of names. AddItem reserves a slot for each name and
 * SetPane later fills it, so names come first. When the list's selection changes, its posted
 * message reaches WindowProc, which swaps the visible pane. Keys that the list or a pane does not
 * use arrive in OnKeyDown, which moves the focus between them or passes the key up.
 */
#include "ui/controls/menus/TwoPaneMenu.h"

#include "ui/shell/PMView.h"

BOOL CTwoPaneMenu::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CTwoPaneMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) < 0) return -1;
    m_left.Create(nullptr, CRect(0, 0, 155, 150), this, m_leftId);
    m_left.SetFocus();
    return 0;
}

int CTwoPaneMenu::AddItem(const CString& text)
{
    // The slot stays null until SetPane; a name without a pane simply shows nothing.
    m_panes.push_back(nullptr);
    return m_left.AddString(text);
}

// Gives null for -1 too, so callers can pass an empty selection without checking.
CWnd* CTwoPaneMenu::GetPane(int i) const
{
    return i >= 0 && i < static_cast<int>(m_panes.size()) ? m_panes[static_cast<size_t>(i)]
                                                          : nullptr;
}

// Also returns -1 for a null pane. A negative index is caught by GetItem, which finds no item for
// it.
int CTwoPaneMenu::SetPane(CWnd* pane, int i)
{
    CWnd* item = m_left.GetItem(i);
    if (!item || i >= static_cast<int>(m_panes.size()) || !pane) return -1;
    pane->ShowWindow(SW_HIDE);
    CRect r;
    item->GetWindowRect(&r);
    ScreenToClient(&r);
    // One pixel above the name, because an untitled menu's first item starts at 1; the two texts
    // then line up.
    pane->SetWindowPos(nullptr, r.right + 1, r.top - 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Moved up an item at a time while it hangs below this window and there is room above.
    CRect own;
    GetClientRect(&own);
    const int step = m_left.GetItemHeight();
    for (;;)
    {
        CRect p;
        pane->GetWindowRect(&p);
        ScreenToClient(&p);
        // In a window 150 high with a step of 18, a pane 146 high at top 54 moves to 36, 18 and 0,
        // where its bottom is 146. A pane too tall to fit stops once its top is less than one step
        // from the window's top.
        if (!(p.bottom > own.bottom && p.top >= own.top + step)) break;
        pane->SetWindowPos(nullptr, p.left, p.top - step, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    if (auto* menu = dynamic_cast<CStrSelMenu*>(pane)) menu->SetFont(m_left.GetFont());
    m_panes[static_cast<size_t>(i)] = pane;
    return 0;
}

LRESULT CTwoPaneMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PM_SELCHANGE)
    {
        // Panes that are menus post the same message to this window; their selection must not
        // switch panes.
        if (wParam != reinterpret_cast<WPARAM>(m_left.m_hWnd)) return 0;
        // The old pane is hidden first, and m_shownPane remembers the new one for the next change;
        // -1 leaves none shown.
        if (CWnd* shown = GetPane(m_shownPane)) shown->ShowWindow(SW_HIDE);
        const int i = static_cast<int>(lParam);
        if (CWnd* pane = GetPane(i)) pane->ShowWindow(SW_SHOW);
        m_shownPane = i;
        return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CTwoPaneMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    // Enter reaches this point after a pane has had its own chance to act on it, so it both
    // confirms and returns to the list.
    case VK_RETURN:
    case VK_LEFT:
        m_left.SetFocus();
        break;
    case VK_RIGHT:
        if (CWnd* pane = GetPane(m_left.GetCurSel())) pane->SetFocus();
        break;
    default:
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(nRepCnt | (nFlags << 16)));
        break;
    }
}

void CTwoPaneMenu::OnSetFocus(CWnd*)
{
    // Each time the control itself gets the focus it starts again at the first name.
    m_left.SetCurSel(0);
    m_left.SetFocus();
}

void CTwoPaneMenu::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // Under a CPMView the gaps around the panes take the view's background; under another parent
    // they take the system window colour.
    auto* view = dynamic_cast<CPMView*>(GetParent());
    dc.FillSolidRect(&r, view ? view->GetBkColor() : GetSysColor(COLOR_WINDOW));
}

BOOL CTwoPaneMenu::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// Visits the left list and the panes that are menus; the cast skips empty slots. Being defined
// here, the template can be used only in this source file.
template <class F> void CTwoPaneMenu::ForEachMenu(F&& fn)
{
    fn(m_left);
    for (CWnd* pane : m_panes)
        if (auto* menu = dynamic_cast<CPMenu*>(pane)) fn(*menu);
}

void CTwoPaneMenu::SetFont(CFont* font)
{
    m_left.SetFont(font);
    for (CWnd* pane : m_panes)
        if (auto* menu = dynamic_cast<CStrSelMenu*>(pane)) menu->SetFont(font);
}

void CTwoPaneMenu::SetSelTextColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetSelTextColor(c); });
}
void CTwoPaneMenu::SetSelBkColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetSelBkColor(c); });
}
void CTwoPaneMenu::SetTextColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetTextColor(c); });
}
void CTwoPaneMenu::SetBkColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetBkColor(c); });
}
void CTwoPaneMenu::SetFrameColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetFrameColor(c); });
}
void CTwoPaneMenu::SetDisabledColor(COLORREF c)
{
    ForEachMenu([&](CPMenu& m) { m.SetDisabledColor(c); });
}
