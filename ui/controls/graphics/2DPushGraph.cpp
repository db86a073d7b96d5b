/*
 * Charts the current channel's data store over a fixed number of columns, with a cursor, a zoom
 * and labels for value and time. SetValue is the refresh: once the store is full it picks a window
 * of samples from the zoom and cursor, pushes one point per column into the line kStoreLine and
 * invalidates the window. OnPaint later draws those points into a memory bitmap and copies it to
 * the screen. Arrow and zoom keys change state that the next refresh picks up, while F4 sends
 * remote commands. The shared state is guarded by m_lock, which is recursive because the methods
 * call one another while holding it.
 */
#include "ui/controls/graphics/2DPushGraph.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "platform/kernel/Kernel.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/graphics/ScaleText.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <algorithm>
#include <cmath>

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr DWORD kRepeatDelayMs = 500;
constexpr DWORD kFastRepeatMs = 2000;
constexpr int kCursorStripHalf = 3;
constexpr COLORREF kDotColour = RGB(255, 0, 0);

// The channel is asked for on each call, so the chart follows a channel switch without being told.
CDataStore* CurrentStore()
{
    CDataManager* dm = CDataManager::GetInstance();
    return dm->GetDataStore(dm->GetChannel(3));
}

// 0 means "not held", so a key that goes down at tick 0 is taken as tick 1.
DWORD KeyDownTime()
{
    const DWORD now = GetTickCount();
    return now ? now : 1;
}

// A zero component stays zero so that a pure colour keeps its hue: the edges of a bar in RGB(0,
// 200, 0) become RGB(0, 240, 0) and RGB(0, 160, 0).
BYTE Lighter(BYTE c)
{
    return c ? static_cast<BYTE>(std::min(255, c + 40)) : 0;
}
BYTE Darker(BYTE c)
{
    return static_cast<BYTE>(c > 40 ? c - 40 : 0);
}
} // namespace

C2DPushGraph::C2DPushGraph() = default;

C2DPushGraph::~C2DPushGraph()
{
    // Destroyed here, while the members and overrides of this class still exist, and not left to
    // the base destructor.
    DestroyWindow();
}

BOOL C2DPushGraph::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
}

// ---- lines ----

BOOL C2DPushGraph::AddLine(int id, COLORREF colour)
{
    // Ids are not checked for duplicates; a second line with the same id hides the first from
    // FindLine until RemoveLine drops both.
    Lock lock(m_lock);
    auto line = std::make_unique<PushGraphLine>(id);
    line->colour = colour;
    m_lines.push_back(std::move(line));
    return TRUE;
}

void C2DPushGraph::RemoveLine(int id)
{
    Lock lock(m_lock);
    std::erase_if(m_lines, [id](const auto& l) { return l->id == id; });
}

PushGraphLine* C2DPushGraph::FindLine(int id)
{
    Lock lock(m_lock);
    return const_cast<PushGraphLine*>(FindLineConst(id));
}

const PushGraphLine* C2DPushGraph::FindLineConst(int id) const
{
    // Searched from the back, so the newest of several lines with one id is found.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
        if ((*it)->id == id) return it->get();
    return nullptr;
}

BOOL C2DPushGraph::PushValue(int value, float raw, int id)
{
    Lock lock(m_lock);
    PushGraphLine* line = FindLine(id);
    if (!line) return FALSE;
    // Points count from the chart minimum, so 0 is the bottom of the plot.
    line->points.push_back(std::clamp(value, m_min, std::max(m_min, m_max)) - m_min);
    // raw and points must keep the same length, since one index names the same column in both.
    line->raw.push_back(raw);
    return TRUE;
}

// Gives the sample as a whole percentage of top, limited to 0 to 100, so negative samples lie on
// the bottom line. A sample of 5 with a top of 6 gives 83. A zero or non-finite top gives 0
// instead of a division that cannot be cast to int.
int C2DPushGraph::ChartUnits(float sample, double top)
{
    if (top == 0.0 || !std::isfinite(top)) return 0;
    const double r = static_cast<double>(sample) / top * 100.0;
    if (std::isnan(r) || r <= 0.0) return 0;
    if (r >= 100.0) return 100;
    return static_cast<int>(r);
}

