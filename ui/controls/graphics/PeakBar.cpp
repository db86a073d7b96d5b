/*
 * Paints a framed horizontal bar, or in the derived class a moving needle, that shows a value on a
 * scale, with optional bands for the extremes seen. A refresh reads the channel's element and
 * hands a changed reading to SetBarValue, which updates value and marks under m_lock and then
 * invalidates. The paint reads the same fields under that lock, draws into a back buffer and
 * copies it to the window. The lock is not recursive, so drawing code uses the fields directly and
 * not the locking accessors.
 */
#include "ui/controls/graphics/PeakBar.h"

#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"
#include "ui/controls/graphics/BarMath.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <cfloat>
#include <cstdlib>

namespace
{
// A 1-pixel line through the four corners of r, its right and bottom edges included.
void Outline(CDC* dc, const RECT& r, COLORREF c)
{
    CPen pen(PS_SOLID, 1, c);
    CPen* old = dc->SelectObject(&pen);
    // LineTo leaves out its end pixel; the next line starts on it, and the last one ends on the
    // corner drawn first. The far edges lie on r.right and r.bottom themselves, so callers shrink
    // the rectangle beforehand.
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    dc->SelectObject(old);
}

// The pixel of x along a width measured from 0.
int EndOf(double x, double lo, double hi, int width)
{
    return bar_math::ToPixel(width * bar_math::Fraction(x, lo, hi));
}
} // namespace

CPeakBar::CPeakBar()
    : m_frameClr(GetSysColor(COLOR_WINDOWTEXT)), m_bkClr(GetSysColor(COLOR_DESKTOP)),
      m_barClr(GetSysColor(COLOR_WINDOWTEXT)), m_peakClr(GetSysColor(COLOR_BTNSHADOW)),
      m_minClr(GetSysColor(COLOR_DESKTOP))
{
}

CPeakBar::~CPeakBar()
{
    if (m_hWnd) DestroyWindow();
    // m_memBitmap is declared after m_memDC and so destroyed before it; it has to be out of the
    // context by then.
    if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
}

BOOL CPeakBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CPeakBar::Redraw()
{
    if (m_hWnd) Invalidate(FALSE);
}

#define ZE_PEAKBAR_COLOR(Name, field, redraw)                                                      \
    void CPeakBar::Set##Name(COLORREF c)                                                           \
    {                                                                                              \
        guarded::Set(m_lock, field, c);                                                            \
        if (redraw) Redraw();                                                                      \
    }                                                                                              \
    COLORREF CPeakBar::Get##Name() const                                                           \
    {                                                                                              \
        return guarded::Get(m_lock, field);                                                        \
    }
ZE_PEAKBAR_COLOR(BkColor, m_bkClr, true)
ZE_PEAKBAR_COLOR(BarColor, m_barClr, true)
ZE_PEAKBAR_COLOR(PeakColor, m_peakClr, true)
ZE_PEAKBAR_COLOR(MinColor, m_minClr, true)
ZE_PEAKBAR_COLOR(FrameColor, m_frameClr, false)
#undef ZE_PEAKBAR_COLOR

void CPeakBar::SetMin(float v)
{
    guarded::Set(m_lock, m_min, v);
    Redraw();
}

void CPeakBar::SetMax(float v)
{
    guarded::Set(m_lock, m_max, v);
    Redraw();
}

void CPeakBar::SetBarValue(float v)
{
    {
        std::lock_guard lk(m_lock);
        // No reading changes nothing; a saturated head shows full scale and moves no mark.
        if (v == FLT_MAX) return;
        const bool saturated = v == -FLT_MAX;
        // With 5 shown, a saturated reading sets the flag and keeps 5 in m_value. A following 5
        // equals m_value but still passes, since the flag has to be cleared and the bar redrawn.
        if (saturated ? m_saturated : (v == m_value && !m_saturated)) return;
        m_saturated = saturated;
        if (!saturated)
        {
            m_value = v;
            // Both marks start at 0, so after a first reading of 5 the low mark stays at 0 until a
            // negative reading, ShowPeakLow(TRUE) or ResetPeaks moves it.
            if (v > m_peakHigh) m_peakHigh = v;
            if (v < m_peakLow) m_peakLow = v;
        }
    }
    Redraw();
}

void CPeakBar::ShowPeakHigh(BOOL b)
{
    {
        std::lock_guard lk(m_lock);
        m_showPeakHigh = b;
        if (b) m_peakHigh = m_value;
    }
    if (!b) Redraw();
}

void CPeakBar::ShowPeakLow(BOOL b)
{
    {
        std::lock_guard lk(m_lock);
        m_showPeakLow = b;
        if (b) m_peakLow = m_value;
    }
    if (!b) Redraw();
}

void CPeakBar::ResetPeaks()
{
    {
        std::lock_guard lk(m_lock);
        m_peakHigh = m_value;
        m_peakLow = m_value;
    }
    Redraw();
}

void CPeakBar::SetValue(BOOL bForce)
{
    if (!m_lmv || bForce)
    {
        CDataManager* dm = CDataManager::GetInstance();
        // The pointer is kept between refreshes and looked up again on bForce. A failed lookup
        // leaves it null, so the call after the throw tries again.
        m_lmv = dm->LookupAs<float>(dm->GetChannel(m_channel), L"LMV");
        if (!m_lmv)
            throw CQuorException(L"CPeakBar", L"SetValue", L"Failed to find LMV in data map");
        m_lastLmv = 0.0f;
    }
    const float v = m_lmv->GetValue();
    if (v != m_lastLmv)
    {
        m_lastLmv = v;
        SetBarValue(v);
    }
}

