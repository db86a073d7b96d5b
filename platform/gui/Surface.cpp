/*
 * Implements drawing on an in-memory pixel array, together with a list of the texts that are still
 * visible on it. The drawing operations first cut their target down to the clip rectangle and the
 * surface bounds, which keeps the pixel indexing in range, and then write under the surface's
 * mutex. Fills, filled ellipses and plain copies also drop the texts they cover, and a copy
 * between surfaces moves text records along with the pixels. The mutex is not recursive, so
 * helpers that run inside a locked operation must not lock again.
 */
#include "platform/gui/Surface.h"

#include <cmath>
#include <cstdlib>

namespace platform::gui
{
namespace
{
CRect ClipTo(const CRect& r, const CRect& clip, const CRect& bounds)
{
    CRect out = r & clip;
    return out & bounds;
}

// A fill or copy over a text forgets it when it covers the middle of the text's box.
bool Covers(const CRect& area, const TextRun& t)
{
    // For a text box from x = 10 to 50 the middle is x = 30: a fill that ends at right = 30 leaves
    // the text recorded, one that ends at 31 forgets it, provided the middle row is covered too.
    return area.PtInRect(t.rect.CenterPoint());
}

// Blends each 8-bit channel by a / 255; the 127 rounds to the nearest value. Black to 255 at a =
// 128 gives (255 * 128 + 127) / 255 = 128. The two early returns keep full and zero coverage
// exact.
COLORREF Mix(COLORREF dst, COLORREF src, int a)
{
    if (a >= 255) return src;
    if (a <= 0) return dst;
    auto ch = [&](int shift)
    {
        int d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
        return static_cast<COLORREF>((d * (255 - a) + s * a + 127) / 255) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}
} // namespace

// Negative sizes become 0. The pixel array is sized from the clamped members, which works because
// m_w and m_h are declared before m_px.
Surface::Surface(int width, int height, bool mono, COLORREF fill)
    : m_w(std::max(width, 0)), m_h(std::max(height, 0)), m_mono(mono),
      m_px(static_cast<size_t>(m_w) * m_h, fill)
{
}

COLORREF Surface::GetPixel(int x, int y) const
{
    std::lock_guard lk(m_mtx);
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return CLR_INVALID;
    return m_px[static_cast<size_t>(y) * m_w + x];
}

void Surface::SetPixel(int x, int y, COLORREF c, const CRect& clip)
{
    std::lock_guard lk(m_mtx);
    // Intersecting with the bounds protects the index below even when the caller's clip is larger
    // than the surface.
    if (!CRect(clip & Bounds()).PtInRect(CPoint(x, y))) return;
    m_px[static_cast<size_t>(y) * m_w + x] = c & 0xFFFFFF;
}

// The caller holds m_mtx and passes a rectangle already clipped to the surface.
void Surface::FillNoLock(const CRect& r, COLORREF c)
{
    for (int y = r.top; y < r.bottom; ++y)
    {
        COLORREF* row = &m_px[static_cast<size_t>(y) * m_w];
        std::fill(row + r.left, row + r.right, c & 0xFFFFFF);
    }
}

void Surface::FillRect(CRect r, COLORREF c, const CRect& clip)
{
    r.NormalizeRect();
    CRect a = ClipTo(r, clip, Bounds());
    if (a.IsRectEmpty()) return;
    std::lock_guard lk(m_mtx);
    FillNoLock(a, c);
    // Forget only texts the fill really covers.
    std::erase_if(m_texts, [&](const TextRun& t) { return Covers(a, t); });
}

// Takes no lock: Line calls it for each point with m_mtx already held.
void Surface::Stamp(int x, int y, int width, COLORREF c, const CRect& clip)
{
    CRect cl = clip & Bounds();
    if (width <= 1)
    {
        if (cl.PtInRect(CPoint(x, y))) m_px[static_cast<size_t>(y) * m_w + x] = c & 0xFFFFFF;
        return;
    }
    // Disc of diameter width; for 2 this is a 2 x 2 square.
    int lo = -(width / 2), hi = width - 1 - width / 2;
    // An even width has its centre between pixels, hence the half-pixel offset. Width 4 covers
    // offsets -2 to 1, measured as -1.5 to 1.5; a corner gives 4.5 against r * r = 4, so the four
    // corners are left out.
    double r = width / 2.0, off = (width % 2 == 0) ? 0.5 : 0.0;
    for (int dy = lo; dy <= hi; ++dy)
        for (int dx = lo; dx <= hi; ++dx)
        {
            double fx = dx + off, fy = dy + off;
            if (width > 2 && fx * fx + fy * fy > r * r) continue;
            int px = x + dx, py = y + dy;
            if (cl.PtInRect(CPoint(px, py)))
                m_px[static_cast<size_t>(py) * m_w + px] = c & 0xFFFFFF;
        }
}

void Surface::Line(CPoint a, CPoint b, int width, COLORREF c, const CRect& clip, bool includeEnd)
{
    std::lock_guard lk(m_mtx);
    int x = a.x, y = a.y;
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Integer Bresenham for all directions: err tracks the distance from the ideal line and
    // decides whether x, y or both step. From (0,0) to (3,1) it stamps (0,0), (1,0), (2,1) and
    // (3,1).
    int err = dx + dy;
    for (;;)
    {
        bool atEnd = x == b.x && y == b.y;
        if (atEnd && !includeEnd) break;
        Stamp(x, y, width, c, clip);
        if (atEnd) break;
        int e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
}

void Surface::Ellipse(CRect box, int penWidth, bool hasPen, COLORREF pen, bool hasFill,
                      COLORREF fill, const CRect& clip)
{
    box.NormalizeRect();
    if (box.IsRectEmpty()) return;
    CRect cl = ClipTo(box, clip, Bounds());
    if (cl.IsRectEmpty()) return;
    std::lock_guard lk(m_mtx);
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double rx = box.Width() / 2.0, ry = box.Height() / 2.0;
    // Without a pen the ring width is 0 and the fill reaches the outer edge. A pen at least as
    // wide as a half-axis leaves no interior, so everything inside the outline takes the pen
    // colour.
    int pw = hasPen ? std::max(penWidth, 1) : 0;
    double irx = rx - pw, iry = ry - pw;
    for (int y = cl.top; y < cl.bottom; ++y)
        for (int x = cl.left; x < cl.right; ++x)
        {
            // Pixels are tested at their centres, which keeps the shape symmetric in the box.
            double fx = x + 0.5 - cx, fy = y + 0.5 - cy;
            if ((fx * fx) / (rx * rx) + (fy * fy) / (ry * ry) > 1.0) continue;
            bool inner =
                irx > 0 && iry > 0 && (fx * fx) / (irx * irx) + (fy * fy) / (iry * iry) <= 1.0;
            COLORREF* p = &m_px[static_cast<size_t>(y) * m_w + x];
            if (!inner && hasPen)
                *p = pen & 0xFFFFFF;
            else if (hasFill)
                *p = fill & 0xFFFFFF;
        }
    if (hasFill) std::erase_if(m_texts, [&](const TextRun& t) { return Covers(cl, t); });
}

void Surface::BlendMask(int x, int y, int w, int h, int pitch, const std::uint8_t* mask, COLORREF c,
                        const CRect& clip)
{
    CRect a = ClipTo(CRect(x, y, x + w, y + h), clip, Bounds());
    if (a.IsRectEmpty()) return;
    std::lock_guard lk(m_mtx);
    for (int py = a.top; py < a.bottom; ++py)
        for (int px = a.left; px < a.right; ++px)
        {
            // The mask is indexed from the unclipped origin, so clipping skips mask cells instead
            // of shifting the glyph: with x = -3 the first visible pixel reads column 3.
            int cov = mask[(py - y) * pitch + (px - x)];
            if (!cov) continue;
            COLORREF& d = m_px[static_cast<size_t>(py) * m_w + px];
            d = Mix(d, c & 0xFFFFFF, cov);
        }
}

void Surface::Blit(int dx, int dy, int w, int h, Surface& src, int sx, int sy, DWORD rop,
                   COLORREF fg, COLORREF bg, const CRect& clip)
{
    // Destination area limited by clip, the destination and the source bounds.
    CRect d = ClipTo(CRect(dx, dy, dx + w, dy + h), clip, Bounds());
    CRect s = CRect(sx, sy, sx + w, sy + h) & src.Bounds();
    // Moves the usable source area into destination coordinates, so one rectangle d serves both
    // sides.
    s.OffsetRect(dx - sx, dy - sy);
    d &= s;
    if (d.IsRectEmpty()) return;
    // The pixels go through a buffer so that the two mutexes are not held together. This lets a
    // surface be copied onto itself, overlaps included, and avoids a deadlock between opposite
    // copies.
    std::vector<COLORREF> tmp(static_cast<size_t>(d.Width()) * d.Height());
    std::vector<TextRun> texts;
    {
        std::lock_guard lk(src.m_mtx);
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x)
            {
                COLORREF v = src.m_px[static_cast<size_t>(y - dy + sy) * src.m_w + (x - dx + sx)];
                if (src.m_mono) v = (v & 0xFFFFFF) ? bg : fg;
                tmp[static_cast<size_t>(y - d.top) * d.Width() + (x - d.left)] = v & 0xFFFFFF;
            }
        for (const TextRun& t : src.m_texts)
        {
            CRect r = t.rect;
            r.OffsetRect(dx - sx, dy - sy);
            if (!CRect(r & d).IsRectEmpty()) texts.push_back({t.text, r & d, t.color});
        }
    }
    std::lock_guard lk(m_mtx);
    for (int y = d.top; y < d.bottom; ++y)
        for (int x = d.left; x < d.right; ++x)
        {
            COLORREF& o = m_px[static_cast<size_t>(y) * m_w + x];
            COLORREF v = tmp[static_cast<size_t>(y - d.top) * d.Width() + (x - d.left)];
            switch (rop)
            {
            case SRCAND:
                o &= v;
                break;
            case SRCPAINT:
                o |= v;
                break;
            case SRCINVERT:
                o ^= v;
                break;
            default:
                o = v;
                break;
            }
        }
    // Old texts must go before the carried ones are added, or this would erase the new records as
    // well.
    if (rop == SRCCOPY) std::erase_if(m_texts, [&](const TextRun& t) { return Covers(d, t); });
    for (auto& t : texts)
        m_texts.push_back(std::move(t));
}

void Surface::AddText(const std::wstring& text, const CRect& rect, COLORREF color,
                      const CRect& clip)
{
    CRect r = ClipTo(rect, clip, Bounds());
    if (r.IsRectEmpty() || text.empty()) return;
    std::lock_guard lk(m_mtx);
    m_texts.push_back({text, r, color & 0xFFFFFF});
}

void Surface::ForgetTexts(const CRect& r)
{
    std::lock_guard lk(m_mtx);
    std::erase_if(m_texts, [&](const TextRun& t) { return Covers(r, t); });
}

std::vector<TextRun> Surface::Texts() const
{
    // Returns a copy, so the caller can go through it while other threads draw.
    std::lock_guard lk(m_mtx);
    return m_texts;
}

std::shared_ptr<Surface> Screen()
{
    // Created on first use; the static pointer keeps the frame buffer alive between callers.
    static std::shared_ptr<Surface> screen = std::make_shared<Surface>(kScreenWidth, kScreenHeight);
    return screen;
}
} // namespace platform::gui
