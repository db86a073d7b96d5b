/*
 * Shows a channel's reading as a bar or needle over a labelled scale, with held minimum and
 * maximum and an optional magnified bar. SetValue is the refresh: it takes range and unit from the
 * data map, rescales when they change, lets the value bar read the channel, then updates the held
 * marks and the zoom window from that bar. The value bar owns the scale limits, and labels and
 * zoom window are derived from them. Refresh state shared between threads is kept under m_lock,
 * while making and placing label windows is left to the user-interface thread. CBufferLevel reuses
 * the bar alone for a fixed 0 to 100 level.
 */
#include "ui/controls/graphics/AmpliBar.h"

#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"
#include "ui/controls/graphics/Decorate.h"
#include "ui/controls/graphics/Guarded.h"
#include "ui/controls/graphics/PeakBar.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <cfloat>
#include <cmath>

namespace
{
// Posted to the bar graph itself: the scale-label layout asked for on another thread.
constexpr UINT WM_AMPLIBAR_LAYOUT = WM_APP + 60;

// NaN never equals itself, so a plain comparison would report a changed full scale on every
// refresh when the full scale is NaN.
bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Prints value as given; the callers do the prefix scaling first and pass the matching prefix
// index.
CString PrefixedText(float value, int prefix, int unit)
{
    CString number = CString::Formatted(L"%.2f", static_cast<double>(value));
    return CString::Formatted(L"%s %s", number,
                              CString(CDataManager::GetPrefixLetter(prefix)) +
                                  CDataManager::GetUnitShortName(unit));
}
} // namespace

// With a linear needle m_zoomBar stays null, and the other methods test that pointer to leave out
// the zoom work. The held marks start at the opposite float limits, so the first finite peak
// inside them replaces them.
CAmpliBar::CAmpliBar(BOOL bLinearNeedle)
    : m_bkClr(GetSysColor(COLOR_DESKTOP)), m_textClr(GetSysColor(COLOR_WINDOWTEXT)),
      m_tickMarks(std::make_unique<CTickMarks>(20)), m_maxHeld(-FLT_MAX), m_minHeld(FLT_MAX)
{
    if (bLinearNeedle)
        m_valueBar = std::make_unique<CLinearNeedle>();
    else
    {
        m_valueBar = std::make_unique<CPeakBar>();
        m_zoomBar = std::make_unique<CPeakBar>();
    }
    ForBars(
        [&](CPeakBar& b)
        {
            b.SetBkColor(m_bkClr);
            b.SetBarColor(m_textClr);
        });
    m_tickMarks->SetBkColor(m_bkClr);
    m_tickMarks->SetLineColor(m_textClr);
}

CAmpliBar::~CAmpliBar()
{
    // The window must go while this class is still whole: in the base destructor a virtual call
    // would no longer reach OnDestroy here.
    if (m_hWnd) DestroyWindow();
}

// Applies f to the value bar and, where there is one, the zoom bar, so that both stay alike in
// colours, values and peak settings.
template <class F> void CAmpliBar::ForBars(F&& f)
{
    f(*m_valueBar);
    if (m_zoomBar) f(*m_zoomBar);
}

BOOL CAmpliBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CAmpliBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    // The children start with the full client area or a provisional strip; LayoutChildren gives
    // them their places once scale labels are shown.
    if (m_zoomBar)
    {
        m_zoomBar->Create(client, this, kZoomBarId);
        m_zoomBar->ShowWindow(SW_HIDE);
    }
    m_valueBar->Create(client, this, kValueBarId);
    m_tickMarks->Create(client, this, kTickMarksId);
    CRect quarter(0, 0, client.Width(), static_cast<int>(0.25f * client.Height()));
    m_maxLabel.Create(L"Max = ", quarter, this, kMaxLabelId);
    m_minLabel.Create(L"Min = ", quarter, this, kMinLabelId);
    m_maxLabel.ShowWindow(SW_HIDE);
    m_minLabel.ShowWindow(SW_HIDE);
    return 0;
}

void CAmpliBar::OnDestroy()
{
    for (auto& l : m_scaleLabels)
        l->DestroyWindow();
    m_scaleLabels.clear();
    if (m_tickMarks->m_hWnd) m_tickMarks->DestroyWindow();
    CWnd::OnDestroy();
}

void CAmpliBar::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_bkClr);
}

BOOL CAmpliBar::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing first would only add flicker.
    return TRUE;
}

