#include "ui/controls/menus/IntEditMenu.h"

#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/shell/PMView.h"

int CIntEditMenu::AddValue(int value)
{
    CRect client;
    GetClientRect(&client);
    auto* item = new COwnIntEdit;
    const UINT id = m_itemIdBase + static_cast<UINT>(GetCount());
    if (!item->Create(L"", CRect(0, 0, client.Width(), m_itemHeight), this, id))
    {
        delete item;
        return 0;
    }
    item->SetNumDigits(CString::Formatted(L"%d", value).GetLength());
    item->SetIntValue(value);
    item->SetTextMargin(kValueMargin);
    item->SetBkColor(m_bkClr);
    return AddItem(item);
}

void CIntEditMenu::SendEditFocus(BOOL editable)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_PM_EDITFOCUS, static_cast<WPARAM>(m_controlId), editable ? 1 : 0);
}

int CIntEditMenu::SetCurSel(int i)
{
    CStrSelMenu::SetCurSel(i);
    // A text item, or a menu without the focus, reports 0; a bad index reports nothing.
    if (IsValidIndex(i)) SendEditFocus(GetEditItem(i) && m_focus);
    return i;
}

void CIntEditMenu::EditCurSel()
{
    COwnIntEdit* item = GetEditItem(m_curSel);
    if (!item) return;
    // Widened first, so that 250, shown with 3 digits, has room for 5 by default.
    item->SetNumDigits(m_digits);
    item->SetFocus();
    item->SendMessage(WM_KEYDOWN, VK_F4, 1);
    item->SetBkColor(m_selBkClr);
    item->SetTextColor(m_selTextClr);
}

int CIntEditMenu::GetCurSelValue() const
{
    COwnIntEdit* item = GetEditItem(m_curSel);
    // A text item reads as 0, the same as an editor holding 0.
    return item ? item->GetIntValue() : 0;
}

COwnIntEdit* CIntEditMenu::GetEditItem(int i) const
{
    return dynamic_cast<COwnIntEdit*>(GetItem(i));
}

void CIntEditMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A key an item editor handed on: the menu takes the focus back first.
    if (GetFocus() != this) SetFocus();
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CIntEditMenu::OnKillFocus(CWnd* newWnd)
{
    CStrSelMenu::OnKillFocus(newWnd);
    SendEditFocus(FALSE);
}
