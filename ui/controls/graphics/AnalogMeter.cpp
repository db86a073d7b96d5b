/*
 * Shows one channel's reading as a needle on an arc, with a text, a scale and a zoom around the
 * needle. SetValue compares the channel's state with what was last shown and, on a change, sets
 * the scale, then the text and the needle, and asks for a repaint. OnPaint redraws the cached dial
 * if it is stale, copies it to an offscreen bitmap and adds the needles and texts there. Methods
 * ending in Locked expect the caller to hold m_lock; the mutex is not recursive, so code that
 * holds it must not call the public setters.
 */
#include "ui/controls/graphics/AnalogMeter.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "ui/controls/graphics/ScaleText.h"
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <numbers>

namespace
{
// Half the zoomed window as a fraction of the full span: 0.1 on each side shows a fifth of the
// scale, hence 5x. Entry 0 is not used for a window, because zoom 0 takes the unzoomed path. The
// labels below must keep the same order.
constexpr float kZoomHalfWidths[CAnalogMeter::kZoomSteps] = {0.0f,  0.1f,  0.05f, 0.033f,
                                                             0.02f, 0.01f, 0.005f};
constexpr const wchar_t* kZoomLabels[CAnalogMeter::kZoomSteps] = {L"1x",  L"5x",  L"10x", L"15x",
                                                                  L"25x", L"50x", L"100x"};
// Left end of the scale for dBm and dB, which have no natural zero. A full scale of 20 gives a
// span of 100 and numbers at -80, -55, -30, -5 and 20.
constexpr float kLogScaleFloor = -80.0f;
// A scale never gets more ticks than this, whatever its steps.
constexpr int kMaxTicks = 1000;
// A bit of the control record's options, tested as a mask: the meter is created but hidden.
constexpr int kOptionHidden = 16;

using Lock = std::lock_guard<std::mutex>;

// An index outside the scheme means that the control keeps the colour it already has.
bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}
} // namespace

// Pi / 9 is 20 degrees left free at each end of the half circle, which leaves 180 - 40 = 140 for
// the scale. The colours are filled by position, so their order must match the fields of Colours.
CAnalogMeter::CAnalogMeter()
    : m_held(FLT_MIN),
      m_startAngle(static_cast<float>(std::numbers::pi / 9.0)), m_colours{RGB(0, 0, 0),
                                                                          RGB(255, 255, 255),
                                                                          RGB(0, 0, 0),
                                                                          RGB(255, 255, 255),
                                                                          RGB(255, 0, 0),
                                                                          RGB(0, 255, 0)}
{
    // The doubled percent sign survives this first formatting: the result is "%.2f", which later
    // serves as the format of the scale numbers.
    m_labelFormat.Format(L"%%.%df", 2);
}

// The window goes while the fonts, bitmaps and mutex its handlers use still exist.
CAnalogMeter::~CAnalogMeter()
{
    DestroyWindow();
}

int CAnalogMeter::OnCreate(LPCREATESTRUCT cs)
{
    return CWnd::OnCreate(cs) == -1 ? -1 : 0;
}

// ---- refresh ----

