#pragma once
// A scrolling trend of the current channel's reading: readings are gathered into bins of
// N samples, each finished bin adds a row (newest at the top) from its minimum to its
// maximum, over a span from a zoom fraction of the highest reading up to it. A bar above
// shows the reading on the same span; three labels below give the peak, the span's left
// end and the zoom and averaging settings. F3 and F4 switch the arrows between averaging
// and zoom.
#include "platform/gui/Gui.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/controls/graphics/HistogramBuffers.h"
#include "ui/controls/graphics/PeakBar.h"
#include "ui/shell/PMControl.h"

#include <memory>
#include <mutex>

template <class T> class CElementObject;

class CVertHistogram : public CWnd, public PMControl
{
public:
    static constexpr int kRows = 100;
    static constexpr int kZoomSteps = 9;
    static constexpr int kAveragingSteps = 8;
    static constexpr float kZoomFractions[kZoomSteps] = {0.0f,   0.7f,   0.9f,    0.97f,  0.99f,
                                                         0.997f, 0.999f, 0.9997f, 0.9999f};
    static constexpr int kSamplesPerBin[kAveragingSteps] = {1, 3, 10, 30, 100, 300, 1000, 3000};
    static constexpr UINT kBarId = 1001;
    static constexpr UINT kPeakLabelId = 1001;
    static constexpr UINT kMinLabelId = 1002;
    static constexpr UINT kSettingsLabelId = 1003;

    CVertHistogram();
    ~CVertHistogram() override;

    void SetFgColor(COLORREF c);     // the [0, minimum] segments
    void SetBkColor(COLORREF c);     // plot, labels and bar background
    void SetPeakColor(COLORREF c);   // the [minimum, maximum] segments, the bar's peak band
    void SetBorderColor(COLORREF c); // the right border, the bar's frame
    void SetTextColor(COLORREF c);   // labels, the bar

    // Clears the bins and the peak.
    void Reset();
    void ZoomIn();
    void ZoomOut();
    void MoreAveraging();
    void LessAveraging();

    // Adds the current channel's reading to the bin; a full bin becomes a row.
    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    CWnd* TakeFocus() override { return SetFocus(); }
    void ApplyColorScheme(const CPMView& view) override;

    // "1.234E+2": three decimals, the exponent without leading zeros.
    static CString FormatScientific(float value);

    float GetPeak() const { return guarded::Get(m_lock, m_peak); }
    float GetPlotMinimum() const { return guarded::Get(m_lock, m_plotMinimum); }
    int GetZoomIndex() const { return guarded::Get(m_lock, m_zoomIndex); }
    int GetAveragingIndex() const { return guarded::Get(m_lock, m_averagingIndex); }
    int GetSamplesPerBin() const;
    // Rows shown: 100 when the window is tall enough for them and the labels.
    int GetRowCount() const { return m_rows; }
    // Minimum and maximum of row r (0 the newest); false for a row outside the rings.
    bool GetRow(int r, float& min, float& max) const;
    CPeakBar& GetBar() { return m_bar; }
    CClrStatic& GetPeakLabel() { return m_peakLabel; }
    CClrStatic& GetMinLabel() { return m_minLabel; }
    CClrStatic& GetSettingsLabel() { return m_settingsLabel; }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;

private:
    void UpdatePeak();
    void UpdateLabels();
    void SetAveraging(int index);
    void ToParent(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Pixel of a value on the plot (under the lock).
    int PlotX(float v) const;
    int RingIndexOfRow(int r) const;

    const int m_barHeight = 10;
    const int m_labelHeight = 14;
    const int m_labelWidth = 90;
    int m_plotWidth = 0;
    int m_rows = kRows;
    CCircBuff<float> m_binMax;
    CCircBuff<float> m_binMin;
    std::unique_ptr<CFiloStack<float>> m_accumulator;
    float m_zoomFraction = 0.0f;
    float m_peak = 0.0f;
    float m_pixelsPerUnit = 0.0f;
    float m_plotMinimum = 0.0f;
    float m_pixelOffset = 0.0f;
    CPeakBar m_bar;
    COLORREF m_borderClr;
    COLORREF m_fgClr;
    COLORREF m_peakClr;
    COLORREF m_bkClr;
    COLORREF m_textClr;
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_oldBitmap = nullptr;
    CSize m_memSize;
    BOOL m_averagingKeys = FALSE;
    BOOL m_zoomKeys = FALSE;
    BOOL m_backgroundPending = TRUE;
    int m_zoomIndex = 0;
    int m_averagingIndex = 1;
    CFont m_font;
    CClrStatic m_peakLabel;
    CClrStatic m_minLabel;
    CClrStatic m_settingsLabel;
    CElementObject<float>* m_lmv = nullptr;
    // Rings, accumulator, peak, scale and settings: the refresh runs on the display-update
    // thread, keys and painting on the user-interface thread.
    mutable std::mutex m_lock;
};
