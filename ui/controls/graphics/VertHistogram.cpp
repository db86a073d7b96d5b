/*
 * Plots the LMV readings of channel 3 as a histogram of horizontal rows, newest at the top, with a
 * live bar above and three labels below. SetValue collects readings in an accumulator; when it is
 * full, its maximum and minimum go into two rings and the plot is invalidated. A new peak or a
 * zoom step runs UpdatePeak, which derives the pixel scale that OnPaint applies to the stored
 * bins. m_lock guards this state and is released before the bar, the labels or another locking
 * method is called.
 */
#include "ui/controls/graphics/VertHistogram.h"

#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"
#include "ui/controls/graphics/BarMath.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>

namespace
{
} // namespace

CVertHistogram::CVertHistogram()
    : m_accumulator(std::make_unique<CFiloStack<float>>(kSamplesPerBin[1])),
      m_borderClr(GetSysColor(COLOR_DESKTOP)), m_fgClr(GetSysColor(COLOR_WINDOWTEXT)),
      m_peakClr(GetSysColor(COLOR_WINDOWTEXT)), m_bkClr(GetSysColor(COLOR_DESKTOP)),
      m_textClr(GetSysColor(COLOR_WINDOWTEXT))
{
    // Both rings get the same size and are later filled in pairs, so one index, taken from the
    // head of m_binMax, serves both.
    m_binMax.Init(kRows);
    m_binMin.Init(kRows);
}

CVertHistogram::~CVertHistogram()
{
    if (m_hWnd) DestroyWindow();
    if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
}

int CVertHistogram::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    const int cx = client.Width();
    m_plotWidth = cx - 1;
    // The rows fill what the bar and the labels leave, at most 100.
    m_rows = std::clamp(client.Height() - m_barHeight - m_labelHeight, 0, static_cast<int>(kRows));

    m_bar.Create(CRect(0, 0, cx, m_barHeight), this, kBarId);
    m_bar.SetMin(0.0f);
    m_bar.SetMax(static_cast<float>(cx - 1));

    LOGFONT lf{};
    lf.lfHeight = m_labelHeight;
    wcsncpy(lf.lfFaceName, L"Arial", sizeof(lf.lfFaceName) / sizeof(wchar_t) - 1);
    m_font.CreateFontIndirect(&lf);
    const int top = m_barHeight + m_rows;
    const int bottom = top + m_labelHeight;
    // The peak and minimum labels take what the centred settings label leaves, so that a
    // signed number with a two-digit exponent fits.
    const int side = std::max(m_labelWidth, (cx - m_labelWidth) / 2 - 1);
    struct LabelPlace
    {
        CClrStatic& label;
        const wchar_t* text;
        UINT id;
        int alignment;
        CRect rect;
    } places[] = {
        {m_peakLabel, L"Peak=0.000", kPeakLabelId, 1,
         CRect(cx - side - 1, top, cx - 1, bottom)},
        {m_minLabel, L"0.000", kMinLabelId, 0, CRect(0, top, side, bottom)},
        {m_settingsLabel, L"1x -- 10 Avg", kSettingsLabelId, 2,
         CRect(cx / 2 - m_labelWidth / 2, top, cx / 2 + m_labelWidth / 2, bottom)},
    };
    for (LabelPlace& p : places)
    {
        p.label.SetAutoFit(FALSE);
        p.label.SetFont(&m_font);
        p.label.SetAlignment(p.alignment);
        p.label.Create(p.text, p.rect, this, p.id);
    }
    // The setters run again although the constructor filled the fields, because they also pass the
    // colours on to the bar and the labels.
    SetBkColor(GetSysColor(COLOR_DESKTOP));
    SetBorderColor(GetSysColor(COLOR_DESKTOP));
    SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    SetFgColor(GetSysColor(COLOR_WINDOWTEXT));
    SetPeakColor(GetSysColor(COLOR_WINDOWTEXT));
    return 0;
}

// ---- colours

void CVertHistogram::SetFgColor(COLORREF c)
{
    guarded::Set(m_lock, m_fgClr, c);
}

