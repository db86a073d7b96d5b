/*
 * Runs a field that shows the current choice of a list and changes it in place. CreateList ties a
 * hidden child list to the field, OpenMenu moves the field onto the list's rectangle and gives the
 * list the focus, and CloseMenu hands the close reason to the list and puts the field back.
 * OnKeyDown, OnKillFocus and CloseMenu all depend on m_open, so its changes must stay in step with
 * the focus moves. Without a created list OpenMenu does nothing.
 */
#include "ui/controls/popups/Popup.h"

#include "instrument/FPGAInterface.h"
#include "ui/controls/menus/StrSelMenu.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

namespace
{
bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}

void PostKey(CWnd& field, UINT key, UINT repeat, UINT flags)
{
    // The LPARAM is packed as WM_KEYDOWN expects, repeat count in the low word and flags in the
    // high word. Posting lets the current key handler finish before the parent sees the key.
    if (CWnd* parent = field.GetParent())
        parent->PostMessage(WM_KEYDOWN, key, static_cast<LPARAM>(repeat | (flags << 16)));
}
} // namespace

CPopup::CPopup()
    : m_selBkClr(GetSysColor(COLOR_HIGHLIGHT)), m_selTextClr(GetSysColor(COLOR_WINDOWTEXT))
{
}

int CPopup::OnCreate(LPCREATESTRUCT cs)
{
    if (CClrStatic::OnCreate(cs) < 0) return -1;
    ModifyStyle(0, WS_TABSTOP);
    SetAlignment(1);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

BOOL CPopup::CreateList(CPMenu& list, UINT id, int itemAlign, int height, BOOL leftField)
{
    CRect client;
    GetClientRect(&client);
    list.SetMarkerMargin(FALSE);
    auto* strList = dynamic_cast<CStrSelMenu*>(&list);
    if (strList && itemAlign >= 0) strList->SetItemAlignment(itemAlign);
    if (!list.Create(nullptr, CRect(0, 0, client.Width(), height), this, id)) return FALSE;
    if (strList) strList->SetFont(GetFont());
    // Reached after Create succeeded, so a list without a window is not taken as m_menu here.
    SetMenu(&list);
    list.ShowWindow(SW_HIDE);
    if (leftField) SetAlignment(0);
    return TRUE;
}

void CPopup::SetValue(BOOL)
{
    auto* list = dynamic_cast<CStrSelMenu*>(m_menu);
    if (!list || !list->m_hWnd || list->GetCurSel() < 0) return;
    SetText(list->GetItemText(list->GetCurSel()));
}

void CPopup::ApplyColorScheme(const CPMView& view)
{
    CClrStatic::ApplyColorScheme(view);
    // An index outside the scheme leaves the current selection colour in place.
    if (InScheme(m_hilightColor)) SetSelBkColor(view.GetColor(m_hilightColor));
    if (InScheme(m_highlightColor)) SetSelTextColor(view.GetColor(m_highlightColor));
}

void CPopup::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN && nChar != VK_ESCAPE)
    {
        CloseMenu(MENU_OTHER);
        PostKey(*this, nChar, nRepCnt, nFlags);
        return;
    }
    if (nChar == VK_ESCAPE && !m_open)
    {
        PostKey(*this, nChar, nRepCnt, nFlags);
        return;
    }
    CFPGAInterface::GetInstance()->KeyClick();
    if (m_open)
        CloseMenu(nChar == VK_RETURN ? MENU_ACCEPT : MENU_CANCEL);
    else
        OpenMenu();
}

void CPopup::OpenMenu()
{
    CWnd* parent = GetParent();
    if (!m_menu || !m_menu->m_hWnd || !parent) return;
    // Place and Z-order are saved before the field moves, because CloseMenu restores both from
    // here.
    m_savedPrev = GetWindow(GW_HWNDPREV);
    GetWindowRect(&m_savedRect);

    CRect r, outer;
    m_menu->GetWindowRect(&r);
    parent->GetWindowRect(&outer);
    // Up by whole items until the list ends inside the view; a list without items or with
    // items of no height stays where it is.
    int step = 0;
    if (CWnd* first = m_menu->GetItem(0))
    {
        CRect item;
        first->GetClientRect(&item);
        step = item.Height();
    }
    // With the list ending at 330, the view at 300 and items 20 high, two steps bring the end to
    // 290.
    if (step > 0)
        while (r.bottom > outer.bottom)
            r.OffsetRect(0, -step);
    parent->ScreenToClient(&r);
    SetWindowPos(&wndTop, r.left, r.top, r.Width(), r.Height(), 0);
    m_menu->SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    m_menu->SetBkColor(m_bkClr);
    m_menu->SetTextColor(m_textClr);
    m_menu->SetSelBkColor(m_selBkClr);
    m_menu->SetSelTextColor(m_selTextClr);
    m_menu->SetFrameColor(m_borderClr);
    if (auto* list = dynamic_cast<CStrSelMenu*>(m_menu)) list->SetFont(GetFont());

    m_menu->ShowWindow(SW_SHOW);
    m_menu->SetFocus();
    // Set after SetFocus on purpose: the field losing the focus runs OnKillFocus, whose CloseMenu
    // returns at once while m_open is still FALSE. Set earlier, the list would close while
    // opening.
    m_open = TRUE;
}

void CPopup::CloseMenu(int reason)
{
    if (!m_open) return;
    m_menu->ShowWindow(SW_HIDE);
    // Cleared before Apply and the focus change, so a nested CloseMenu from there returns at once.
    m_open = FALSE;
    m_menu->Apply(reason);
    CRect r = m_savedRect;
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
    SetWindowPos(m_savedPrev ? m_savedPrev : &wndTop, r.left, r.top, r.Width(), r.Height(), 0);
    // After MENU_OTHER the focus is left alone, since it may already belong to another window.
    if (reason != MENU_OTHER) SetFocus();
}

void CPopup::OnSetFocus(CWnd* oldWnd)
{
    CClrStatic::OnSetFocus(oldWnd);
    SetBorder(TRUE);
}

void CPopup::OnKillFocus(CWnd* newWnd)
{
    CClrStatic::OnKillFocus(newWnd);
    SetBorder(FALSE);
    CloseMenu(MENU_OTHER);
}

LRESULT CPopup::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PM_EDITFOCUS)
    {
        if (CWnd* parent = GetParent()) parent->SendMessage(msg, wParam, lParam);
        return 0;
    }
    return CClrStatic::WindowProc(msg, wParam, lParam);
}
