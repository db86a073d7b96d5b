/*
 * Lets a number be edited one digit at a time inside a static text control.
 * CDigitEditField::OnKeyDown sorts the keys: start, commit and cancel go to the virtual BeginEdit,
 * EndEdit and CancelEdit, and arrows go to WalkKey, which changes m_editText and m_cursor before
 * SetText shows the result. OnPaint then draws the base text and puts the inverted digit on top.
 * ReadFloat and ReadInt turn the finished text back into a number.
 */
#include "ui/controls/edit/EditDigits.h"

#include "instrument/FPGAInterface.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

namespace edit_digits
{
namespace
{
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
} // namespace

int FirstDigit(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (IsDigit(text[i])) return i;
    return -1;
}

int StepCursor(const CString& text, int cursor, int dir)
{
    const int n = text.GetLength();
    if (FirstDigit(text) < 0) return -1;
    // A cursor outside the text starts one step before the end it enters from, so the first step
    // lands on index 0 (dir 1) or n - 1 (dir -1). The loop ends because a digit exists; a lone
    // digit returns to itself. In "12.5", right from 1 skips the point and gives 3.
    int i = cursor < 0 || cursor >= n ? (dir > 0 ? n - 1 : 0) : cursor;
    do
        i = (i + (dir > 0 ? 1 : n - 1)) % n;
    while (!IsDigit(text[i]));
    return i;
}

bool StepDigit(CString& text, int cursor, int dir)
{
    if (cursor < 0 || cursor >= text.GetLength() || !IsDigit(text[cursor])) return false;
    const wchar_t c = text[cursor];
    if (dir > 0)
        text.SetAt(cursor, c >= L'9' ? L'0' : static_cast<wchar_t>(c + 1));
    else
        text.SetAt(cursor, c < L'1' ? L'9' : static_cast<wchar_t>(c - 1));
    return true;
}

bool WalkKey(UINT key, CString& text, int& cursor)
{
    switch (key)
    {
    // The arrows count as taken even when StepDigit finds no digit to change.
    case VK_UP:
        StepDigit(text, cursor, 1);
        return true;
    case VK_DOWN:
        StepDigit(text, cursor, -1);
        return true;
    case VK_LEFT:
        cursor = StepCursor(text, cursor, -1);
        return true;
    case VK_RIGHT:
        cursor = StepCursor(text, cursor, 1);
        return true;
    default:
        return false;
    }
}

float ReadFloat(const CString& text)
{
    // Clamping is done in double, before the cast, because an out-of-range double has no defined
    // float value. Text too large for a double reads as infinity and ends at FLT_MAX too.
    double v = std::wcstod(text.GetString(), nullptr);
    if (std::isnan(v)) return 0.0f;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

int ReadInt(const CString& text)
{
    // wcstoll saturates at the long long limits, so "99999999999" arrives whole and is clamped to
    // 2147483647.
    long long v = std::wcstoll(text.GetString(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void SendEditFocus(CWnd& field, int controlId, BOOL focused)
{
    if (CWnd* parent = field.GetParent())
        parent->SendMessage(WM_PM_EDITFOCUS, static_cast<WPARAM>(controlId), focused ? 1 : 0);
}

void PassKey(CWnd& field, UINT key, UINT repeat, UINT flags)
{
    if (CWnd* parent = field.GetParent())
        parent->SendMessage(WM_KEYDOWN, key, static_cast<LPARAM>(repeat | (flags << 16)));
}

void Click()
{
    CFPGAInterface::GetInstance()->KeyClick();
}

} // namespace edit_digits

namespace
{
// The character at cursor of the right-aligned text, colours swapped; measured as drawn so
// that the cell follows the glyphs (the point is narrower than a digit).
void DrawCursorCell(CDC& dc, CFont* font, const CRect& textRect, const CString& text, int cursor,
                    COLORREF textColor, COLORREF bkColor)
{
    if (cursor < 0 || cursor >= text.GetLength()) return;
    CFont* old = dc.SelectObject(font);
    // Right-aligned: the cell starts where the rest of the text from the cursor begins.
    const CString tail = text.Mid(cursor);
    const int left = textRect.right - dc.GetTextExtent(tail).cx;
    const int width = dc.GetTextExtent(tail.Left(1)).cx;
    CRect cell(left, textRect.top + 1, left + width, textRect.bottom - 1);
    // The whole text is drawn again, clipped to the cell, so the inverted glyph lands exactly on
    // the one already painted.
    dc.IntersectClipRect(&cell);
    dc.FillSolidRect(&cell, textColor);
    dc.SetTextColor(bkColor);
    dc.SetBkColor(textColor);
    dc.SetBkMode(OPAQUE);
    CRect r = textRect;
    dc.DrawText(text, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}
} // namespace

int CDigitEditField::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CClrStatic::OnCreate(cs);
    SetAlignment(1);
    SetAutoFit(FALSE);
    return result;
}

void CDigitEditField::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    bool taken = true;
    // Order matters: Enter commits only while editing, otherwise it falls through to BeginEdit
    // like F4.
    if (nChar == VK_RETURN && m_editing)
        EndEdit();
    else if (nChar == VK_RETURN || nChar == VK_F4)
        BeginEdit();
    else if (nChar == VK_ESCAPE)
    {
        // Esc outside an edit is not taken, so the parent gets it.
        taken = m_editing != FALSE;
        if (taken) CancelEdit();
    }
    else
    {
        taken = m_editing && edit_digits::WalkKey(nChar, m_editText, m_cursor);
        if (taken) SetText(m_editText);
    }
    Invalidate(FALSE);
    if (taken)
        edit_digits::Click();
    else
        edit_digits::PassKey(*this, nChar, nRepCnt, nFlags);
}

void CDigitEditField::OnSetFocus(CWnd* oldWnd)
{
    edit_digits::SendEditFocus(*this, m_controlId, TRUE);
    CClrStatic::OnSetFocus(oldWnd);
    SetBorder(TRUE);
}

void CDigitEditField::OnKillFocus(CWnd* newWnd)
{
    CClrStatic::OnKillFocus(newWnd);
    edit_digits::SendEditFocus(*this, m_controlId, FALSE);
    SetBorder(FALSE);
}

void CDigitEditField::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
    if (!m_editing) return;
    // The text area of the base paint.
    const CRect r = TextRect();
    // The lock covers the shown text and font while they are measured and drawn.
    EnterCriticalSection(&m_lock);
    DrawCursorCell(dc, &m_font, r, m_text, m_cursor, m_textClr, m_bkClr);
    LeaveCriticalSection(&m_lock);
}
