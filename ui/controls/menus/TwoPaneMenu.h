#pragma once
// A left list of names and, beside it, one pane per name: the pane of the selected name
// is shown; Right enters it, Left or Enter inside it returns to the list.
#include "ui/controls/menus/StrSelMenu.h"

#include <vector>

class CTwoPaneMenu : public CWnd
{
public:
    static constexpr UINT kLeftListId = 1111;

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    virtual void SetFont(CFont* font);
    virtual CWnd* TakeFocus() { return CWnd::SetFocus(); }
    virtual void SetSelTextColor(COLORREF c);
    virtual void SetSelBkColor(COLORREF c);
    virtual void SetTextColor(COLORREF c);
    virtual void SetBkColor(COLORREF c);
    virtual void SetFrameColor(COLORREF c);
    virtual void SetDisabledColor(COLORREF c);

    int AddItem(const CString& text);
    // Places pane i beside left item i, inside this window; -1 for a bad index.
    int SetPane(CWnd* pane, int i);
    void SetCurSel(int i) { m_left.SetCurSel(i); }
    CStrSelMenu& LeftList() { return m_left; }
    CWnd* GetPane(int i) const;
    int GetShownPane() const { return m_shownPane; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

protected:
    using CWnd::Create;
    template <class F> void ForEachMenu(F&& fn);

    CStrSelMenu m_left;
    std::vector<CWnd*> m_panes; // not owned
    UINT m_leftId = kLeftListId;
    int m_shownPane = -1;
};
