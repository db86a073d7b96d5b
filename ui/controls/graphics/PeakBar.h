#pragma once
// The horizontal bar the graphics are built from: a framed bar from the scale minimum to
// the maximum with optional bands of the highest and lowest value seen; and the two-pixel
// needle that eases toward the value in its place.
//
// The display-update thread sets the value and the scale while the user-interface thread
// paints, so both go through one lock per bar.
#include "platform/gui/Gui.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/shell/PMControl.h"

#include <mutex>

template <class T> class CElementObject;

class CPeakBar : public CWnd, public PMControl
{
public:
    CPeakBar();
    ~CPeakBar() override;

    // A plain child window, WS_CHILD | WS_VISIBLE.
    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Draws the frame around rect and moves rect inside it. Called under the bar's lock.
    virtual void DrawFrame(CDC* dc, RECT& rect);
    // Draws the bar and its bands inside rect. Called under the bar's lock.
    virtual void DrawBar(CDC* dc, RECT& rect);

    void SetBkColor(COLORREF c);
    void SetBarColor(COLORREF c);
    void SetPeakColor(COLORREF c);
    void SetMinColor(COLORREF c);
    void SetFrameColor(COLORREF c); // no redraw
    COLORREF GetBkColor() const;
    COLORREF GetBarColor() const;
    COLORREF GetPeakColor() const;
    COLORREF GetMinColor() const;
    COLORREF GetFrameColor() const;

    // Stored as given, not checked against the other end.
    void SetMin(float v);
    void SetMax(float v);
    float GetMin() const { return guarded::Get(m_lock, m_min); }
    float GetMax() const { return guarded::Get(m_lock, m_max); }

    // FLT_MAX (no reading) and the value shown are ignored; the marks follow whether
    // shown or not.
    void SetBarValue(float v);
    float GetBarValue() const { return guarded::Get(m_lock, m_value); }
    float GetPeakHigh() const { return guarded::Get(m_lock, m_peakHigh); }
    float GetPeakLow() const { return guarded::Get(m_lock, m_peakLow); }
    // TRUE restarts the mark at the value; FALSE redraws.
    void ShowPeakHigh(BOOL b);
    void ShowPeakLow(BOOL b);
    BOOL IsPeakHighShown() const { return guarded::Get(m_lock, m_showPeakHigh); }
    BOOL IsPeakLowShown() const { return guarded::Get(m_lock, m_showPeakLow); }
    // Both marks restart at the value.
    void ResetPeaks();

    // Follows LMV of the control's channel.
    void SetValue(BOOL bForce) override;
    // Takes a float element; anything else throws.
    void SetValue(CDataObject* pValue) override;
    // As a control of its own (the progress bar): back, fore for bar and frame, highlight
    // for the peak band, disabled for the min band.
    void ApplyColorScheme(const CPMView& view) override;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

protected:
    // What the bar draws: its value, or full scale while the head is saturated.
    float Shown() const { return m_saturated ? m_max : m_value; }
    using CWnd::Create;
    void Redraw();
    // Paints through the back buffer: background, then draw(dc, rect) under the lock.
    template <class Draw> void PaintBuffered(Draw&& draw);

    mutable std::mutex m_lock;
    float m_max = 100.0f;
    float m_min = 0.0f;
    float m_value = 0.0f;
    bool m_saturated = false; // the last reading was a saturated head's
    float m_peakHigh = 0.0f;
    float m_peakLow = 0.0f;
    BOOL m_showPeakHigh = FALSE;
    BOOL m_showPeakLow = FALSE;
    COLORREF m_frameClr;
    COLORREF m_bkClr;
    COLORREF m_barClr;
    COLORREF m_peakClr;
    COLORREF m_minClr;

private:
    CElementObject<float>* m_lmv = nullptr;
    float m_lastLmv = 0.0f;
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_oldBitmap = nullptr;
    CSize m_memSize;
};

// The value as a needle that moves one pixel per paint once it is within 10 pixels of
// the value, and jumps there from farther away. Each needle keeps its own position.
class CLinearNeedle : public CPeakBar
{
public:
    void DrawFrame(CDC* dc, RECT& rect) override;
    virtual void DrawNeedle(CDC* dc, RECT& rect);

    // The bar's refresh; while the needle is short of the value it is painted again, so it
    // keeps easing on a steady reading.
    void SetValue(BOOL bForce) override;
    using CPeakBar::SetValue;
    void OnPaint() override;

    int GetNeedlePosition() const { return guarded::Get(m_lock, m_position); }

private:
    int m_position = 0;
    int m_target = 0;
};