void CVertHistogram::SetBkColor(COLORREF c)
{
    {
        std::lock_guard lk(m_lock);
        m_bkClr = c;
        // An ordinary paint copies only the rows of the plot; this flag makes the next one fill
        // the whole client area with the new colour first.
        m_backgroundPending = TRUE;
    }
    for (CClrStatic* l : {&m_peakLabel, &m_minLabel, &m_settingsLabel})
        l->SetBkColor(c);
    m_bar.SetBkColor(c);
    if (m_hWnd) Invalidate(FALSE);
}

void CVertHistogram::SetPeakColor(COLORREF c)
{
    guarded::Set(m_lock, m_peakClr, c);
    m_bar.SetPeakColor(c);
}

void CVertHistogram::SetBorderColor(COLORREF c)
{
    guarded::Set(m_lock, m_borderClr, c);
    m_bar.SetFrameColor(c);
}

void CVertHistogram::SetTextColor(COLORREF c)
{
    guarded::Set(m_lock, m_textClr, c);
    for (CClrStatic* l : {&m_peakLabel, &m_minLabel, &m_settingsLabel})
        l->SetTextColor(c);
    m_bar.SetBarColor(c);
    if (m_hWnd) Invalidate(FALSE);
}

void CVertHistogram::ApplyColorScheme(const CPMView& view)
{
    if (guarded::InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (guarded::InScheme(m_foreColor))
    {
        SetTextColor(view.GetColor(m_foreColor));
        SetFgColor(view.GetColor(m_foreColor));
    }
    if (guarded::InScheme(m_borderColor)) SetBorderColor(view.GetColor(m_borderColor));
    if (guarded::InScheme(m_highlightColor)) SetPeakColor(view.GetColor(m_highlightColor));
}

// ---- state

int CVertHistogram::GetSamplesPerBin() const
{
    std::lock_guard lk(m_lock);
    return m_accumulator->GetCapacity();
}

int CVertHistogram::RingIndexOfRow(int r) const
{
    // Newest first: from the head back to 0, then from the end back to head + 1.
    const int head = m_binMax.GetHead();
    // With size 5 and head 2, rows 0 to 4 map to indices 2, 1, 0, 4, 3. In an empty ring the head
    // is -1 and row 0 maps to the last index, which holds a cleared 0. The caller holds m_lock and
    // keeps r between 0 and size - 1.
    const int size = m_binMax.GetSize();
    return r <= head ? head - r : size - 1 - (r - head - 1);
}

bool CVertHistogram::GetRow(int r, float& min, float& max) const
{
    std::lock_guard lk(m_lock);
    if (r < 0 || r >= m_binMax.GetSize()) return false;
    const int i = RingIndexOfRow(r);
    min = m_binMin.GetAt(i);
    max = m_binMax.GetAt(i);
    return true;
}

void CVertHistogram::Reset()
{
    {
        std::lock_guard lk(m_lock);
        m_binMax.Init(kRows);
        m_binMin.Init(kRows);
        m_accumulator->Reset();
        m_peak = 0.0f;
        m_backgroundPending = TRUE;
    }
    if (m_hWnd) Invalidate(FALSE);
}

void CVertHistogram::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    if (!m_lmv || bForce)
    {
        m_lmv = dm->LookupAs<float>(dm->GetChannel(3), L"LMV");
        if (!m_lmv)
            throw CQuorException(L"CVertHistogram", L"SetValue", L"Failed to find LMV in data map");
    }
    const float v = m_lmv->GetValue();
    // No reading, a stopped measurement, or a value no scale can hold.
    if (v == FLT_MAX || v == -FLT_MAX || !std::isfinite(v) || dm->GetRun() == 0) return;

    bool newPeak = false;
    bool binDone = false;
    {
        std::lock_guard lk(m_lock);
        m_accumulator->Push(v);
        // The peak starts at 0 after a reset, so negative readings never set it and the scale
        // waits for the first positive one.
        if (v > m_peak)
        {
            m_peak = v;
            newPeak = true;
        }
        if (m_accumulator->IsFull())
        {
            // With a capacity of 10, the tenth reading ends the bin. Both rings advance under the
            // same lock, or a paint in between would pair the maximum of one bin with the minimum
            // of another. The accumulator is emptied at once, as a full one drops further values.
            m_binMax.Add(m_accumulator->GetMax());
            m_binMin.Add(m_accumulator->GetMin());
            m_accumulator->Reset();
            binDone = true;
        }
    }
    // The scale is raised before the bar receives the value, so the bar does not have to cut a new
    // peak off at its old maximum.
    if (newPeak) UpdatePeak();
    m_bar.SetBarValue(v);
    if (binDone && m_hWnd) Invalidate(FALSE);
}