// ---- refresh ----

void C2DPushGraph::SetValue(BOOL bForce)
{
    CDataStore* store = CurrentStore();
    Lock lock(m_lock);
    // No zoom set by the keys or by this method is 0, so the comparison below is sure to see a
    // change and reload.
    if (bForce) m_loadedZoom = 0;
    if (!store) return;

    const BOOL recording = store->IsRecording();
    if (!recording)
    {
        // A held arrow: one column per refresh after half a second, five after two.
        const DWORD now = GetTickCount();
        const struct
        {
            DWORD down;
            int direction;
        } held[] = {{m_leftDown, -1}, {m_rightDown, 1}};
        for (const auto& key : held)
        {
            const int limit = key.direction < 0 ? 0 : kColumns - 1;
            // The unsigned difference stays right when the tick count wraps: down at 0xFFFFFF00
            // and now at 0x100 gives 512 ms, just past the delay. A cursor already at its end
            // column is left alone.
            if (!key.down || now - key.down <= kRepeatDelayMs || m_cursor == limit) continue;
            const int step = now - key.down > kFastRepeatMs ? 5 : 1;
            const int next = std::clamp(m_cursor + key.direction * step, 0, kColumns - 1);
            Invalidate(FALSE);
            SetCursor(static_cast<float>(next));
        }
    }

    const unsigned int count = store->GetCount();
    // An empty store counts as not full: there is nothing to spread over the columns.
    if (count != store->GetCapacity() || count == 0)
    {
        // Points from an earlier load stay on the chart while the store is not full.
        m_zoom = 1;
        return;
    }
    // A stopped store does not change, so it is loaded again just for a new zoom or a forced call;
    // a recording one is loaded on each refresh.
    if (m_zoom == m_loadedZoom && !recording) return;
    m_loadedZoom = m_zoom;
    // Lets F2 and F3 work again; they clear this flag so that a zoom step is loaded before the
    // next one is accepted.
    m_dataShown = TRUE;

    // Dropping the line discards the points of the previous load; without that the new columns
    // would be appended behind them. The fresh line goes to the end of the list and is drawn over
    // the others.
    if (!m_lines.empty()) RemoveLine(kStoreLine);
    AddLine(kStoreLine, RGB(0, 255, 0));

    const int unit = static_cast<int>(store->GetUnits());
    // The added fifth keeps the store's maximum below the upper edge, at 83 of 100 units.
    const double top = static_cast<double>(store->GetMax()) * 1.2;
    m_topLabel.Format(L"%s   Zoom: %d", FormatValue(static_cast<float>(top), unit), m_zoom);
    InvalidateRect(CRect(6, 2, 140, m_gridSpacing), FALSE);

    // The zoom divides the number of samples shown: 4000 samples at zoom 2 leave a window of 2000,
    // spread over all columns.
    const float n = static_cast<float>(count) / static_cast<float>(m_zoom);
    m_samplesPerColumn = n / static_cast<float>(kColumns);

    if (recording)
    {
        InvalidateCursorStrip(m_cursor);
        m_cursor = kColumns / 2;
        m_cursorSample = -1;
    }

    const int centre = static_cast<int>(static_cast<float>(m_cursor) * m_samplesPerColumn);
    m_cursorSample = centre;
    const int shown = static_cast<int>(m_samplesPerColumn * static_cast<float>(kColumns));
    int first = centre - static_cast<int>(n * 0.5f);
    // Pulls the window back inside the store. With 4000 samples all shown and the centre at 3000,
    // first begins at 1000, would run to 5000 and is moved to 0. The test against 0 comes last so
    // that first cannot end up negative.
    if (first + shown > static_cast<int>(count)) first = static_cast<int>(count) - shown;
    if (first < 0) first = 0;
    m_firstSample = first;

    const unsigned int copied = store->CopyDecimated(
        m_samples, kColumns, static_cast<unsigned int>(first), m_samplesPerColumn);
    // Pushes no more than was copied, so a short copy gives fewer points and no leftovers of an
    // earlier load.
    for (unsigned int k = 0; k < copied; ++k)
        PushValue(ChartUnits(m_samples[k], top), m_samples[k], kStoreLine);
    Invalidate(FALSE);

    // Seconds per sample: an interval of 25 gives 0.0025, so sample 1000 is labelled 2.5000s.
    const double dt = static_cast<double>(store->GetStoreInterval()) * 0.0001;
    CRect client;
    GetClientRect(&client);
    m_leftTime.Format(L"%6.4fs", first * dt);
    InvalidateRect(CRect(0, client.bottom - m_gridSpacing, 60, client.bottom), FALSE);
    m_rightTime.Format(L"%6.4fs", (static_cast<int>(n) + first) * dt);
    InvalidateRect(CRect(210, client.bottom - m_gridSpacing, 270, client.bottom), FALSE);

    // Must come after the points are pushed and m_firstSample is set, because SetCursor derives
    // the sample index and both cursor texts from them.
    SetCursor(static_cast<float>(centre - first) / m_samplesPerColumn);
}