void CAnalogMeter::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = dm->GetChannel(m_channel);
    const int det = dm->GetDetPresent(ch) != 0;
    const int mode = static_cast<int>(dm->GetMode(ch));
    // A saturated head's reading can come before its raw flag.
    const int sat = dm->IsRawMode(ch) != 0 || dm->GetLMV(ch) == -FLT_MAX;
    CDetectorData* head = det ? dm->GetDetectorData(ch) : nullptr;
    const int cal = head && head->IsValid() ? 1 : 0;

    Lock lock(m_lock);
    // A forced refresh sets the remembered values to differ from the fresh ones, so that the
    // comparisons below see a change and the meter is set up again.
    if (bForce)
    {
        m_lastFullScale = -1.0f;
        m_lastLmv = -1.0f;
        m_lastDet = !det;
        m_lastCal = !cal;
        m_lastMode = mode == MODE_NONE ? 1 : 0;
        m_lastSaturated = !sat;
    }

    // The text names the first thing missing, in the order detector, calibration, mode: a detector
    // without valid calibration data gives "Inv. Cal.". It is set only when one of the three
    // changes, so repeated refreshes in the same state cause no repaint.
    if (!(det && cal && mode != MODE_NONE))
    {
        if (det != m_lastDet || cal != m_lastCal || mode != m_lastMode)
        {
            SetTextLocked(!det ? readout::kNoDetector : (!cal ? L"Inv. Cal." : L"Inv. Det."));
            // Forgets the last reading, so that the same reading counts as new once the channel is
            // usable again.
            m_lastLmv = -1.0f;
            m_needle = 0.0f;
            m_held = 0.0f;
            Invalidate(TRUE);
        }
        m_lastDet = det, m_lastCal = cal, m_lastMode = mode;
        if (bForce) ResetBackgroundLocked();
        return;
    }

    // Handled once on entry to saturation. FLT_MAX is no real position: PointOnArc clamps it,
    // which puts both needles at the right end.
    if (sat)
    {
        if (!m_lastSaturated)
        {
            m_lastLmv = -1.0f;
            SetTextLocked(L"Saturated");
            m_needle = FLT_MAX;
            m_held = FLT_MAX;
            Invalidate(TRUE);
        }
        m_lastSaturated = sat;
        if (bForce) ResetBackgroundLocked();
        return;
    }

    m_lastDet = det, m_lastCal = cal, m_lastMode = mode;
    m_lastSaturated = 0;
    const float lmv = dm->GetLMV(ch);
    const int range = dm->GetRange(ch);
    const float fullScale = dm->GetRangeFullScale(ch, range);
    // Zoom only changes m_zoom; this comparison is what makes the key command take effect.
    // SetScaleLocked records the full scale and the zoom it has applied, so they are not stored
    // here.
    if (!(lmv == m_lastLmv && fullScale == m_lastFullScale && m_zoom == m_lastZoomApplied))
    {
        m_lastLmv = lmv;
        const int unit = static_cast<int>(dm->GetUnits(ch));
        int prefix = CDataManager::kNoPrefix;
        float reading = lmv;
        if (lmv != 0.0f && CDataManager::IsUnitPrefixable(unit))
        {
            if (range != 0)
                // The range's full scale picks the prefix; the reading follows it.
                prefix = CDataManager::ScaleToPrefixOf(fullScale, reading);
            else if (dm->GetDetectorType(ch) == DETECTOR_THERMOPILE && unit == UNITS_WATTS &&
                     std::fabs(lmv) < 1.0f)
            {
                // Without a range, a thermopile below 1 W stays in thousandths of a watt however
                // small the reading is: 0.25 W shows 250 and 0.0005 W shows 0.5.
                reading *= 1000.0f;
                prefix = 4;
            }
            else
                prefix = CDataManager::ScaleToPrefix(reading, 1, 9);
        }
        // Must come before the needle is computed, because it sets m_scaleExponent. When a new
        // zoom step is applied, the window is centred on m_needle as the previous refresh left it.
        SetScaleLocked(fullScale, unit);
        float needle = FLT_MAX;
        // FLT_MAX is passed on unscaled and is not held. Other readings are held in the base unit,
        // so the held value stays right when the scale's prefix changes; only the needle is
        // converted. With an exponent of 1, a reading of 0.005 puts the needle at 5.
        if (lmv != FLT_MAX)
        {
            if (lmv > m_held) m_held = lmv;
            needle = lmv * std::pow(10.0f, 3.0f * static_cast<float>(m_scaleExponent));
        }
        SetTextLocked(FormatReading(dm->GetDisplayPrecision(ch), reading, prefix, unit));
        SetNeedleLocked(needle);
        dm->SetUnitPrefixIndex(ch, prefix);
    }

    // Switching scaling, or setting or clearing the zero offset, moves the reading, so the zoom
    // returns to 1x. The scale was already handled above; the next refresh finds m_zoom different
    // from the applied step and restores the full scale.
    const int scaling = dm->IsScalingActive(ch) ? 1 : 0;
    const int zeroUnset = dm->GetZeroOffset(ch) <= FLT_MIN ? 1 : 0;
    if (scaling != m_lastScaling || zeroUnset != m_lastZeroUnset)
    {
        m_lastScaling = scaling;
        m_lastZeroUnset = zeroUnset;
        m_zoom = 0;
        m_zoomText = kZoomLabels[0];
    }
}

void CAnalogMeter::SetScale(float fullScale, int unit)
{
    Lock lock(m_lock);
    SetScaleLocked(fullScale, unit);
}