void CVertHistogram::UpdatePeak()
{
    float low, high;
    {
        std::lock_guard lk(m_lock);
        m_zoomFraction = kZoomFractions[m_zoomIndex];
        // Were the zoom fraction 0.5, a peak of 8 would give a minimum of 4 and a span of 4. A
        // plot 200 pixels wide then has 50 pixels per unit and an offset of 200, which puts a
        // reading of 6 at x = 100.
        m_plotMinimum = m_zoomFraction * m_peak;
        const float span = m_peak - m_plotMinimum;
        // No peak yet (or a span too small to divide by): every row stays empty.
        if (bar_math::UsableSpan(m_plotMinimum, m_peak) && span > 0.0f &&
            std::isfinite(static_cast<float>(m_plotWidth) / span))
        {
            m_pixelsPerUnit = static_cast<float>(m_plotWidth) / span;
            m_pixelOffset = m_pixelsPerUnit * m_plotMinimum;
        }
        else
        {
            // With both factors at 0, PlotX returns 0 for every finite reading, and a line from 0
            // to 0 draws nothing.
            m_pixelsPerUnit = 0.0f;
            m_pixelOffset = 0.0f;
        }
        low = m_plotMinimum;
        high = m_peak;
    }
    m_bar.SetMin(low);
    m_bar.SetMax(high);
    UpdateLabels();
}

CString CVertHistogram::FormatScientific(float value)
{
    CString s = CString::Formatted(L"%.3e", static_cast<double>(value));
    const int e = s.Find(L'e');
    if (e < 0) return s; // inf or nan
    // 1234 prints as "1.234e+03": the sign is kept, the exponent's leading zeros are trimmed and
    // the result is "1.234E+3". For 0 the trimming empties the exponent, hence the "0" put back to
    // give "0.000E+0".
    int digits = e + 1;
    if (digits < s.GetLength() && (s[digits] == L'+' || s[digits] == L'-')) ++digits;
    CString exponent = s.Mid(digits);
    exponent.TrimLeft(L'0');
    if (exponent.IsEmpty()) exponent = L"0";
    return s.Left(e) + L"E" + s.Mid(e + 1, digits - e - 1) + exponent;
}

void CVertHistogram::UpdateLabels()
{
    float peak, low;
    int zoom, samples;
    {
        std::lock_guard lk(m_lock);
        peak = m_peak;
        low = m_plotMinimum;
        zoom = m_zoomIndex;
        samples = m_accumulator->GetCapacity();
    }
    m_peakLabel.SetText(L"Peak=" + FormatScientific(peak));
    m_minLabel.SetText(L"Min.=" + FormatScientific(low));
    m_settingsLabel.SetText(CString::Formatted(L"%dx -- %d Avg", zoom + 1, samples));
}

// ---- keys

void CVertHistogram::ZoomIn()
{
    {
        std::lock_guard lk(m_lock);
        // Stops at the last step. The rings hold readings, not pixels, so zooming loses no history
        // and the old bins take the new scale at the next paint.
        m_zoomIndex = std::min(m_zoomIndex + 1, kZoomSteps - 1);
    }
    UpdatePeak();
}

void CVertHistogram::ZoomOut()
{
    {
        std::lock_guard lk(m_lock);
        m_zoomIndex = std::max(m_zoomIndex - 1, 0);
    }
    UpdatePeak();
}

void CVertHistogram::SetAveraging(int index)
{
    index = std::clamp(index, 0, kAveragingSteps - 1);
    {
        std::lock_guard lk(m_lock);
        // Asking for the step already set, as at either end of the range, must not reach Reset,
        // which would wipe the history.
        if (index == m_averagingIndex) return;
        m_averagingIndex = index;
        m_accumulator = std::make_unique<CFiloStack<float>>(kSamplesPerBin[index]);
    }
    Reset();
}

void CVertHistogram::MoreAveraging()
{
    SetAveraging(GetAveragingIndex() + 1);
}

void CVertHistogram::LessAveraging()
{
    SetAveraging(GetAveragingIndex() - 1);
}

