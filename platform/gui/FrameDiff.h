#pragma once
// What changed on a frame since it was last presented. The pixels are compared with a
// copy of the presented frame, so a repaint that draws what was there presents nothing.
#include "platform/gui/GuiTypes.h"

#include <vector>

namespace platform::gui
{
class Surface;

class FrameDiff
{
public:
    // At most this many rectangles: nearer bands are joined beyond it.
    static constexpr std::size_t kMaxRects = 8;
    // Changed rows this close together make one band.
    static constexpr int kJoinRows = 4;

    // The changed parts of frame (the caller holds its lock), in bands of rows top to
    // bottom, each as wide as its changes; empty when nothing changed. The copy takes them,
    // so the next call reports only what changes after this one. The first call (and the
    // first after Reset) reports the whole frame.
    std::vector<CRect> Take(const Surface& frame);
    void Reset() { m_last.clear(); }

private:
    std::vector<COLORREF> m_last;
    int m_w = 0, m_h = 0;
};
} // namespace platform::gui