void C2DPushGraph::SetCursor(float position)
{
    Lock lock(m_lock);
    // clamp would let a NaN through, and casting that to int is undefined.
    if (!std::isfinite(position)) return;
    const float limited = std::clamp(position, 0.0f, static_cast<float>(kColumns - 1));
    const int old = m_cursor;
    // The column is rounded but the sample comes from the exact position. At position 10.6 with 4
    // samples per column and a first sample of 100, the column is 11 and the sample 142.
    m_cursor = static_cast<int>(limited + 0.5f);
    m_cursorSample = static_cast<int>(m_samplesPerColumn * limited) + m_firstSample;
    if (m_cursor != old)
    {
        InvalidateCursorStrip(old);
        InvalidateCursorStrip(m_cursor);
    }
    // Done even when the column is unchanged, because a reload can put a different value under it.
    UpdateCursorText(kStoreLine);
}

void C2DPushGraph::InvalidateCursorStrip(int column)
{
    CRect client;
    GetClientRect(&client);
    // Spans column - 3 to column + 2, enough for the cursor line and for the dot, which reaches
    // from one pixel left of it to two pixels right.
    InvalidateRect(CRect(column - kCursorStripHalf, client.top, column + kCursorStripHalf,
                         client.bottom - m_gridSpacing),
                   FALSE);
}

void C2DPushGraph::UpdateCursorText(int id)
{
    const PushGraphLine* line = FindLineConst(id);
    CDataStore* store = CurrentStore();
    if (!line || !store) return;
    CRect client;
    GetClientRect(&client);
    // With fewer values than columns the last one stands in for the missing ones, and an empty
    // line reads as 0.
    const float raw =
        line->raw.empty()
            ? 0.0f
            : line->raw[std::min<size_t>(static_cast<size_t>(m_cursor), line->raw.size() - 1)];
    m_cursorValue = L"Val: " + FormatValue(raw, static_cast<int>(store->GetUnits()));
    InvalidateRect(CRect(160, 2, 270, m_gridSpacing), FALSE);
    m_cursorTime.Format(L"Time: %6.4fs",
                        store->GetStoreInterval() * static_cast<double>(m_cursorSample) * 0.0001);
    InvalidateRect(CRect(100, client.bottom - m_gridSpacing, 180, client.bottom), FALSE);
    // Paints at once instead of waiting for the message loop. OnPaint then takes m_lock while
    // SetCursor still holds it, which a non-recursive mutex would not allow.
    UpdateWindow();
}