void CAnalogMeter::SetScaleLocked(float fullScale, int unit)
{
    float max = 0.0f;
    if (m_zoom > 0)
    {
        // The window is placed once for each zoom step and then stands still, so the needle moves
        // within it instead of staying in the middle.
        if (m_zoom == m_lastZoomApplied) return;
        m_lastZoomApplied = m_zoom;
        // m_span is left from the last unzoomed scale. With a span of 10, the needle at 5 and step
        // 1, h is 1 and the window runs from 4 to 6.
        const float h = kZoomHalfWidths[m_zoom] * m_span;
        // Four major steps make about 1.995 h, just under the window's width of 2 h, so the fifth
        // mark still falls inside it.
        m_majorStep = h * 0.4987531f;
        m_mediumStep = m_majorStep * 0.25f;
        m_minorStep = m_mediumStep * 0.25f;
        m_scaleMin = m_needle - h;
        max = m_needle + h;
    }
    else
    {
        // m_lastZoomApplied starts at -1, so the first call gets through even with a full scale of
        // 0.
        if (fullScale == m_lastFullScale && m_lastZoomApplied == 0) return;
        m_lastFullScale = fullScale;
        m_lastZoomApplied = 0;
        int prefix = CDataManager::kNoPrefix;
        float f = fullScale;
        if (CDataManager::IsUnitPrefixable(unit))
        {
            // The scale's search runs one step past either end; a full scale that no prefix
            // holds is labelled without one.
            prefix = CDataManager::ScaleToPrefix(f, -1, CDataManager::kPrefixCount);
            if (prefix < 0 || prefix >= CDataManager::kPrefixCount)
                prefix = CDataManager::kNoPrefix;
        }
        m_labelFormat.Format(L"%%.%df", DecimalsFor(4, f));
        m_unitText =
            CString(CDataManager::GetPrefixLetter(prefix)) + CDataManager::GetUnitShortName(unit);
        // The number of factors of 1000 between the base unit and the scale's unit: a prefix one
        // index below kNoPrefix gives 1, and values in the base unit are multiplied by 1000.
        m_scaleExponent = CDataManager::kNoPrefix - prefix;
        if (unit == UNITS_DBM || unit == UNITS_DB)
        {
            m_scaleMin = kLogScaleFloor;
            m_span = std::fabs(f - kLogScaleFloor);
        }
        else
        {
            m_scaleMin = 0.0f;
            m_span = std::fabs(f);
        }
        // Four major steps, each split into four medium and those into four minor ones. A full
        // scale of 10 gives 2.5, 0.625 and 0.15625.
        m_majorStep = m_span * 0.25f;
        m_mediumStep = m_majorStep * 0.25f;
        m_minorStep = m_mediumStep * 0.25f;
        max = f;
    }
    m_scaleMax = max;
    ResetBackgroundLocked();
}

int CAnalogMeter::DecimalsFor(int n, float x)
{
    return scale_text::DecimalsFor(n, x);
}

CString CAnalogMeter::FormatReading(int precision, float value, int prefix, int unit)
{
    // The precision is kept within 1 to 12 digits, and the limit follows from it: with 4 digits,
    // 12000 reaches 10 to the power 4 and shows five minus signs.
    const int d = precision < 1 ? 1 : (precision > 12 ? 12 : precision);
    const double limit = std::pow(10.0, d);
    const double v = value;
    // Not a number shows as over range, like a reading too large for its digits.
    if (std::isnan(v) || v >= limit || v <= -limit) return CString(L'\u2212', d + 1);
    CString format;
    format.Format(L"%%.%df ", DecimalsFor(d, value));
    CString text;
    text.Format(format.GetString(), v);
    return text + CDataManager::GetPrefixLetter(prefix) + CDataManager::GetUnitShortName(unit);
}

// ---- operations ----

void CAnalogMeter::Zoom(BOOL bIn)
{
    CDataManager* dm = CDataManager::GetInstance();
    const float lmv = dm->GetLMV(dm->GetChannel(m_channel));
    Lock lock(m_lock);
    if (bIn)
    {
        // The width limit is in scale units and tests the window now in force. On a scale of 0 to
        // 1, 15x shows 0.066 and may go on to 25x, which shows 0.04 and is the last step. An
        // over-range reading cannot be zoomed in on, and zooming out then goes straight to 1x.
        if (lmv != FLT_MAX && m_zoom < kZoomSteps - 1 && m_scaleMax - m_scaleMin > 0.06f)
            m_zoomText = kZoomLabels[++m_zoom];
    }
    else if (lmv == FLT_MAX)
    {
        m_zoom = 0;
        m_zoomText = kZoomLabels[0];
    }
    else if (m_zoom > 0)
        m_zoomText = kZoomLabels[--m_zoom];
}

