#pragma once
// The bar graph of a channel's reading against its range: the value bar (or a needle), a
// tick scale with value labels, held minimum and maximum read-outs and a zoom bar that
// shows plus or minus 1 % of the span around the reading or a held mark. The data store's
// fill level reuses it.
#include "datamap/DataTypes.h"
#include "platform/gui/Gui.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/shell/PMControl.h"

#include <memory>
#include <mutex>
#include <vector>

class CPeakBar;
class CTickMarks;
template <class T> class CElementObject;

class CAmpliBar : public CWnd, public PMControl
{
public:
    // TRUE: a linear needle and no zoom bar; FALSE: a value bar and a zoom bar.
    explicit CAmpliBar(BOOL bLinearNeedle);
    ~CAmpliBar() override;

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void SetBkColor(COLORREF c);
    void SetTextColor(COLORREF c);
    void SetPeakColor(COLORREF c);
    void SetMinColor(COLORREF c);
    void SetFrameColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkClr; }
    COLORREF GetTextColor() const { return m_textClr; }

    // The value bar's scale; then the scale labels are laid out again.
    void SetMin(float v);
    void SetMax(float v);
    void SetBarValue(float v);
    // The value bar's window text.
    void SetText(CString text);
    // Creates, fills and places count labels under the tick scale; FALSE gives the value
    // bar the whole window. Windows are made and moved on the user-interface thread: from
    // another thread the layout is posted there.
    void SetScaleLabels(BOOL bShow, int count);
    void ShowMin(BOOL b);
    void ShowMax(BOOL b);
    void ShowZoomBar(BOOL b);
    // 0/1 zoom bar off/on, 2/3 min read-out off/on, 4/5 max read-out off/on.
    void ToggleOption(int nParam);
    // Restarts the held values and the marks.
    void ResetMinMax();

    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override;
    void ApplyColorScheme(const CPMView& view) override;

    // "1.00 mW": two decimals with the prefix of the full scale; 0 is "0.0".
    static CString FormatScaleValue(float value, float fullScale, int unit);
    // "12.34 µW": two decimals with the value's own prefix.
    static CString FormatReading(float value, int unit);

    CPeakBar* GetValueBar() const { return m_valueBar.get(); }
    CPeakBar* GetZoomBar() const { return m_zoomBar.get(); }
    CTickMarks* GetTickMarks() const { return m_tickMarks.get(); }
    CClrStatic* GetScaleLabel(int i) const;
    int GetScaleLabelCount() const { return static_cast<int>(m_scaleLabels.size()); }
    CClrStatic& GetMinLabel() { return m_minLabel; }
    CClrStatic& GetMaxLabel() { return m_maxLabel; }
    int GetZoomMode() const { return guarded::Get(m_lock, m_zoomMode); }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Child IDs inside a bar graph; scale label i is kScaleLabelId + i.
    static constexpr UINT kScaleLabelId = 2001;
    static constexpr UINT kValueBarId = 2002;
    static constexpr UINT kTickMarksId = 2003;
    static constexpr UINT kMaxLabelId = 2004;
    static constexpr UINT kMinLabelId = 2005;
    static constexpr UINT kZoomBarId = 2006;

protected:
    using CWnd::Create;
    void UpdateZoomBar(BOOL bRecentre);
    void UpdateScaleLabels(int count);
    void LayoutChildren(int count);
    void Redraw();
    // Both bars, the zoom bar only where there is one.
    template <class F> void ForBars(F&& f);

    std::unique_ptr<CPeakBar> m_valueBar;
    std::unique_ptr<CPeakBar> m_zoomBar;
    COLORREF m_bkClr;
    COLORREF m_textClr;
    const BOOL m_showLabels = TRUE;
    int m_labelCount = 3;
    const BOOL m_showTicks = TRUE;
    const int m_tickDivisions = 20;
    std::unique_ptr<CTickMarks> m_tickMarks;
    CClrStatic m_minLabel;
    CClrStatic m_maxLabel;
    std::vector<std::unique_ptr<CClrStatic>> m_scaleLabels;

    // Held values, read-out switches and the zoom mode: the refresh and the key commands
    // run on different threads.
    mutable std::mutex m_lock;
    float m_maxHeld;
    float m_minHeld;
    BOOL m_showMin = FALSE;
    BOOL m_showMax = FALSE;
    int m_zoomMode = 0; // 0 the reading, 1 the peak-high mark, 2 the peak-low mark
    float m_lastFullScale = 0.0f;
    CElementObject<unsigned short>* m_range = nullptr;
    CElementObject<enumUnitType>* m_units = nullptr;
    int m_lastUnit = 10; // percent
};

// The data store's fill level, 0 to 100 %, over the whole window.
class CBufferLevel : public CAmpliBar
{
public:
    CBufferLevel() : CAmpliBar(FALSE) {}

    int OnCreate(LPCREATESTRUCT cs) override;
    // BUFFERLEVEL of the control's channel.
    void SetValue(BOOL bForce) override;
    using CAmpliBar::SetValue;

private:
    float m_lastLevel = -1.0f;
};