LRESULT CAmpliBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The second half of a SetScaleLabels call made on another thread. It now runs on the window's
    // own thread, so the thread check passes and the layout is done.
    if (msg == WM_AMPLIBAR_LAYOUT)
    {
        SetScaleLabels(static_cast<BOOL>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CAmpliBar::Redraw()
{
    // Colours may be set before the window exists; they are stored and used by the first paint.
    if (m_hWnd) Invalidate(FALSE);
}

// ---- colours

void CAmpliBar::SetBkColor(COLORREF c)
{
    m_bkClr = c;
    for (auto& l : m_scaleLabels)
        l->SetBkColor(c);
    // The read-outs follow a scheme change too, not only the next range change.
    m_minLabel.SetBkColor(c);
    m_maxLabel.SetBkColor(c);
    ForBars([&](CPeakBar& b) { b.SetBkColor(c); });
    m_tickMarks->SetBkColor(c);
    Redraw();
}

void CAmpliBar::SetTextColor(COLORREF c)
{
    m_textClr = c;
    for (auto& l : m_scaleLabels)
        l->SetTextColor(c);
    m_minLabel.SetTextColor(c);
    m_maxLabel.SetTextColor(c);
    ForBars([&](CPeakBar& b) { b.SetBarColor(c); });
    m_tickMarks->SetLineColor(c);
    Redraw();
}

void CAmpliBar::SetPeakColor(COLORREF c)
{
    ForBars([&](CPeakBar& b) { b.SetPeakColor(c); });
}

void CAmpliBar::SetMinColor(COLORREF c)
{
    ForBars([&](CPeakBar& b) { b.SetMinColor(c); });
}

void CAmpliBar::SetFrameColor(COLORREF c)
{
    ForBars([&](CPeakBar& b) { b.SetFrameColor(c); });
}

void CAmpliBar::ApplyColorScheme(const CPMView& view)
{
    // A colour index that InScheme rejects leaves the present colour as it is. The foreground
    // colour serves text, bars, ticks and frames.
    if (guarded::InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (guarded::InScheme(m_foreColor))
    {
        SetTextColor(view.GetColor(m_foreColor));
        SetFrameColor(view.GetColor(m_foreColor));
    }
    if (guarded::InScheme(m_highlightColor)) SetPeakColor(view.GetColor(m_highlightColor));
    if (guarded::InScheme(m_disabledColor)) SetMinColor(view.GetColor(m_disabledColor));
}

// ---- scale and value

void CAmpliBar::SetMin(float v)
{
    // The scale labels are computed from the value bar's limits, so a new limit must be followed
    // by a new label pass. SetMax does the same.
    m_valueBar->SetMin(v);
    SetScaleLabels(m_showLabels, m_labelCount);
}

void CAmpliBar::SetMax(float v)
{
    m_valueBar->SetMax(v);
    SetScaleLabels(m_showLabels, m_labelCount);
}

void CAmpliBar::SetBarValue(float v)
{
    ForBars([&](CPeakBar& b) { b.SetBarValue(v); });
}

void CAmpliBar::SetText(CString text)
{
    if (m_valueBar->m_hWnd) m_valueBar->SetWindowText(text.GetString());
}

CClrStatic* CAmpliBar::GetScaleLabel(int i) const
{
    return i >= 0 && i < GetScaleLabelCount() ? m_scaleLabels[static_cast<size_t>(i)].get()
                                              : nullptr;
}

void CAmpliBar::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = dm->GetChannel(m_channel);
    if (m_zoomBar) m_zoomBar->m_channel = m_channel;

    bool changed = false;
    // The two data map objects are kept between refreshes and looked up again only when forced.
    // Both are found before either is stored, so a failed lookup throws without leaving a mixed
    // pair.
    if (!m_range || !m_units || bForce)
    {
        auto* range = dm->LookupAs<unsigned short>(ch, L"RANGE");
        if (!range)
            throw CQuorException(L"CAmpliBar", L"SetValue", L"Failed to find RANGE in data map");
        auto* units = dm->LookupAs<enumUnitType>(ch, L"UNITS");
        if (!units)
            throw CQuorException(L"CAmpliBar", L"SetValue", L"Failed to find UNITS in data map");
        m_range = range;
        m_units = units;
        changed = true;
    }
    const int unit = m_units->GetValue();
    const float fullScale = dm->GetRangeFullScale(ch, m_range->GetValue());
    {
        std::lock_guard lk(m_lock);
        if (!SameValue(fullScale, m_lastFullScale) || unit != m_lastUnit) changed = true;
        if (changed)
        {
            // Stored before SetMax and SetMin run, because the label update they start reads
            // m_lastUnit. The lock is released first, since that update takes it as well.
            m_lastFullScale = fullScale;
            m_lastUnit = unit;
        }
    }
    if (changed)
    {
        SetMax(fullScale);
        SetMin(0.0f);
    }

    // The value bar must take its reading before its peaks are fetched below.
    m_valueBar->m_channel = m_channel;
    m_valueBar->SetValue(bForce);

    // Held marks; a mark that is not a finite number is not shown as a reading.
    const float low = m_valueBar->GetPeakLow();
    const float high = m_valueBar->GetPeakHigh();
    CString minText, maxText;
    {
        std::lock_guard lk(m_lock);
        // Text is built only when a mark is beaten: with 4.2 held as maximum, a peak of 4.1
        // changes nothing and 4.5 becomes the new mark. While a mark is not shown, its held value
        // does not move either.
        if (m_showMin && std::isfinite(low) && low < m_minHeld)
        {
            m_minHeld = low;
            minText = L"Min=" + FormatReading(low, unit);
        }
        if (m_showMax && std::isfinite(high) && high > m_maxHeld)
        {
            m_maxHeld = high;
            maxText = L"Max=" + FormatReading(high, unit);
        }
    }
    // The labels are set after the lock is released; an empty text means that no new mark was
    // reached.
    if (!minText.IsEmpty()) m_minLabel.SetText(minText);
    if (!maxText.IsEmpty()) m_maxLabel.SetText(maxText);

    // The zoom window is moved before the zoom bar takes its own reading.
    UpdateZoomBar(FALSE);
    if (m_zoomBar) m_zoomBar->SetValue(bForce);
}

void CAmpliBar::SetValue(CDataObject* pValue)
{
    ForBars([&](CPeakBar& b) { b.SetValue(pValue); });
}

// ---- hold marks and zoom

void CAmpliBar::UpdateZoomBar(BOOL bRecentre)
{
    if (!m_zoomBar) return;
    std::lock_guard lk(m_lock);
    const float v = m_valueBar->GetBarValue();
    const float h = m_valueBar->GetPeakHigh();
    const float l = m_valueBar->GetPeakLow();
    // Half the window is 1 % of the scale. On a scale of 0 to 10, s is 0.1 and a value of 5 gives
    // a window of 4.9 to 5.1.
    const float s = (m_valueBar->GetMax() - m_valueBar->GetMin()) * 0.01f;
    // Written as a negation so that a NaN span is turned away together with an empty or reversed
    // one.
    if (!(s > 0.0f) || !std::isfinite(s)) return;
    CPeakBar& z = *m_zoomBar;
    // The window centres on c unless c is not a finite number.
    auto centre = [&](float c)
    {
        if (!std::isfinite(c)) return;
        z.SetMin(c - s);
        z.SetMax(c + s);
    };
    if (bRecentre)
    {
        if (std::isfinite(v)) z.SetBarValue(v);
        centre(v);
        return;
    }
    switch (m_zoomMode)
    {
    case 0:
        // Mode 0 follows the value both ways: in a window of 4.9 to 5.1, 5.05 moves nothing and
        // 5.2 recentres it to 5.1 to 5.3. The negated test also recentres when a window limit is
        // NaN.
        if (!(v >= z.GetMin() && v <= z.GetMax())) centre(v);
        break;
    // Mode 1 follows the high peak upwards only, and mode 2 the low peak downwards only.
    case 1:
        if (h > z.GetMax()) centre(h);
        break;
    case 2:
        if (l < z.GetMin()) centre(l);
        break;
    default:
        break;
    }
}

void CAmpliBar::ShowMax(BOOL b)
{
    {
        std::lock_guard lk(m_lock);
        m_showMax = b;
        // The mark switched on last decides what the zoom window follows. Switching the maximum
        // off falls back to the minimum if that is shown, else to the value; ShowMin mirrors this.
        if (m_zoomBar) m_zoomMode = b ? 1 : m_showMin ? 2 : 0;
    }
    ForBars([&](CPeakBar& bar) { bar.ShowPeakHigh(b); });
    if (m_maxLabel.m_hWnd) m_maxLabel.ShowWindow(b ? SW_SHOW : SW_HIDE);
}

void CAmpliBar::ShowMin(BOOL b)
{
    {
        std::lock_guard lk(m_lock);
        m_showMin = b;
        if (m_zoomBar) m_zoomMode = b ? 2 : m_showMax ? 1 : 0;
    }
    ForBars([&](CPeakBar& bar) { bar.ShowPeakLow(b); });
    if (m_minLabel.m_hWnd) m_minLabel.ShowWindow(b ? SW_SHOW : SW_HIDE);
}

void CAmpliBar::ShowZoomBar(BOOL b)
{
    if (!m_zoomBar || !m_zoomBar->m_hWnd) return;
    if (!b)
    {
        m_zoomBar->ShowWindow(SW_HIDE);
        return;
    }
    m_zoomBar->ShowWindow(SW_SHOW);
    // Opens with the value in the middle, even when the hold mode has the window following a peak.
    UpdateZoomBar(TRUE);
}

// Options come in pairs, the even number for off and the odd one for on: 0 and 1 zoom bar, 2 and 3
// minimum, 4 and 5 maximum. Other numbers do nothing.
void CAmpliBar::ToggleOption(int nParam)
{
    switch (nParam)
    {
    case 0:
    case 1:
        ShowZoomBar(nParam == 1); // nothing without a zoom bar
        break;
    case 2:
    case 3:
        ShowMin(nParam == 3);
        break;
    case 4:
    case 5:
        ShowMax(nParam == 5);
        break;
    default:
        break;
    }
}

void CAmpliBar::ResetMinMax()
{
    {
        std::lock_guard lk(m_lock);
        m_minHeld = FLT_MAX;
        m_maxHeld = -FLT_MAX;
    }
    // The bars' peaks feed the held marks at the next SetValue, so they have to be reset along
    // with the marks.
    ForBars([](CPeakBar& b) { b.ResetPeaks(); });
    if (m_zoomBar) UpdateZoomBar(TRUE);
}

// ---- scale labels

CString CAmpliBar::FormatScaleValue(float value, float fullScale, int unit)
{
    if (value == 0.0f) return L"0.0";
    int i = CDataManager::kNoPrefix;
    // The full scale is passed along with the value, unlike in FormatReading, where the reading
    // alone selects the prefix. Zero has already returned without a unit.
    if (CDataManager::IsUnitPrefixable(unit)) i = CDataManager::ScaleToPrefixOf(fullScale, value);
    return PrefixedText(value, i, unit);
}

CString CAmpliBar::FormatReading(float value, int unit)
{
    int i = CDataManager::kNoPrefix;
    if (CDataManager::IsUnitPrefixable(unit)) i = CDataManager::ScaleToPrefix(value);
    return PrefixedText(value, i, unit);
}

void CAmpliBar::SetScaleLabels(BOOL bShow, int count)
{
    // Without a window there is nothing to lay out, so limits set before Create only reach the
    // value bar.
    if (!m_hWnd) return;
    if (!platform::gui::IsUiThread())
    {
        // Making and moving windows waits for the user-interface thread, which may itself
        // wait for the refresh that got here: hand the layout over instead.
        PostMessage(WM_AMPLIBAR_LAYOUT, static_cast<WPARAM>(bShow), static_cast<LPARAM>(count));
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (bShow)
    {
        m_labelCount = count;
        // Labels are kept and reused; only the missing ones are made. The sample text gives them a
        // starting size until their real text is set.
        if (static_cast<int>(m_scaleLabels.size()) < count)
        {
            CSize size;
            {
                CClientDC dc(this);
                size = dc.GetTextExtent(L"000.00 TW");
            }
            while (static_cast<int>(m_scaleLabels.size()) < count)
            {
                auto label = std::make_unique<CClrStatic>();
                const UINT id = kScaleLabelId + static_cast<UINT>(m_scaleLabels.size());
                label->SetAlignment(2);
                label->Create(L"0.0", CRect(CPoint(0, 0), size), this, id);
                m_scaleLabels.push_back(std::move(label));
            }
        }
        // Texts come before the layout, because LayoutChildren places the labels by the widths
        // they have then.
        UpdateScaleLabels(count);
        LayoutChildren(count);
    }
    else
        m_valueBar->MoveWindow(&client);
    m_valueBar->Invalidate(TRUE);
    Redraw();
}

void CAmpliBar::UpdateScaleLabels(int count)
{
    const float min = m_valueBar->GetMin();
    const float max = m_valueBar->GetMax();
    const int unit = guarded::Get(m_lock, m_lastUnit);
    for (int i = 0; i < count && i < GetScaleLabelCount(); ++i)
    {
        CClrStatic& l = *m_scaleLabels[static_cast<size_t>(i)];
        // Spreads the labels evenly with both ends included: five labels on 0 to 10 read 0, 2.5,
        // 5, 7.5 and 10. A single label shows the minimum, which also avoids dividing by zero.
        const float v = count > 1 ? min + (max - min) / static_cast<float>(count - 1) * i : min;
        l.SetAutoFit(TRUE);
        l.SetBkColor(m_bkClr);
        l.SetTextColor(m_textClr);
        l.SetText(FormatScaleValue(v, max, unit));
    }
    for (CClrStatic* l : {&m_minLabel, &m_maxLabel})
    {
        l->SetAutoFit(TRUE);
        l->SetBkColor(m_bkClr);
        l->SetTextColor(m_textClr);
    }
}

void CAmpliBar::LayoutChildren(int count)
{
    // The first and last labels are measured below, so at least one must exist and all count of
    // them must have been made.
    if (count < 1 || GetScaleLabelCount() < count) return;
    CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    const float H = static_cast<float>(client.Height());
    // The rectangle is in screen coordinates, so only its width is used here.
    auto labelRect = [&](int i)
    {
        CRect r;
        m_scaleLabels[static_cast<size_t>(i)]->GetWindowRect(&r);
        return r;
    };
    const int lw0 = labelRect(0).Width();
    const int lwN = labelRect(count - 1).Width();
    // The bar is inset by half the outer labels, which lets them be centred under its ends without
    // leaving the window. With a width of 200 and labels 40 wide, it runs from 20 to 180.
    const int x0 = lw0 / 2;
    const int x1 = W - lwN / 2;
    const int quarter = static_cast<int>(0.25f * H);

    int barBottom;
    // From top to bottom: read-outs, zoom bar, value bar, ticks, labels. At a height of 100 the
    // zoom bar starts at 25, the value bar at 46, the ticks at 76 and the labels at 86.
    if (m_zoomBar)
    {
        m_minLabel.MoveWindow(x0, 0, W / 2 - x0, quarter);
        const int maxLeft = W / 2 + lw0 / 2;
        m_maxLabel.MoveWindow(maxLeft, 0, W - maxLeft, quarter);
        const int zoomHeight = static_cast<int>(0.2f * H);
        m_zoomBar->MoveWindow(x0, quarter, x1 - x0, zoomHeight);
        const int barTop = quarter + zoomHeight + 1;
        const int barHeight = static_cast<int>(0.3f * H);
        m_valueBar->MoveWindow(x0, barTop, x1 - x0, barHeight);
        barBottom = barTop + barHeight;
    }
    else
    {
        const int barHeight = static_cast<int>(0.65f * H);
        m_valueBar->MoveWindow(x0, 0, x1 - x0, barHeight);
        barBottom = barHeight;
    }

    const int tickHeight = static_cast<int>(0.1f * H);
    m_tickMarks->MoveWindow(x0 + 1, barBottom, x1 - x0 - 1, tickHeight);
    // Hidden ticks keep their strip, so the labels do not move when ticks are switched off.
    m_tickMarks->ShowWindow(m_showTicks ? SW_SHOW : SW_HIDE);

    const int labelTop = barBottom + tickHeight;
    // For the span 20 to 180 and five labels the step is 40, with label centres at 20, 60, 100,
    // 140 and 180. One label needs no step.
    const int step = count > 1 ? (x1 - x0) / (count - 1) : 0;
    for (int i = 0; i < count; ++i)
    {
        const int width = labelRect(i).Width();
        m_scaleLabels[static_cast<size_t>(i)]->SetWindowPos(
            nullptr, x0 + i * step - width / 2, labelTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

// ---- the buffer level

int CBufferLevel::OnCreate(LPCREATESTRUCT cs)
{
    if (CAmpliBar::OnCreate(cs) == -1) return -1;
    SetMax(100.0f);
    SetMin(0.0f);
    ShowMax(FALSE);
    // Comes last because SetMax and SetMin run a label pass of their own; this call leaves the
    // value bar filling the window.
    SetScaleLabels(FALSE, 0);
    return 0;
}

void CBufferLevel::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const float level = dm->GetBufferLevel(dm->GetChannel(m_channel));
    // The base refresh is not called, so neither RANGE nor UNITS is needed. An unchanged level is
    // skipped unless forced, and a new one is painted at once by UpdateWindow.
    if (bForce || level != m_lastLevel)
    {
        m_lastLevel = level;
        SetBarValue(level);
        UpdateWindow();
    }
}
