#pragma once
// The selection-list window every menu rests on: an optional title bar, item windows
// stacked top-down, the current selection with a marker beside it, and six colours.
#include "platform/gui/Gui.h"
#include "ui/shell/PMControl.h"

#include <memory>
#include <vector>

class CClrStatic;

// Why a menu closes, passed to Apply.
enum MenuCloseReason
{
    MENU_ACCEPT = 0,
    MENU_CANCEL = 1, // Esc, or an item editor ended an edit
    MENU_OTHER = 2,  // any other key or the focus lost
};

// A front-panel choice of a per-channel setting: "PM:CHAN %d" with the current channel + 1,
// then the setting's own line, both as the front panel's (source 2) through the executive.
void SubmitChannelCommand(const CString& command);
// The same for channel ch (0 A, 1 B): "PM:CHAN %d" with ch + 1, then the command.
void SubmitChannelCommand(int ch, const CString& command);

// Sets the scheme colours of the control's record indices through the target's colour
// setters; an index outside the scheme keeps its colour.
template <class Target, class View>
void ApplyMenuColors(Target& target, const PMControl& ctl, const View& view, int schemeColors)
{
    auto in = [&](int i) { return i >= 0 && i < schemeColors; };
    if (in(ctl.m_backColor)) target.SetBkColor(view.GetColor(ctl.m_backColor));
    if (in(ctl.m_foreColor)) target.SetTextColor(view.GetColor(ctl.m_foreColor));
    if (in(ctl.m_hilightColor)) target.SetSelBkColor(view.GetColor(ctl.m_hilightColor));
    if (in(ctl.m_highlightColor)) target.SetSelTextColor(view.GetColor(ctl.m_highlightColor));
    if (in(ctl.m_disabledColor)) target.SetDisabledColor(view.GetColor(ctl.m_disabledColor));
    if (in(ctl.m_borderColor)) target.SetFrameColor(view.GetColor(ctl.m_borderColor));
}

class CPMenu : public CWnd, public PMControl
{
public:
    static constexpr int kTitleHeight = 18;
    static constexpr int kMarkerWidth = 18;
    static constexpr UINT kTitleId = 6002;
    static constexpr UINT kMarkerId = 6000;

    CPMenu();
    ~CPMenu() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    virtual void SetFrameColor(COLORREF c) { m_frameClr = c; }
    virtual void SetSelTextColor(COLORREF c) { m_selTextClr = c; }
    virtual void SetSelBkColor(COLORREF c);
    virtual void SetDisabledColor(COLORREF c);
    virtual void SaveSel() { m_savedSel = m_curSel; }
    // Applies the menu's choice; the base has none.
    virtual void Apply(int reason) { (void)reason; }
    virtual int SetCurSel(int i);
    virtual void RemoveAllItems();
    virtual BOOL Create(LPCTSTR title, const RECT& rect, CWnd* parent, UINT id);
    virtual int AddItem(CWnd* item);
    virtual void SetBkColor(COLORREF c);
    virtual void SetTextColor(COLORREF c);
    virtual COLORREF GetTextColor() const { return m_textClr; }

    int RemoveItem(int i);
    int GetCurSel() const { return m_curSel; }
    int GetSavedSel() const { return m_savedSel; }
    // A selection that shows where the list starts when no item holds the setting in force:
    // it stands for no choice until the selection moves.
    void SelectStart(int i)
    {
        SetCurSel(i);
        m_startOnly = m_curSel >= 0;
    }
    // An item is selected and it is a choice.
    bool HoldsChoice() const { return m_curSel >= 0 && !m_startOnly; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsValidIndex(int i) const { return i >= 0 && i < GetCount(); }
    CWnd* GetItem(int i) const
    {
        return IsValidIndex(i) ? m_items[static_cast<size_t>(i)] : nullptr;
    }
    int GetTitleLength() const { return m_titleLength; }
    // Before Create: the items leave room for the marker (18 pixels) or start at 1.
    void SetMarkerMargin(BOOL margin) { m_markerMargin = margin; }
    BOOL HasFocus() const { return m_focus; }
    COLORREF GetBkColor() const { return m_bkClr; }
    COLORREF GetSelBkColor() const { return m_selBkClr; }
    COLORREF GetSelTextColor() const { return m_selTextClr; }
    COLORREF GetFrameColor() const { return m_frameClr; }
    COLORREF GetDisabledColor() const { return m_disabledClr; }
    int GetItemHeight() const { return m_itemHeight; }
    CStatic& Marker() { return m_marker; }
    CClrStatic* Title() const { return m_title.get(); }

    // Menus read no key of their own here; the setting menus do.
    void SetValue(BOOL bForce) override { (void)bForce; }
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    void ApplyColorScheme(const CPMView& view) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

    // The channel selector (or operand) its creator gives the menu.
    int m_channelParam = 2;

protected:
    using CWnd::Create;
    void Redraw();
    int ItemIndent() const { return m_markerMargin ? kMarkerWidth : 1; }
    int FirstItemTop() const { return m_titleLength > 0 ? kTitleHeight + 1 : 1; }

    int m_curSel = -1;
    int m_savedSel = -1;
    bool m_startOnly = false;
    std::unique_ptr<CClrStatic> m_title;
    COLORREF m_textClr;
    COLORREF m_bkClr;
    COLORREF m_selBkClr;
    COLORREF m_selTextClr;
    COLORREF m_frameClr = 0;
    COLORREF m_disabledClr;
    std::vector<CWnd*> m_items;
    BOOL m_focus = FALSE;
    int m_itemHeight = 18;
    CStatic m_marker;
    CBitmap m_markerBitmap;
    int m_titleLength = 0;
    int m_nextTop = 1;
    BOOL m_markerMargin = TRUE;
    CBrush m_classBrush;
};