CString C2DPushGraph::FormatValue(float value, int unit)
{
    int prefix = CDataManager::kNoPrefix;
    // Zero has no magnitude to choose a prefix from, so it is shown in the plain unit.
    if (value != 0.0f && CDataManager::IsUnitPrefixable(unit))
        prefix = CDataManager::ScaleToPrefix(value, 0, 9);
    CString format;
    // Builds the format string first: 3 decimals give "%.3f" for the next call.
    format.Format(L"%%.%df", scale_text::DecimalsFor(5, value));
    CString number;
    number.Format(format.GetString(), static_cast<double>(value));
    return number + L" " + CDataManager::GetPrefixLetter(prefix) +
           CDataManager::GetUnitShortName(unit);
}

// ---- keys ----

void C2DPushGraph::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CDataStore* store = CurrentStore();
    switch (nChar)
    {
    // These keys are swallowed here and again in OnKeyUp, so the view sees neither half of the
    // press.
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
        return;
    case VK_LEFT:
    case VK_RIGHT:
    {
        Lock lock(m_lock);
        const int next = m_cursor + (nChar == VK_LEFT ? -1 : 1);
        // The first press moves one column at once and stops at the edges without wrapping. The
        // press time is noted in either case, and SetValue repeats the move from it while the key
        // is held.
        if (store && !store->IsRecording() && next >= 0 && next < kColumns)
            SetCursor(static_cast<float>(next));
        (nChar == VK_LEFT ? m_leftDown : m_rightDown) = KeyDownTime();
        return;
    }
    case VK_F1:
    {
        Lock lock(m_lock);
        m_cursorShown = !m_cursorShown;
        InvalidateCursorStrip(m_cursor);
        return;
    }
    case VK_F2:
    {
        Lock lock(m_lock);
        // Zooming in stops once a column holds one sample or less. m_samplesPerColumn is updated
        // by a load, so the m_dataShown test keeps a quick second press from being judged by the
        // old figure.
        if (m_samplesPerColumn > 1.0f && m_dataShown)
        {
            m_dataShown = FALSE;
            m_zoom *= 2;
        }
        return;
    }
    case VK_F3:
    {
        Lock lock(m_lock);
        // Halving undoes one doubling and stops at 1, where the whole store is shown.
        if (m_zoom >= 2 && m_dataShown)
        {
            m_dataShown = FALSE;
            m_zoom /= 2;
        }
        return;
    }
    case VK_F4:
        if (store && store->IsContinuous())
        {
            CDataManager* dm = CDataManager::GetInstance();
            CCommandExecutive* exec = CCommandExecutive::GetInstance();
            // The enable command carries no channel, so the channel is selected first. Channels
            // count from 0 here and from 1 in the command: channel 0 is sent as "PM:CHAN 1".
            exec->Submit(CString::Formatted(L"PM:CHAN %d", dm->GetChannel(3) + 1), COMM_PORT_LOCAL);
            exec->Submit(CString::Formatted(L"PM:DS:ENABLE %d", store->IsRecording() ? 0 : 1),
                         COMM_PORT_LOCAL);
        }
        return;
    default:
        PassToView(WM_KEYDOWN, nChar, nRepCnt, nFlags);
    }
}

void C2DPushGraph::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN || nChar == VK_UP || nChar == VK_DOWN) return;
    if (nChar == VK_LEFT || nChar == VK_RIGHT)
    {
        Lock lock(m_lock);
        (nChar == VK_LEFT ? m_leftDown : m_rightDown) = 0;
        return;
    }
    PassToView(WM_KEYUP, nChar, nRepCnt, nFlags);
}

void C2DPushGraph::PassToView(UINT msg, UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CMainFrame* frame = GetMainFrame();
    // Without a frame or a current view the key is dropped.
    if (CPMView* view = frame ? frame->GetCurrentView() : nullptr)
        view->SendMessage(msg, nChar,
                          MAKELPARAM(static_cast<int>(nRepCnt), static_cast<int>(nFlags)));
}

// ---- painting ----

BOOL C2DPushGraph::OnEraseBkgnd(CDC* dc)
{
    (void)dc;
    return FALSE; // the chart paints every pixel
}

