#pragma once
// What the two digit-wise edit fields share: walking the cursor over the digits of the
// edit text, stepping one digit, handing keys and the edit focus to the parent, and
// drawing the edited digit inverted.
#include "ui/controls/ClrStatic.h"

namespace edit_digits
{
// Index of the first digit of text, -1 when it has none.
int FirstDigit(const CString& text);
// The next digit after cursor (dir 1) or before it (dir -1), wrapping over the text;
// the point and the sign are skipped. -1 when the text has no digit.
int StepCursor(const CString& text, int cursor, int dir);
// Up (dir 1) or down (-1) of the digit at cursor, 9 to 0 and 0 to 9, no carry. Returns
// false (text unchanged) when no digit is there.
bool StepDigit(CString& text, int cursor, int dir);
// Up, Down, Left and Right of an edit in progress; false for any other key.
bool WalkKey(UINT key, CString& text, int& cursor);

// Reads a committed number; out-of-range entries are clamped to the type, never wrapped.
float ReadFloat(const CString& text);
int ReadInt(const CString& text);

// The edit-focus message (sent, not posted) to the parent of the field.
void SendEditFocus(CWnd& field, int controlId, BOOL focused);
// A key the field does not take goes to its parent as the same key-down.
void PassKey(CWnd& field, UINT key, UINT repeat, UINT flags);
// The key click of a key the field takes.
void Click();

} // namespace edit_digits

// The part both edit fields share: the edit text with its cursor, right alignment, the
// border and edit-focus message with the focus, the digit walk and the inverted digit.
class CDigitEditField : public CClrStatic
{
public:
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;

    BOOL IsEditing() const { return m_editing; }
    // Index of the edited character of the edit text; -1 when not editing.
    int GetCursor() const { return m_cursor; }
    CString GetEditText() const { return m_editText; }

    int OnCreate(LPCREATESTRUCT cs) override;
    // Enter starts or commits the edit, F4 starts it, Esc cancels one; the arrows walk
    // the digits while editing; a key taken clicks, any other goes to the parent.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnPaint() override;

protected:
    // Esc in an edit: the value as before it.
    virtual void CancelEdit() = 0;

    CString m_editText;
    int m_cursor = -1;
    BOOL m_editing = FALSE;
};