void CAnalogMeter::ShowRefNeedle(int nParam)
{
    {
        // The inner block releases the lock before CaptureRefNeedle takes it again; holding it
        // across that call would deadlock.
        Lock lock(m_lock);
        m_refShown = nParam == 1;
    }
    CaptureRefNeedle();
    // Needed for hiding: CaptureRefNeedle returns early when the needle is off and would leave the
    // old one on the screen.
    Invalidate(TRUE);
}

void CAnalogMeter::CaptureRefNeedle()
{
    CDataManager* dm = CDataManager::GetInstance();
    const float lmv = dm->GetLMV(dm->GetChannel(m_channel));
    Lock lock(m_lock);
    if (!m_refShown) return;
    // Replaces the held value even when the reading is lower; ordinary readings after this only
    // raise it.
    m_held = lmv;
    // Drawn at once: an unchanged reading would not repaint the meter.
    Invalidate(TRUE);
}

void CAnalogMeter::SetBkColor(COLORREF c)
{
    Lock lock(m_lock);
    m_colours.dial = c;
    ResetBackgroundLocked();
}

void CAnalogMeter::SetFgColor(COLORREF c)
{
    Lock lock(m_lock);
    m_colours.fore = c;
    ResetBackgroundLocked();
}

void CAnalogMeter::SetText(CString text)
{
    Lock lock(m_lock);
    SetTextLocked(text);
}

// Stores the text without asking for a repaint; SetValue requests that itself.
void CAnalogMeter::SetTextLocked(const CString& text)
{
    m_text = text;
}

void CAnalogMeter::SetNeedleValue(float v)
{
    Lock lock(m_lock);
    SetNeedleLocked(v);
}

// Expects a value in the scale's unit, prefix included, unlike m_held, which is kept in the base
// unit.
void CAnalogMeter::SetNeedleLocked(float v)
{
    m_needle = v;
    Invalidate(TRUE);
}

void CAnalogMeter::SetScaleMax(float v)
{
    Lock lock(m_lock);
    m_scaleMax = v;
    ResetBackgroundLocked();
}

void CAnalogMeter::ResetBackground()
{
    Lock lock(m_lock);
    ResetBackgroundLocked();
}

void CAnalogMeter::ResetBackgroundLocked()
{
    // Only marked: the paint, under the same lock, builds it again.
    m_backgroundStale = true;
    Invalidate(TRUE);
}

void CAnalogMeter::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    ResetBackground();
}

// ---- geometry ----

void CAnalogMeter::PointOnArc(float v, float rx, float ry, float irx, float iry, CPoint& outer,
                              CPoint& inner) const
{
    // Angles run from 20 degrees at the left end to 160 at the right. On a scale of 0 to 10, a
    // value of 5 gives 20 + 140 / 10 * 5 = 90 degrees, the top of the arc.
    const double a0 = m_startAngle;
    const double span = static_cast<double>(m_scaleMax) - m_scaleMin;
    double a = a0;
    // A scale without a span, or a value that is not a number, rests at the minimum.
    if (span > 0.0 && std::isfinite(span) && !std::isnan(v))
    {
        // Values beyond the scale rest at its nearer end; FLT_MAX, used for over range and
        // saturation, relies on this.
        const double c = std::clamp(static_cast<double>(v), static_cast<double>(m_scaleMin),
                                    static_cast<double>(m_scaleMax));
        a = a0 + (std::numbers::pi - 2.0 * a0) / span * (c - m_scaleMin);
    }
    const double ca = std::cos(a), sa = std::sin(a);
    // Both points share one centre and differ only in radius, so the second may also lie outside
    // the arc, as the needles' tips do.
    outer =
        CPoint(static_cast<int>(rx - rx * ca) + kInset, static_cast<int>(ry - ry * sa) + kInset);
    inner =
        CPoint(static_cast<int>(rx - irx * ca) + kInset, static_cast<int>(ry - iry * sa) + kInset);
}

// ---- painting ----

