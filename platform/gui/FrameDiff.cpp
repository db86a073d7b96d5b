/*
 * Finds the changed parts of a frame by comparing it with the copy in m_last. Take gathers changed
 * rows into bands, merges bands down to the limit, and only then copies the resulting rectangles
 * into m_last, which leaves the copy equal to the frame.
 */
#include "platform/gui/FrameDiff.h"

#include "platform/gui/Surface.h"

#include <algorithm>
#include <cstring>

namespace platform::gui
{
std::vector<CRect> FrameDiff::Take(const Surface& frame)
{
    const int w = frame.Width(), h = frame.Height();
    const std::vector<COLORREF>& px = frame.Pixels();
    // Width and height are compared too, since 320x240 and 240x320 have equally many pixels.
    if (m_last.size() != px.size() || m_w != w || m_h != h)
    {
        m_last = px;
        m_w = w;
        m_h = h;
        return {CRect(0, 0, w, h)};
    }
    std::vector<CRect> bands;
    for (int y = 0; y < h; ++y)
    {
        const COLORREF* now = px.data() + static_cast<std::size_t>(y) * w;
        const COLORREF* was = m_last.data() + static_cast<std::size_t>(y) * w;
        // Besides skipping equal rows, this guarantees a differing pixel, which is what stops the
        // two unbounded scans below.
        if (std::memcmp(now, was, sizeof(COLORREF) * w) == 0) continue;
        int left = 0, right = w;
        while (now[left] == was[left])
            ++left;
        while (now[right - 1] == was[right - 1])
            --right;
        // bottom is exclusive: after changed row 10 it is 11, so row 14 joins (gap 3) and row 15
        // starts a new band.
        if (!bands.empty() && y - bands.back().bottom < kJoinRows)
        {
            CRect& b = bands.back();
            b.left = std::min<LONG>(b.left, left);
            b.right = std::max<LONG>(b.right, right);
            b.bottom = y + 1;
        }
        else
            bands.emplace_back(left, y, right, y + 1);
    }
    // Too many bands: the two with the smallest gap between them become one.
    while (bands.size() > kMaxRects)
    {
        std::size_t best = 0;
        for (std::size_t i = 1; i + 1 < bands.size(); ++i)
            if (bands[i + 1].top - bands[i].bottom < bands[best + 1].top - bands[best].bottom)
                best = i;
        // Only neighbours are united, so the bands stay ordered top to bottom.
        bands[best] |= bands[best + 1];
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    for (const CRect& b : bands)
        for (int y = b.top; y < b.bottom; ++y)
        {
            const std::size_t at = static_cast<std::size_t>(y) * w + b.left;
            std::copy_n(px.data() + at, b.Width(), m_last.data() + at);
        }
    return bands;
}
} // namespace platform::gui
