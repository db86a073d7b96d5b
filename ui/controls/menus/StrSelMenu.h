#pragma once
// The menu whose items are text controls: its own font, the selected item inverted while
// the menu has the focus, Up and Down with wrap-around; other keys go to the parent.
#include "ui/controls/menus/PMenu.h"

class CStrSelMenu : public CPMenu
{
public:
    CStrSelMenu();

    virtual int AddString(CString text);

    void SetFrameColor(COLORREF c) override;
    void SetSelTextColor(COLORREF c) override { m_selTextClr = c; }
    void SetSelBkColor(COLORREF c) override { m_selBkClr = c; }
    int SetCurSel(int i) override;
    void SetBkColor(COLORREF c) override;
    void SetTextColor(COLORREF c) override;

    void SetFont(CFont* font);
    CFont* GetFont() { return &m_font; }
    void SetSelBorder(BOOL border) { m_selBorder = border; }
    CString GetItemText(int i) const;
    void SetItemText(int i, const CString& text);
    void SetItemAlignment(int alignment);
    void SelectPrev();
    void SelectNext();

    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

protected:
    // Every string item of the program takes the next number.
    static int NextItemNumber();
    // Other keys go on to the parent.
    void PostToParent(UINT nChar, UINT nRepCnt, UINT nFlags);

    UINT m_itemIdBase = 256;
    BOOL m_selBorder = TRUE;
    CFont m_font;
    int m_itemAlign = 0;
};