CAnalogMeter::Colours CAnalogMeter::SchemeColours() const
{
    Colours c = m_colours;
    CMainFrame* frame = GetMainFrame();
    if (!frame) return c;
    if (InScheme(m_backColor)) c.window = c.dial = frame->GetSchemeColor(m_backColor);
    if (InScheme(m_hilightColor)) c.text = frame->GetSchemeColor(m_hilightColor);
    if (InScheme(m_highlightColor)) c.needle = frame->GetSchemeColor(m_highlightColor);
    if (InScheme(m_disabledColor)) c.second = frame->GetSchemeColor(m_disabledColor);
    if (InScheme(m_foreColor)) c.fore = frame->GetSchemeColor(m_foreColor);
    return c;
}

// Draws one class of ticks. skip1 and skip2 are the steps of the coarser classes, whose places are
// left free: with a minor step of 0.15625 and a medium step of 0.625, every fourth minor tick is
// left out.
void CAnalogMeter::DrawTicks(CDC& dc, float step, float skip1, float skip2, float width,
                             float length, COLORREF colour)
{
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negative ones.
    if (!(step > 0.0f)) return;
    const double count = (static_cast<double>(m_scaleMax) - m_scaleMin) / step;
    if (!std::isfinite(count) || count > kMaxTicks) return;
    CPen pen(PS_SOLID, static_cast<int>(width), colour);
    CPen* old = dc.SelectObject(&pen);
    // The small addition keeps the last tick when the division comes out just low: 63.99995 still
    // reaches tick 64.
    for (int k = 0; k <= static_cast<int>(count + 1e-4); ++k)
    {
        const float off = step * static_cast<float>(k);
        if (skip1 > 0.0f && std::fmod(off, skip1) < FLT_EPSILON) continue;
        if (skip2 > 0.0f && std::fmod(off, skip2) < FLT_EPSILON) continue;
        CPoint a, b;
        PointOnArc(m_scaleMin + off, m_rx, m_ry, m_rx - length, m_ry - length, a, b);
        dc.MoveTo(a);
        dc.LineTo(b);
    }
    // The pen must be out of the device context before it is destroyed, since GDI does not delete
    // a selected object.
    dc.SelectObject(old);
}

void CAnalogMeter::DrawBackground(CDC& dc, const CRect& client)
{
    const int w = client.Width();
    // The merged colours are stored because OnPaint draws the needles and texts with them. A valid
    // scheme index therefore overrides a colour given through SetBkColor or SetFgColor.
    m_colours = SchemeColours();
    const CRect dial(kLeftMargin, kTopMargin, w - kLeftMargin, kInset + w / 2);
    // The geometry comes from the width alone, and the needles use the radii set here. A width of
    // 200 gives a dial of 5 to 195 by 5 to 110, radii of 90 and 95 and an arc centre at (100,
    // 105).
    m_centreX = kLeftMargin + (w - 2 * kLeftMargin) / 2;
    m_rx = static_cast<float>(w - 2 * kInset) / 2.0f;
    m_ry = static_cast<float>(kInset + w / 2) - 15.0f;
    dc.FillSolidRect(&client, m_colours.window);
    dc.FillSolidRect(&dial, m_colours.dial);
    dc.SetBkMode(TRANSPARENT);

    const CSize zoomSize = dc.GetTextExtent(m_zoomText);
    m_zoomPos = CPoint(m_centreX - zoomSize.cx / 2, kTopMargin + dial.Height() * 3 / 4);
    if (!m_text.IsEmpty())
    {
        // The font is made once, for the first text that is not empty, and kept. Until then
        // m_textPos stays at -1 and OnPaint draws no reading.
        if (!m_readingFont.GetSafeHandle())
        {
            LOGFONT lf{};
            lf.lfHeight = 26;
            wcscpy(lf.lfFaceName, L"Arial");
            m_readingFont.CreateFontIndirect(&lf);
        }
        CFont* old = dc.SelectObject(&m_readingFont);
        const CSize size = dc.GetTextExtent(m_text);
        dc.SelectObject(old);
        m_textPos = CPoint(m_centreX - size.cx / 2, kTopMargin + dial.Height() / 2);
    }

    DrawTicks(dc, m_minorStep, m_mediumStep, m_majorStep, m_minorWidth, m_minorLength,
              m_colours.fore);
    DrawTicks(dc, m_mediumStep, m_majorStep, 0.0f, m_mediumWidth, m_mediumLength, m_colours.fore);
    if (m_majorStep > 0.0f && std::isfinite(m_majorStep))
    {
        CPen pen(PS_SOLID, static_cast<int>(m_majorWidth), m_colours.fore);
        CPen* old = dc.SelectObject(&pen);
        const CSize digit = dc.GetTextExtent(L"8");
        const float ch = static_cast<float>(digit.cy);
        dc.SetTextColor(m_colours.fore);
        for (int k = 0; k < 5; ++k)
        {
            const float v = m_scaleMin + static_cast<float>(k) * m_majorStep;
            CPoint a, b;
            PointOnArc(v, m_rx, m_ry, m_rx - m_majorLength, m_ry - m_majorLength, a, b);
            dc.MoveTo(a);
            dc.LineTo(b);
            CString label;
            label.Format(m_labelFormat.GetString(), static_cast<double>(v));
            if (k == 4) label += L" " + m_unitText;
            // The numbers sit on a smaller arc, one text height inside the major ticks. The first
            // is lowered by another height, and the last, which also carries the unit, is drawn in
            // to the left.
            float lrx = m_rx - m_majorLength - ch;
            float lry = m_ry - m_majorLength - ch;
            if (k == 0) lry -= ch;
            if (k == 4) lrx -= ch;
            CPoint unused, at;
            PointOnArc(v, m_rx, m_ry, lrx, lry, unused, at);
            const CSize size = dc.GetTextExtent(label);
            CRect box(CPoint(at.x - size.cx / 2, at.y - size.cy / 2), size);
            if (k == 0 || k == 4) KeepOutOfNeedle(box, v, dial);
            dc.TextOut(box.left, box.top, label);
        }
        dc.SelectObject(old);
    }
}

