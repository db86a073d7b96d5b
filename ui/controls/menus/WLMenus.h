#pragma once
// The wavelength screen: the instrument's standard wavelengths as a two-column grid and
// the user's eight wavelengths, edited digit by digit, side by side. Enter sends the
// selected wavelength for the current channel; an edit stores a user wavelength.
#include "ui/controls/menus/IntEditMenu.h"

#include <vector>

class CDefWLMenu : public CStrSelMenu
{
public:
    static constexpr int kColumns = 2;
    static constexpr int kColumnWidth = 60;
    static constexpr int kRows = 8;

    int AddString(CString text) override;
    // Places the item in its grid cell; the window keeps its size.
    int AddItem(CWnd* item) override;
    int FindIndex(int wl) const;
    int GetItemValue(int i) const;
    void Apply(int reason) override;
    // Selects the current channel's wavelength, the first item when it is not listed.
    void SetValue(BOOL bForce) override;
    using CStrSelMenu::SetValue;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

protected:
    std::vector<int> m_values;
};

class CCustomWLMenu : public CIntEditMenu
{
public:
    // What a user wavelength is stored as.
    static constexpr int kMaxWavelength = 32767;

    int FindIndex(int wl) const;
    // 0 sends the selected wavelength; 1 (an edit ended) stores it as the user's.
    void Apply(int reason) override;
    // Each item shows its user wavelength (items being edited are left alone).
    void SetValue(BOOL bForce) override;
    using CIntEditMenu::SetValue;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
};

class CWLMenus : public CWnd, public PMControl
{
public:
    static constexpr UINT kStdListId = 1001;
    static constexpr UINT kUserListId = 1002;

    CWLMenus();

    virtual void SetSelBkColor(COLORREF c);
    virtual void SetSelTextColor(COLORREF c);
    virtual void SetFrameColor(COLORREF c);
    virtual void SetDisabledColor(COLORREF c);
    void SetTextColor(COLORREF c);
    void SetBkColor(COLORREF c);
    void SetFont(CFont* font);

    // The list holding the current channel's wavelength takes the focus with it selected.
    void SelectCurrentWL();
    CDefWLMenu& StdList() { return m_std; }
    CCustomWLMenu& UserList() { return m_user; }
    CPMenu* ActiveList() const { return m_active; }

    void SetValue(BOOL bForce) override { (void)bForce; }
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    CWnd* TakeFocus() override { return SetFocus(); }
    void ApplyColorScheme(const CPMView& view) override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    template <class F> void Both(F&& fn)
    {
        fn(static_cast<CStrSelMenu&>(m_std));
        fn(static_cast<CStrSelMenu&>(m_user));
    }
    void Activate(CPMenu* list, int index);

    CDefWLMenu m_std;
    CCustomWLMenu m_user;
    CPMenu* m_active;
};
