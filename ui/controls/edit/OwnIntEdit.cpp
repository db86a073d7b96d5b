#include "ui/controls/edit/OwnIntEdit.h"

#include "ui/controls/edit/EditDigits.h"
#include "ui/controls/menus/PMenu.h"

COwnIntEdit::COwnIntEdit() = default;

void COwnIntEdit::SetIntValue(int v)
{
    m_value = v;
    m_editText.Format(CString::Formatted(L"%%.%dd", m_digits).GetString(), v);
    SetText(m_editText);
}

void COwnIntEdit::SetNumDigits(int n)
{
    if (n <= 0 || n > kMaxDigits) return;
    m_digits = n;
    SetIntValue(m_value);
}

void COwnIntEdit::BeginEdit()
{
    // A value wider than the digit count shows all its digits: the edit covers them.
    m_cursor = edit_digits::FirstDigit(m_editText);
    m_editing = TRUE;
    Invalidate(FALSE);
}

void COwnIntEdit::EndEdit()
{
    m_cursor = -1;
    const int v = edit_digits::ReadInt(m_editText);
    SetIntValue(v);
    // Leading zeros go from the next display (the sign is no digit).
    CString digits = CString::Formatted(L"%d", v);
    digits.TrimLeft(L'-');
    SetNumDigits(digits.GetLength());
    m_editing = FALSE;
    // The integer edit menus store the edited value here.
    if (auto* menu = dynamic_cast<CPMenu*>(GetParent())) menu->Apply(MENU_CANCEL);
}

void COwnIntEdit::CancelEdit()
{
    // The value as before the edit, committed again.
    SetIntValue(m_value);
    EndEdit();
}