void CAnalogMeter::KeepOutOfNeedle(CRect& box, float end, const CRect& dial) const
{
    // The needles at this end of the scale: from the centre to the held needle's tip.
    CPoint unused, tip;
    // Measured with the held needle's longer reach. Both needles lie on the same line at this end,
    // so clearing this one clears the other.
    PointOnArc(end, m_rx, m_ry, m_rx + kHeldBeyond, m_ry + kHeldBeyond, unused, tip);
    const CPoint c(static_cast<int>(m_rx) + kInset, static_cast<int>(m_ry) + kInset);
    // A vertical needle has no slope and would divide by zero below.
    if (tip.x == c.x) return;
    const int side = tip.x > c.x ? 1 : -1;
    const double slope = static_cast<double>(tip.y - c.y) / (tip.x - c.x);
    // The needle's height at x, and the box's top corner nearest the centre.
    const auto needleY = [&](int x) { return c.y + slope * (x - c.x); };
    // The needle is lowest at the box's edge nearest the centre, so a box that clears it there
    // clears it along its whole width. The lambda reads the box anew, so it follows the shift made
    // below.
    const auto inner = [&] { return side > 0 ? box.left : box.right; };
    const double clear = kNeedleClearance;
    if (box.top < needleY(inner()) + clear)
    {
        // Outward first, as far as the dial reaches...
        const double x = c.x + (box.top - clear - c.y) / slope;
        // Pixels left before the dial's edge. A negative room counts as 0, so a box already past
        // the edge is not pulled back under the needle.
        const int room = side > 0 ? dial.right - 1 - box.right : box.left - dial.left - 1;
        const int shift =
            std::clamp(static_cast<int>(std::ceil(side * (x - inner()))), 0, std::max(room, 0));
        // With the centre at (100, 105), a slope of -0.387, a box from x 165 to 185 with its top
        // at 75 and the dial ending at 195, 23 pixels are wanted but 9 fit; the step below then
        // lowers the box by 6.
        box.OffsetRect(side * shift, 0);
    }
    // ...then down.
    const double need = needleY(inner()) + clear;
    if (box.top < need) box.OffsetRect(0, static_cast<int>(std::ceil(need - box.top)));
}

void CAnalogMeter::DrawNeedle(CDC& dc, float v, float beyond, int width, COLORREF colour)
{
    CPoint unused, tip;
    PointOnArc(v, m_rx, m_ry, m_rx + beyond, m_ry + beyond, unused, tip);
    CPen pen(PS_SOLID, width, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(tip);
    dc.LineTo(static_cast<int>(m_rx) + kInset, static_cast<int>(m_ry) + kInset);
    dc.SelectObject(old);
}

BOOL CAnalogMeter::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return TRUE; // the paint covers every pixel
}

