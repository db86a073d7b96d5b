#pragma once
// The needle meter of one channel: an upper arc of 140 degrees with ticks and five scale
// numbers, the reading's needle, an optional second needle that holds the highest reading,
// the reading in a large font and a zoom of seven steps around the needle.
//
// The refresh (display-update thread) changes the scale, the needles and the texts and
// marks the cached background stale; the paint (user-interface thread) rebuilds and uses
// it. Both hold the meter's lock, so a paint never meets a half-changed scale.
#include "platform/gui/Gui.h"
#include "ui/shell/PMControl.h"

#include <mutex>

class CPMView;
class CXMLControl;

class CAnalogMeter : public CWnd, public PMControl
{
public:
    static constexpr int kZoomSteps = 7;

    CAnalogMeter();
    ~CAnalogMeter() override;

    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    // The dial takes its colours from the scheme when it is drawn: a new scheme redraws it.
    void ApplyColorScheme(const CPMView& view) override
    {
        (void)view;
        ResetBackground();
    }

    // ZOOM key command: in (TRUE) or out; applied at the next refresh.
    void Zoom(BOOL bIn);
    // TOGGLEKEY: 1 shows the second needle, anything else hides it; then captures.
    void ShowRefNeedle(int nParam);
    // RESET: the second needle restarts from the current reading.
    void CaptureRefNeedle();

    void SetBkColor(COLORREF c);
    void SetFgColor(COLORREF c);
    void SetText(CString text);
    void SetNeedleValue(float v);
    void SetScaleMax(float v);
    void ResetBackground();
    // The scale of a full scale in a unit, or the zoomed scale around the needle.
    void SetScale(float fullScale, int unit);

    // Decimals that leave n significant digits for x.
    static int DecimalsFor(int n, float x);
    // The reading with precision digits, its prefix letter and unit; minus signs when it
    // does not fit.
    static CString FormatReading(int precision, float value, int prefix, int unit);

    // The outer and inner points of v on the arc (radii rx, ry and irx, iry).
    void PointOnArc(float v, float rx, float ry, float irx, float iry, CPoint& outer,
                    CPoint& inner) const;

    // What the meter shows, for tests and the screen read-back.
    CString GetText() const { return Locked(m_text); }
    CString GetZoomText() const { return Locked(m_zoomText); }
    int GetZoomIndex() const { return Locked(m_zoom); }
    float GetNeedleValue() const { return Locked(m_needle); }
    float GetHeldValue() const { return Locked(m_held); }
    BOOL IsRefNeedleShown() const { return Locked(m_refShown); }
    float GetScaleMin() const { return Locked(m_scaleMin); }
    float GetScaleMax() const { return Locked(m_scaleMax); }
    float GetMajorStep() const { return Locked(m_majorStep); }
    CString GetUnitText() const { return Locked(m_unitText); }
    CString GetLabelFormat() const { return Locked(m_labelFormat); }
    // The arc's centre and radii as the last background drawing placed them.
    CPoint GetArcCentre() const;
    float GetRadiusX() const { return Locked(m_rx); }
    float GetRadiusY() const { return Locked(m_ry); }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    // A copy of a field taken under the lock.
    template <class T> T Locked(const T& field) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return field;
    }
    struct Colours
    {
        COLORREF window, dial, fore, text, needle, second;
    };
    void SetTextLocked(const CString& text);
    void SetNeedleLocked(float v);
    void ResetBackgroundLocked();
    void SetScaleLocked(float fullScale, int unit);
    Colours SchemeColours() const;
    void DrawBackground(CDC& dc, const CRect& client);
    void DrawTicks(CDC& dc, float step, float skip1, float skip2, float width, float length,
                   COLORREF colour);
    void DrawNeedle(CDC& dc, float v, float beyond, int width, COLORREF colour);
    // Moves the number box of an end of the scale out of the needles' sweep: outward within
    // the dial, then down, until it lies below both needles at that end.
    void KeepOutOfNeedle(CRect& box, float end, const CRect& dial) const;

    mutable std::mutex m_lock;

    CRect m_client;
    CBitmap m_background;
    CBitmap m_offscreen;
    bool m_backgroundStale = true;
    float m_needle = 0.0f;
    float m_held;
    BOOL m_refShown = FALSE;
    float m_scaleMax = 20.0f;
    float m_scaleMin = 0.0f;
    CString m_labelFormat;
    CString m_unitText = L" ";
    float m_minorStep = 0.2f, m_mediumStep = 1.0f, m_majorStep = 5.0f;
    float m_minorWidth = 1.0f, m_mediumWidth = 1.0f, m_majorWidth = 2.0f;
    float m_minorLength = 5.0f, m_mediumLength = 15.0f, m_majorLength = 20.0f;
    float m_startAngle;
    Colours m_colours;
    float m_rx = 0.0f, m_ry = 0.0f;
    int m_centreX = 0;
    static constexpr int kLeftMargin = 5, kTopMargin = 5, kInset = 10;
    // How far the held needle reaches beyond the arc; the pixels kept between a needle (pen
    // of 3) and the numbers at the ends of the scale.
    static constexpr float kHeldBeyond = 10.0f;
    static constexpr int kNeedleClearance = 4;
    CString m_text = L"Volts";
    CPoint m_textPos{-1, -1};
    CFont m_readingFont;
    BOOL m_textShown = TRUE;
    float m_lastFullScale = 0.0f, m_lastLmv = 0.0f;
    int m_lastDet = 0, m_lastCal = 0, m_lastMode = 0;
    int m_lastScaling = 0, m_lastZeroUnset = 0;
    int m_scaleExponent = 0;
    int m_lastZoomApplied = -1, m_zoom = 0;
    CString m_zoomText = L"1x";
    CPoint m_zoomPos{-1, -1};
    float m_span = 0.0f;
    int m_lastSaturated = 0;
};

// The view factory's maker of type 77.
PMControl* MakeAnalogMeter(CPMView& view, const CXMLControl& record, const CRect& rect);