void C2DPushGraph::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Lock lock(m_lock);
    // -1 makes the next DrawLines work out the capacity from the new width.
    m_capacity = -1;
    Invalidate();
}

void C2DPushGraph::OnPaint()
{
    CPaintDC dc(this);
    Lock lock(m_lock);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    if (!m_memoryMade || m_memBitmap.GetBitmapDimension() != client.Size())
    {
        m_memDC.DeleteDC();
        m_memDC.CreateCompatibleDC(&dc);
        m_memBitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        m_memDC.SelectObject(&m_memBitmap);
        m_memoryMade = TRUE;
    }
    m_memDC.IntersectClipRect(&client);
    m_memDC.FillSolidRect(&client, m_bkColour);
    m_memDC.SetBkMode(TRANSPARENT);
    RECT plot = client;
    // Runs before the other drawing steps because it moves the top of plot, which they use for
    // their height. Later steps paint over earlier ones, so the cursor ends up on top.
    if (m_labelsShown) DrawLabels(&m_memDC, plot);
    if (m_gridShown) DrawGrid(&m_memDC, plot);
    DrawLines(&m_memDC, plot);
    if (m_cursorShown) DrawCursor(&m_memDC, plot);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
}

void C2DPushGraph::DrawLabels(CDC* dc, RECT& rect)
{
    dc->SetTextColor(m_labelColour);
    const UINT align = dc->GetTextAlign();
    if (m_cursorShown)
    {
        dc->SetTextAlign(TA_RIGHT | TA_TOP);
        dc->TextOut(264, 2, m_cursorValue);
    }
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(6, 2, m_topLabel);
    const int y = rect.bottom - m_gridSpacing;
    dc->TextOut(0, y, m_leftTime);
    dc->TextOut(100, y, m_cursorTime);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(270, y, m_rightTime);
    dc->SetTextAlign(align);
    // The plot height is measured from the window top, so raising rect.top by one spacing puts the
    // zero line where the lower label row begins: a 200 pixel window with spacing 20 has its zero
    // line at y 180.
    rect.top = m_gridSpacing;
}

void C2DPushGraph::DrawGrid(CDC* dc, RECT& rect)
{
    CPen pen(PS_SOLID, 1, m_gridColour);
    CPen* old = dc->SelectObject(&pen);
    for (int y = rect.bottom - 1; y >= rect.top; y -= m_gridSpacing)
    {
        dc->MoveTo(rect.left, y);
        dc->LineTo(rect.right, y);
    }
    for (int x = rect.left; x < rect.right; x += m_gridSpacing)
    {
        dc->MoveTo(x, rect.top);
        dc->LineTo(x, rect.bottom - rect.top);
    }
    dc->SelectObject(old);
}

int C2DPushGraph::PointY(int value, int height) const
{
    const int span = m_max - m_min;
    // A chart without a span draws every point at the bottom.
    if (span <= 0) return height;
    // Screen y grows downwards, hence the subtraction. With a span of 100 and a height of 180,
    // value 83 gives 180 - 149 = 31.
    return height - value * height / span;
}