void CPeakBar::SetValue(CDataObject* pValue)
{
    auto* f = dynamic_cast<CElementObject<float>*>(pValue);
    if (!f) throw CQuorException(L"CPeakBar", L"SetValue", L"Value is not a valid type");
    SetBarValue(f->GetValue());
}

void CPeakBar::ApplyColorScheme(const CPMView& view)
{
    if (guarded::InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (guarded::InScheme(m_foreColor))
    {
        SetBarColor(view.GetColor(m_foreColor));
        SetFrameColor(view.GetColor(m_foreColor));
    }
    if (guarded::InScheme(m_highlightColor)) SetPeakColor(view.GetColor(m_highlightColor));
    if (guarded::InScheme(m_disabledColor)) SetMinColor(view.GetColor(m_disabledColor));
}

template <class Draw> void CPeakBar::PaintBuffered(Draw&& draw)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    // Made at the first paint, and again when the bar has grown since (a layout moves it).
    if (!m_memDC.GetSafeHdc() || client.Width() > m_memSize.cx || client.Height() > m_memSize.cy)
    {
        if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
        m_memDC.DeleteDC();
        m_memBitmap.DeleteObject();
        m_memDC.CreateCompatibleDC(&dc);
        m_memBitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        m_oldBitmap = m_memDC.SelectObject(&m_memBitmap);
        m_memSize = client.Size();
    }
    {
        std::lock_guard lk(m_lock);
        m_memDC.FillSolidRect(&client, m_bkClr);
        m_memDC.SetBkMode(TRANSPARENT);
        // draw gets a copy because DrawFrame shrinks the rectangle it is given. It runs with
        // m_lock held, so calling GetMin, SetMin or the like from it would deadlock.
        CRect r = client;
        draw(&m_memDC, r);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
}

void CPeakBar::OnPaint()
{
    PaintBuffered(
        [this](CDC* dc, RECT& r)
        {
            DrawFrame(dc, r);
            DrawBar(dc, r);
        });
}

BOOL CPeakBar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CPeakBar::DrawFrame(CDC* dc, RECT& rect)
{
    // A client of 200 by 20 is outlined through columns 0 and 199 and leaves left at 1 and right
    // at 199. A fill stops before its right edge, so it keeps off the right-hand line.
    rect.right -= 1;
    rect.bottom -= 1;
    Outline(dc, rect, m_frameClr);
    rect.left += 1;
    rect.top += 1;
}

void CPeakBar::DrawBar(CDC* dc, RECT& rect)
{
    if (!bar_math::UsableSpan(m_min, m_max)) return;
    const int w = rect.right - rect.left;
    // On a scale of 0 to 100 with w at 198, a low mark of 20, a value of 50 and a high mark of 80
    // give 39, 99 and 158: the min band ends at 39, the bar runs from 39 to 99 and the peak band
    // from 99 to 158. A saturated head puts the bar's end at 198, which leaves no room for a peak
    // band.
    CRect bar(rect);
    if (m_showPeakLow)
    {
        const int low = EndOf(m_peakLow, m_min, m_max, w);
        if (low > rect.left)
            dc->FillSolidRect(CRect(rect.left, rect.top, low, rect.bottom), m_minClr);
        bar.left = low;
    }
    bar.right = EndOf(Shown(), m_min, m_max, w);
    if (m_showPeakHigh)
    {
        const int high = EndOf(m_peakHigh, m_min, m_max, w);
        if (high > bar.right)
            dc->FillSolidRect(CRect(bar.right, rect.top, high, rect.bottom), m_peakClr);
    }
    if (bar.right > bar.left) dc->FillSolidRect(&bar, m_barClr);
}

// ---- the needle

void CLinearNeedle::DrawFrame(CDC* dc, RECT& rect)
{
    rect.left += 1;
    rect.top += 1;
    rect.right -= 1;
    rect.bottom -= 1;
    Outline(dc, rect, m_barClr);
}

void CLinearNeedle::DrawNeedle(CDC* dc, RECT& rect)
{
    const int w = rect.right - rect.left;
    // An unusable span or a value that is not a number rests the needle at the left end.
    m_target = rect.left + bar_math::ToPixel(w * bar_math::Fraction(Shown(), m_min, m_max));
    // From position 50, a target of 60 takes ten paints of one pixel each, while a target of 61 is
    // reached at once.
    if (std::abs(m_position - m_target) >= 11)
        m_position = m_target;
    else if (m_position != m_target)
        m_position += m_position < m_target ? 1 : -1;
    CPen pen(PS_SOLID, 1, m_peakClr);
    CPen* old = dc->SelectObject(&pen);
    for (int x : {m_position, m_position + 1})
    {
        dc->MoveTo(x, rect.top + 1);
        dc->LineTo(x, rect.bottom - 1);
    }
    dc->SelectObject(old);
}

void CLinearNeedle::OnPaint()
{
    PaintBuffered(
        [this](CDC* dc, RECT& r)
        {
            DrawFrame(dc, r);
            DrawNeedle(dc, r);
        });
}

void CLinearNeedle::SetValue(BOOL bForce)
{
    CPeakBar::SetValue(bForce);
    // m_target is set while painting, so a new value is first brought in by the base refresh; this
    // line keeps the paints coming once the reading no longer changes.
    if (guarded::Get(m_lock, m_position) != guarded::Get(m_lock, m_target)) Redraw();
}
