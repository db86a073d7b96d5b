/*
 * Keeps an integer within a range and shows it as the text of the menu's single item, stepped by
 * the arrow keys.
 */
#include "ui/controls/menus/IntSpinner.h"

#include <algorithm>

void CIntSpinner::SetRange(int min, int max)
{
    if (max < min) return;
    m_min = min;
    m_max = max;
    m_value = std::clamp(m_value, min, max);
}

void CIntSpinner::SetIntValue(int v)
{
    if (v >= m_min && v <= m_max) m_value = v;
    UpdateText();
}

void CIntSpinner::UpdateText()
{
    SetItemText(0, CString::Formatted(L"%d", m_value));
}

int CIntSpinner::OnCreate(LPCREATESTRUCT cs)
{
    if (CPMenu::OnCreate(cs) < 0) return -1;
    // UpdateText writes into item 0, so the item has to be added first.
    AddString(L" ");
    UpdateText();
    SetCurSel(0);
    return 0;
}

void CIntSpinner::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    case VK_UP:
        // No wrap at the limit: with the default range, Up on 99 leaves 99.
        if (m_value < m_max) ++m_value;
        UpdateText();
        break;
    case VK_DOWN:
        if (m_value > m_min) --m_value;
        UpdateText();
        break;
    default:
        PostToParent(nChar, nRepCnt, nFlags);
        break;
    }
}