void C2DPushGraph::DrawLines(CDC* dc, RECT& rect)
{
    const int width = rect.right - rect.left;
    // Steps needed to cover the width, rounded up, plus two: width 270 with step 4 gives 68 + 2 =
    // 70.
    if (m_capacity == -1) m_capacity = std::max(1, (width + m_step - 1) / m_step + 2);
    size_t most = 0;
    for (const auto& l : m_lines)
        most = std::max(most, l->points.size());
    if (most == 0) return;
    const int h = rect.bottom - rect.top;
    for (const auto& l : m_lines)
    {
        if (l->points.empty())
        {
            l->points.push_back(m_min);
            l->raw.push_back(0.0f);
        }
        // Shorter lines repeat their last value so that all lines end at the same x.
        while (l->points.size() < most)
        {
            l->points.push_back(l->points.back());
            l->raw.push_back(l->raw.back());
        }
        // Drops the oldest points from the front until fewer than m_capacity remain, so a line
        // that keeps growing moves to the left.
        while (static_cast<int>(l->points.size()) >= m_capacity)
        {
            l->points.erase(l->points.begin());
            l->raw.erase(l->raw.begin());
        }
        if (l->points.empty()) return;
        if (l->bar)
        {
            for (size_t k = 0; k < l->points.size(); ++k)
            {
                const int x = rect.left + m_step * static_cast<int>(k);
                // Starting at x + 1 leaves a one pixel gap between neighbouring bars.
                RECT r{x + 1, PointY(l->points[k], h), x + m_step, h};
                DrawBar(dc, &r, l.get());
            }
            continue;
        }
        std::vector<POINT> pts;
        pts.reserve(l->points.size() + 1);
        // The extra leading point gives Polyline the two points it needs when there is one value,
        // drawn as a stroke up from the bottom. With more values it repeats the first point and
        // adds nothing visible.
        pts.push_back(POINT{rect.left, most == 1 ? h : PointY(l->points[0], h)});
        for (size_t k = 0; k < l->points.size(); ++k)
            pts.push_back(POINT{rect.left + m_step * static_cast<int>(k), PointY(l->points[k], h)});
        CPen pen(PS_SOLID, 1, l->colour);
        CPen* old = dc->SelectObject(&pen);
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
        dc->SelectObject(old);
    }
}

void C2DPushGraph::DrawBar(CDC* dc, RECT* rect, PushGraphLine* line)
{
    const COLORREF c = line->colour;
    dc->FillSolidRect(rect, c);
    dc->Draw3dRect(rect, RGB(Lighter(GetRValue(c)), Lighter(GetGValue(c)), Lighter(GetBValue(c))),
                   RGB(Darker(GetRValue(c)), Darker(GetGValue(c)), Darker(GetBValue(c))));
}

void C2DPushGraph::DrawCursor(CDC* dc, RECT& rect)
{
    CPen pen(PS_SOLID, 1, m_cursorColour);
    CPen* old = dc->SelectObject(&pen);
    const int x = rect.left + m_cursor;
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom - rect.top);
    dc->SelectObject(old);
    const PushGraphLine* line = FindLineConst(kStoreLine);
    if (!line || line->points.empty()) return;
    // A line shorter than the cursor column puts the dot at the height of its last point.
    const size_t k = std::min(static_cast<size_t>(m_cursor), line->points.size() - 1);
    const int y = PointY(line->points[k], rect.bottom - rect.top);
    CPen red(PS_SOLID, 1, kDotColour);
    CBrush fill(kDotColour);
    CPen* oldPen = dc->SelectObject(&red);
    CBrush* oldBrush = dc->SelectObject(&fill);
    dc->Ellipse(x - 1, y - 1, x + 3, y + 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// ---- setters and read-back ----

void C2DPushGraph::SetGridSpacing(int spacing)
{
    Lock lock(m_lock);
    // DrawGrid steps by this amount, so zero or a negative spacing would keep its loops from
    // ending.
    m_gridSpacing = std::max(3, spacing);
}
void C2DPushGraph::SetRange(int min, int max)
{
    Lock lock(m_lock);
    // Points already pushed stay counted from the old minimum. A maximum below the minimum is
    // accepted: PushValue then stores 0 and PointY draws at the bottom.
    m_min = min;
    m_max = max;
    m_offset = min < 0 ? -min : 0;
}

std::vector<int> C2DPushGraph::GetPoints(int id) const
{
    Lock lock(m_lock);
    // Returns a copy made under the lock, so the caller can read it while refreshes go on. An
    // unknown id and a line without points both give an empty vector.
    const PushGraphLine* line = FindLineConst(id);
    return line ? line->points : std::vector<int>{};
}

PMControl* MakePushGraph(CPMView& view, const CXMLControl& record, const CRect& rect)
{
    auto* c = new C2DPushGraph;
    c->Create(rect, &view, static_cast<UINT>(record.GetId()));
    return c;
}
