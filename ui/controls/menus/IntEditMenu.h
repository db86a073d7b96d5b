#pragma once
// A string menu whose items are digit-wise integer editors; the EDITCONTROL key command
// starts an edit of the selected item.
#include "ui/controls/menus/StrSelMenu.h"

class COwnIntEdit;

class CIntEditMenu : public CStrSelMenu
{
public:
    // The values are right-aligned: this many pixels keep them clear of the frame and of
    // the selected item's border.
    static constexpr int kValueMargin = 3;

    int AddValue(int value);
    int SetCurSel(int i) override;
    void EditCurSel();
    int GetCurSelValue() const;
    COwnIntEdit* GetEditItem(int i) const;
    CString GetCurSelText() const { return GetItemText(m_curSel); }
    void SetNumDigits(int digits) { m_digits = digits; }
    int GetNumDigits() const { return m_digits; }

    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* newWnd) override;

protected:
    void SendEditFocus(BOOL editable);

    int m_digits = 5;
};
