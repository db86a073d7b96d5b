#pragma once
// A field that shows a setting as text and opens a list over itself on Enter to choose a
// new value: the list is the field's child, so while it is open the field takes the list's
// rectangle, moved up by whole items until it ends inside the view.
#include "ui/controls/ClrStatic.h"

class CPMenu;

class CPopup : public CClrStatic
{
public:
    CPopup();

    void SetMenu(CPMenu* menu) { m_menu = menu; }
    CPMenu* GetMenu() const { return m_menu; }
    BOOL IsOpen() const { return m_open; }
    // The selection colours the list gets when it opens.
    void SetSelBkColor(COLORREF c) { m_selBkClr = c; }
    void SetSelTextColor(COLORREF c) { m_selTextClr = c; }
    COLORREF GetSelBkColor() const { return m_selBkClr; }
    COLORREF GetSelTextColor() const { return m_selTextClr; }
    // 0 accept (Enter), 1 cancel (Esc), 2 another key or the focus lost; nothing when closed.
    void CloseMenu(int reason);

    // The text of the list's selected item.
    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    void ApplyColorScheme(const CPMView& view) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    // Creates list as the field's child with no title and no marker margin, its items
    // aligned (0 left, 1 right, -1 the list's own), from x 0 to the field's width and
    // height high (0: as its items); in the field's font, set as its list and hidden.
    // A left-aligned list makes a left-aligned field when leftField.
    BOOL CreateList(CPMenu& list, UINT id, int itemAlign, int height, BOOL leftField = FALSE);
    void OpenMenu();

    UINT m_defaultListId = 1111;
    CPMenu* m_menu = nullptr;
    BOOL m_open = FALSE;
    COLORREF m_selBkClr;
    COLORREF m_selTextClr;
    CRect m_savedRect;
    CWnd* m_savedPrev = nullptr;
};
