/*
 * Fills a menu with text controls and keeps their colours, font and alignment in step with the
 * menu's own. Selection and focus meet in SetCurSel: it restores the old item, then highlights the
 * new one if m_focus is set, so the focus handlers only change the flag and select the same index
 * again. Up and Down are handled here, and other keys are posted to the parent.
 */
#include "ui/controls/menus/StrSelMenu.h"

#include "instrument/FPGAInterface.h"
#include "ui/controls/ClrStatic.h"

#include <atomic>
#include <cwchar>

namespace
{
std::atomic<int> g_menuItemCounter{100};

// Items that are not text controls are skipped by the cast.
template <class F> void ForEachText(std::vector<CWnd*>& items, F&& fn)
{
    for (CWnd* w : items)
        if (auto* s = dynamic_cast<CClrStatic*>(w)) fn(*s);
}
} // namespace

CStrSelMenu::CStrSelMenu()
{
    LOGFONT lf{};
    lf.lfHeight = 18;
    // Copies one character less than the array holds, so the zeroed structure keeps its
    // terminator.
    wcsncpy(lf.lfFaceName, L"Arial", sizeof(lf.lfFaceName) / sizeof(wchar_t) - 1);
    m_font.CreateFontIndirect(&lf);
    // The selected item is shown inverted.
    m_selBkClr = m_textClr;
    m_selTextClr = m_bkClr;
    m_focus = FALSE;
}

int CStrSelMenu::NextItemNumber()
{
    return g_menuItemCounter.fetch_add(1);
}

// Returns the new item count, or 0 when the control's window could not be created, in which case
// nothing is added.
int CStrSelMenu::AddString(CString text)
{
    CRect client;
    GetClientRect(&client);
    auto* item = new CClrStatic;
    // The counter starts at 100, so with the default base the first id is 356.
    const UINT id = m_itemIdBase + static_cast<UINT>(NextItemNumber());
    if (!item->Create(text.GetString(), CRect(0, 0, client.Width(), m_itemHeight), this, id))
    {
        delete item;
        return 0;
    }
    item->SetBkColor(m_bkClr);
    item->SetBorderColor(m_frameClr);
    item->SetTextColor(m_textClr);
    item->SetAutoFit(FALSE);
    item->SetAlignment(m_itemAlign);
    item->SetText(text);
    item->SetFont(&m_font);
    return AddItem(item);
}

int CStrSelMenu::SetCurSel(int i)
{
    // The old item is restored first, so selecting the same index again ends with the right look
    // for the present focus.
    if (auto* old = dynamic_cast<CClrStatic*>(GetItem(m_curSel)))
    {
        old->SetBkColor(m_bkClr);
        old->SetTextColor(m_textClr);
        old->SetBorder(FALSE);
    }
    if (auto* item = dynamic_cast<CClrStatic*>(GetItem(i)))
    {
        if (m_focus)
        {
            item->SetBkColor(m_selBkClr);
            item->SetTextColor(m_selTextClr);
        }
        // The border follows the selection even without the focus; only the inversion depends on
        // it.
        item->SetBorder(m_selBorder);
    }
    CPMenu::SetCurSel(i);
    return i;
}

void CStrSelMenu::SelectPrev()
{
    // From the first item, or from none, this goes to the last: with 5 items, 0 leads to 4. An
    // empty menu gets -1.
    SetCurSel(m_curSel > 0 ? m_curSel - 1 : GetCount() - 1);
}

void CStrSelMenu::SelectNext()
{
    // With 5 items, 4 leads to 0, and no selection (-1) also leads to 0.
    SetCurSel(m_curSel == GetCount() - 1 ? 0 : m_curSel + 1);
}

void CStrSelMenu::SetFrameColor(COLORREF c)
{
    m_frameClr = c;
    ForEachText(m_items, [&](CClrStatic& s) { s.SetBorderColor(c); });
}

void CStrSelMenu::SetBkColor(COLORREF c)
{
    CPMenu::SetBkColor(c);
    ForEachText(m_items, [&](CClrStatic& s) { s.SetBkColor(c); });
}

void CStrSelMenu::SetTextColor(COLORREF c)
{
    CPMenu::SetTextColor(c);
    ForEachText(m_items, [&](CClrStatic& s) { s.SetTextColor(c); });
}

// Makes the menu's own font from the given one's description. The items must be given it again
// because recreating m_font changes its handle. Null is ignored.
void CStrSelMenu::SetFont(CFont* font)
{
    if (!font) return;
    LOGFONT lf{};
    font->GetLogFont(&lf);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    ForEachText(m_items, [&](CClrStatic& s) { s.SetFont(&m_font); });
    if (m_title) m_title->SetFont(font);
}

CString CStrSelMenu::GetItemText(int i) const
{
    auto* s = dynamic_cast<CClrStatic*>(GetItem(i));
    return s ? s->GetText() : CString();
}

void CStrSelMenu::SetItemText(int i, const CString& text)
{
    if (auto* s = dynamic_cast<CClrStatic*>(GetItem(i))) s->SetText(text);
}

void CStrSelMenu::SetItemAlignment(int alignment)
{
    m_itemAlign = alignment;
    ForEachText(m_items, [&](CClrStatic& s) { s.SetAlignment(alignment); });
}

void CStrSelMenu::OnSetFocus(CWnd*)
{
    // Set before SetCurSel, which reads it to decide on the inversion and the marker.
    m_focus = TRUE;
    SetCurSel(m_curSel);
}

void CStrSelMenu::OnKillFocus(CWnd*)
{
    m_focus = FALSE;
    SetCurSel(m_curSel);
}

void CStrSelMenu::PostToParent(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Packs the arguments back into a key message, count in the low word and flags in the high: 1
    // and 0x50 give 0x500001.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>(nRepCnt | (nFlags << 16)));
}

void CStrSelMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    case VK_UP:
        CFPGAInterface::GetInstance()->KeyClick();
        SelectPrev();
        break;
    case VK_DOWN:
        CFPGAInterface::GetInstance()->KeyClick();
        SelectNext();
        break;
    default:
        PostToParent(nChar, nRepCnt, nFlags);
        break;
    }
}