void CAnalogMeter::OnPaint()
{
    // Constructed before the early return for an empty window, because it is what validates the
    // update region; without it Windows would keep sending paint messages.
    CPaintDC dc(this);
    Lock lock(m_lock);
    GetClientRect(&m_client);
    const int w = m_client.Width(), h = m_client.Height();
    if (w <= 0 || h <= 0) return;
    if (m_backgroundStale || m_background.GetBitmapDimension() != CSize(w, h))
    {
        m_background.CreateCompatibleBitmap(&dc, w, h);
        CDC bg;
        bg.CreateCompatibleDC(&dc);
        CBitmap* old = bg.SelectObject(&m_background);
        DrawBackground(bg, m_client);
        // A bitmap can be selected into only one memory context at a time, so it is released here
        // before the copy below selects it again.
        bg.SelectObject(old);
        m_backgroundStale = false;
    }
    if (m_offscreen.GetBitmapDimension() != CSize(w, h))
        m_offscreen.CreateCompatibleBitmap(&dc, w, h);

    CDC bg, off;
    bg.CreateCompatibleDC(&dc);
    off.CreateCompatibleDC(&dc);
    CBitmap* oldBg = bg.SelectObject(&m_background);
    CBitmap* oldOff = off.SelectObject(&m_offscreen);
    // The copy also wipes the needles and texts of the previous frame.
    off.BitBlt(0, 0, w, h, &bg, 0, 0, SRCCOPY);

    DrawNeedle(off, m_needle, 0.0f, 3, m_colours.needle);
    if (m_refShown)
    {
        // Converted at paint time with the current exponent. A held FLT_MAX may become infinite
        // here, but PointOnArc still clamps it to the right end.
        const float held = m_held * std::pow(10.0f, 3.0f * static_cast<float>(m_scaleExponent));
        DrawNeedle(off, held, kHeldBeyond, static_cast<int>(m_mediumWidth), m_colours.second);
    }
    off.SetBkMode(TRANSPARENT);
    if (m_textShown && m_textPos.x != -1)
    {
        CFont* old = off.SelectObject(&m_readingFont);
        const CSize size = off.GetTextExtent(m_text);
        // Painted over the needles, so that none runs through the digits.
        off.FillSolidRect(CRect(m_textPos, size), m_colours.dial);
        off.SetTextColor(m_colours.text);
        off.TextOut(m_textPos.x, m_textPos.y, m_text);
        off.SelectObject(old);
    }
    if (m_zoomPos.x != -1)
    {
        // A patch of 90 by 40 pixels in the dial's colour covers the foot of the needles behind
        // the zoom text. At a width of 200 it spans y 83 to 123, around the arc centre at 105.
        CBrush brush(m_colours.dial);
        CPen pen(PS_SOLID, 1, m_colours.dial);
        CBrush* oldBrush = off.SelectObject(&brush);
        CPen* oldPen = off.SelectObject(&pen);
        off.Ellipse(m_centreX - 45, m_zoomPos.y, m_centreX + 45, m_zoomPos.y + 40);
        off.SelectObject(oldBrush);
        off.SelectObject(oldPen);
        off.SetTextColor(m_colours.fore);
        const CSize size = off.GetTextExtent(m_zoomText);
        off.TextOut(m_centreX - size.cx / 2, m_zoomPos.y, m_zoomText);
    }
    // The finished frame reaches the screen in one copy, which avoids flicker.
    dc.BitBlt(0, 0, w, h, &off, 0, 0, SRCCOPY);
    bg.SelectObject(oldBg);
    off.SelectObject(oldOff);
}

// ---- read-back ----

CPoint CAnalogMeter::GetArcCentre() const
{
    // Before the first background drawing the radii are 0 and this returns (10, 10).
    Lock lock(m_lock);
    return CPoint(static_cast<int>(m_rx) + kInset, static_cast<int>(m_ry) + kInset);
}

// The caller gets the new meter and this function keeps no pointer to it. Colour indexes outside
// the scheme leave the constructor's colours in place.
PMControl* MakeAnalogMeter(CPMView& view, const CXMLControl& record, const CRect& rect)
{
    auto* c = new CAnalogMeter;
    c->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, &view, static_cast<UINT>(record.GetId()));
    if (InScheme(record.backColor)) c->SetBkColor(view.GetColor(record.backColor));
    if (InScheme(record.foreColor)) c->SetFgColor(view.GetColor(record.foreColor));
    if (record.options & kOptionHidden) c->ShowWindow(SW_HIDE);
    return c;
}
