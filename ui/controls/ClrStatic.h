#pragma once
// The text control of every screen: its own background, optional border and one text,
// with a font that grows or shrinks to fill the control. The text is changed on the
// display-update thread and painted on the user-interface thread, so it is locked; the
// colours are set there too and each is read whole by the paint.
#include "platform/gui/Gui.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Relaxed.h"
#include "ui/shell/PMControl.h"

class CClrStatic : public CStatic, public PMControl
{
public:
    CClrStatic();
    ~CClrStatic() override;

    virtual BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id);
    virtual void SetBkColor(COLORREF c);
    virtual COLORREF GetBkColor() const { return m_bkClr; }
    virtual void SetTextColor(COLORREF c);
    virtual COLORREF GetTextColor() const { return m_textClr; }
    virtual void SetBorderColor(COLORREF c) { m_borderClr = c; }
    virtual COLORREF GetBorderColor() const { return m_borderClr; }
    // Takes a copy of the font's description.
    virtual void SetFont(CFont* font);

    // 0 left, 1 right, 2 centre; anything else is left.
    void SetAlignment(int alignment);
    void SetBorder(BOOL border);
    // Pixels kept free beside the text, left and right, inside the border (1 by default).
    void SetTextMargin(int pixels);
    BOOL GetBorder() const { return m_border; }
    int GetPenWidth() const { return m_penWidth; }
    CFont* GetFont() { return &m_font; }
    void SetText(CString text);
    CString GetText() const;
    BOOL GetAutoFit() const { return m_autoFit; }
    void SetAutoFit(BOOL autoFit);
    int GetFontHeight() const { return m_fontHeight; } // the configured size; 0: fitted
    void SetFontHeight(int height) { m_fontHeight = height; }
    // Shows or hides a child of the current view when that view is viewId.
    void ShowViewItem(BOOL bShow, int viewId, UINT itemId);

    void Draw(CDC* dc);
    // The tallest font at which the text fits the control (bounded by the screen's size).
    void FitFont();
    // Text measurements the last font search made.
    int LastFitMeasurements() const { return m_fitMeasurements; }
    int GrowFont();
    int ShrinkFont();

    // A plain label reads no key.
    void SetValue(BOOL bForce) override { (void)bForce; }
    void SetValue(CDataObject* pValue) override;
    void ApplyColorScheme(const CPMView& view) override;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;

protected:
    using CStatic::Create;
    void Redraw();
    // The client area inside the border and the text margins.
    CRect TextRect() const;
    int ChangeFontHeight(int delta);

    // Colours themselves (the interface holds their scheme indices).
    Relaxed<COLORREF> m_textClr;
    Relaxed<COLORREF> m_bkClr;
    Relaxed<COLORREF> m_borderClr;
    int m_penWidth = 1;
    UINT m_hAlign = DT_LEFT;
    UINT m_vAlign = DT_VCENTER;
    BOOL m_border = FALSE;
    int m_textMargin = 1;
    CFont m_font;
    BOOL m_autoFit = TRUE;
    int m_fontHeight = 0;
    CString m_text;
    int m_fitMeasurements = 0;
    mutable CRITICAL_SECTION m_lock;
};