void CVertHistogram::ToParent(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Packs the key data back into one lParam, repeat count in the low word and flags in the high
    // word: a count of 1 with flags 0x48 becomes 0x00480001.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_KEYDOWN, nChar,
                            static_cast<LPARAM>((nRepCnt & 0xFFFF) | ((nFlags & 0xFFFF) << 16)));
}

void CVertHistogram::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar)
    {
    case VK_F3:
        m_averagingKeys = !m_averagingKeys;
        ToParent(nChar, nRepCnt, nFlags);
        break;
    case VK_F4:
        m_zoomKeys = !m_zoomKeys;
        ToParent(nChar, nRepCnt, nFlags);
        break;
    case VK_UP:
    case VK_DOWN:
        // The arrows act here only while their mode is switched on and otherwise go to the parent.
        // The two modes are independent, so both can be on together.
        if (!m_zoomKeys)
            ToParent(nChar, nRepCnt, nFlags);
        else if (nChar == VK_UP)
            ZoomIn();
        else
            ZoomOut();
        break;
    case VK_RIGHT:
    case VK_LEFT:
        if (!m_averagingKeys)
            ToParent(nChar, nRepCnt, nFlags);
        else if (nChar == VK_RIGHT)
            MoreAveraging();
        else
            LessAveraging();
        break;
    default:
        ToParent(nChar, nRepCnt, nFlags);
        break;
    }
    // Zooming has already refreshed the labels through UpdatePeak, but a change of averaging has
    // not: Reset leaves them alone, so the new sample count appears through this call.
    UpdateLabels();
}

void CVertHistogram::OnSetFocus(CWnd*)
{
    // Gaining the focus discards the bins, the partly filled accumulator and the peak.
    Reset();
}

// ---- paint

int CVertHistogram::PlotX(float v) const
{
    // Needs m_lock held, since scale and offset belong together. A reading below the plot minimum
    // gives a negative x, off the left edge; ToPixel bounds extreme results.
    return bar_math::ToPixel(static_cast<double>(m_pixelsPerUnit) * v - m_pixelOffset);
}

BOOL CVertHistogram::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVertHistogram::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int plotHeight = std::max(client.Height() - m_barHeight, 1);
    if (width <= 0) return;
    if (!m_memDC.GetSafeHdc() || width > m_memSize.cx || plotHeight > m_memSize.cy)
    {
        if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
        m_memDC.DeleteDC();
        m_memBitmap.DeleteObject();
        m_memDC.CreateCompatibleDC(&dc);
        m_memBitmap.CreateCompatibleBitmap(&dc, width, plotHeight);
        m_oldBitmap = m_memDC.SelectObject(&m_memBitmap);
        m_memSize = CSize(width, plotHeight);
    }

    std::lock_guard lk(m_lock);
    CPen fg(PS_SOLID, 1, m_fgClr), peak(PS_SOLID, 1, m_peakClr), border(PS_SOLID, 1, m_borderClr);
    if (m_backgroundPending)
    {
        // Covers the area outside the rows too, which the copy at the end does not reach.
        dc.FillSolidRect(&client, m_bkClr);
        m_backgroundPending = FALSE;
    }
    m_memDC.FillSolidRect(CRect(0, 0, width, plotHeight), m_bkClr);
    CPen* old = m_memDC.SelectObject(&fg);
    for (int y = 0; y < m_rows && y < m_binMax.GetSize(); ++y)
    {
        const int i = RingIndexOfRow(y);
        m_memDC.SelectObject(&fg);
        m_memDC.MoveTo(0, y);
        // The second line goes on from where this one ends, so a row shows the bin's minimum in
        // the foreground colour and the stretch up to its maximum in the peak colour.
        m_memDC.LineTo(PlotX(m_binMin.GetAt(i)), y);
        m_memDC.SelectObject(&peak);
        m_memDC.LineTo(PlotX(m_binMax.GetAt(i)), y);
    }
    m_memDC.SelectObject(&border);
    m_memDC.MoveTo(width - 1, 0);
    m_memDC.LineTo(width - 1, m_rows);
    // The pens are locals, so none of them may still be selected when they are destroyed on
    // return.
    m_memDC.SelectObject(old);
    dc.BitBlt(0, m_barHeight, width, m_rows, &m_memDC, 0, 0, SRCCOPY);
}
