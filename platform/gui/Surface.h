#pragma once
// A pixel surface (the frame buffer or a bitmap) and the raster operations on it.
// Pixels are COLORREF values (0x00BBGGRR). Every operation takes a clip rectangle in
// surface coordinates and locks the surface, so the screen can be drawn from any thread.
// Each surface also keeps the texts drawn on it (for the test probes): a fill or a copy
// over the middle of a text forgets it, a copy carries the source's texts along.
#include "platform/gui/GuiTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::gui
{
struct TextRun
{
    std::wstring text;
    CRect rect; // the line box, surface coordinates
    COLORREF color = 0;
};

class Surface
{
public:
    Surface(int width, int height, bool mono = false, COLORREF fill = 0);

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    bool IsMono() const { return m_mono; }
    CRect Bounds() const { return CRect(0, 0, m_w, m_h); }

    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c, const CRect& clip);
    void FillRect(CRect r, COLORREF c, const CRect& clip);
    // A span-free pen stamp: a disc of the given width centred on (x, y).
    void Stamp(int x, int y, int width, COLORREF c, const CRect& clip);
    // Line from a to b; the end point is drawn only when includeEnd.
    void Line(CPoint a, CPoint b, int width, COLORREF c, const CRect& clip, bool includeEnd);
    // Ellipse in the bounding box: interior in fill (when hasFill), ring of penWidth in pen.
    void Ellipse(CRect box, int penWidth, bool hasPen, COLORREF pen, bool hasFill, COLORREF fill,
                 const CRect& clip);
    // Blends a coverage mask (0..255) of size w x h at (x, y) in colour c.
    void BlendMask(int x, int y, int w, int h, int pitch, const std::uint8_t* mask, COLORREF c,
                   const CRect& clip);
    // Copies src's rectangle at (sx, sy) to (dx, dy). Mono sources map black to fg and white
    // to bg; rop is SRCCOPY, SRCAND, SRCPAINT or SRCINVERT.
    void Blit(int dx, int dy, int w, int h, Surface& src, int sx, int sy, DWORD rop, COLORREF fg,
              COLORREF bg, const CRect& clip);

    // Text bookkeeping for probes.
    void AddText(const std::wstring& text, const CRect& rect, COLORREF color, const CRect& clip);
    void ForgetTexts(const CRect& r);
    std::vector<TextRun> Texts() const;

    // Raw access (caller holds Lock()).
    std::mutex& Mutex() const { return m_mtx; }
    std::vector<COLORREF>& Pixels() { return m_px; }
    const std::vector<COLORREF>& Pixels() const { return m_px; }

private:
    void FillNoLock(const CRect& r, COLORREF c);
    int m_w, m_h;
    bool m_mono;
    std::vector<COLORREF> m_px;
    std::vector<TextRun> m_texts;
    mutable std::mutex m_mtx;
};

// The one 320 x 240 frame buffer.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
std::shared_ptr<Surface> Screen();
} // namespace platform::gui
