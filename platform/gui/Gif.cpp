#include "platform/gui/Gif.h"

#include "platform/gui/Bmp.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Surface.h"

#include <algorithm>
#include <cstring>

namespace platform::gui
{
namespace
{
// A logical screen or image wider or higher than this is no picture for a 320x240 display.
constexpr int kMaxSide = 1024;
// The canvas, the copy kept for "restore to previous" and every composed frame cost a screen
// each: a bound on their pixels keeps a file small in bytes from taking the memory of many
// large pictures.
constexpr size_t kMaxPixels = size_t{8} << 20;
constexpr int kMaxCodes = 4096;

class Reader
{
public:
    explicit Reader(const std::vector<std::uint8_t>& d) : m_d(d) {}
    bool Has(size_t n) const { return m_pos + n <= m_d.size(); }
    std::uint8_t U8() { return Has(1) ? m_d[m_pos++] : (m_bad = true, 0); }
    int U16()
    {
        const int lo = U8();
        return lo | (U8() << 8);
    }
    bool Bad() const { return m_bad; }
    // The data sub-blocks up to their terminator, joined; nothing when one is cut off.
    bool SubBlocks(std::vector<std::uint8_t>* out)
    {
        for (;;)
        {
            const int n = U8();
            if (m_bad) return false;
            if (n == 0) return true;
            if (!Has(static_cast<size_t>(n))) return m_bad = true, false;
            if (out) out->insert(out->end(), m_d.begin() + m_pos, m_d.begin() + m_pos + n);
            m_pos += static_cast<size_t>(n);
        }
    }

private:
    const std::vector<std::uint8_t>& m_d;
    size_t m_pos = 0;
    bool m_bad = false;
};

bool ReadPalette(Reader& r, int entries, std::vector<COLORREF>* out)
{
    if (!r.Has(static_cast<size_t>(entries) * 3)) return false;
    out->resize(static_cast<size_t>(entries));
    for (COLORREF& c : *out)
    {
        const int red = r.U8(), green = r.U8(), blue = r.U8();
        c = RGB(red, green, blue);
    }
    return true;
}

// Row y of an image in the order of its data: interlaced images come in four passes.
std::vector<int> RowOrder(int h, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced)
        for (int y = 0; y < h; ++y)
            rows.push_back(y);
    else
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < h; y += step)
                rows.push_back(y);
    return rows;
}
// Where the colour indices of one image go, in the order of its data: onto the part of the
// image that lies within the screen. Pixels off the screen are not kept.
class ImageSink
{
public:
    ImageSink(Surface& canvas, int left, int top, int w, int h, bool interlaced,
              const std::vector<COLORREF>& palette, int transparent)
        : m_canvas(canvas), m_palette(palette), m_rows(RowOrder(h, interlaced)), m_left(left),
          m_top(top), m_w(w), m_transparent(transparent),
          m_visibleW(std::max(0, std::min(w, canvas.Width() - left)))
    {
        if (m_visibleW > 0)
            for (int r = 0; r < h; ++r)
                if (top + m_rows[static_cast<size_t>(r)] < canvas.Height()) m_lastRow = r;
    }
    // Whether any pixel still to come lands on the screen.
    bool Wanted() const { return m_row <= m_lastRow; }
    // The next index of the data; false once the rest of the image is off the screen.
    bool Put(std::uint8_t index)
    {
        Paint(m_row, m_x, index);
        if (++m_x == m_w) m_x = 0, ++m_row;
        return Wanted();
    }
    // The pixels the data stopped short of, at index 0.
    void FillRest()
    {
        for (; Wanted(); m_x = 0, ++m_row)
            for (; m_x < m_visibleW; ++m_x)
                Paint(m_row, m_x, 0);
    }

private:
    void Paint(int row, int x, int index)
    {
        const int y = m_top + m_rows[static_cast<size_t>(row)];
        if (x >= m_visibleW || y >= m_canvas.Height()) return;
        if (index == m_transparent || index >= static_cast<int>(m_palette.size())) return;
        m_canvas.Pixels()[static_cast<size_t>(y) * static_cast<size_t>(m_canvas.Width()) +
                          static_cast<size_t>(m_left + x)] = m_palette[static_cast<size_t>(index)];
    }

    Surface& m_canvas;
    const std::vector<COLORREF>& m_palette;
    const std::vector<int> m_rows;
    const int m_left, m_top, m_w, m_transparent, m_visibleW;
    int m_lastRow = -1;
    int m_row = 0, m_x = 0;
};

// Variable-length LZW codes of a GIF image into colour indices, until the sink wants no more
// or the stream ends (the sink then fills in the rest).
void Decompress(const std::vector<std::uint8_t>& in, int minSize, ImageSink& sink)
{
    if (!sink.Wanted()) return;
    const int clear = 1 << minSize, end = clear + 1;
    std::uint16_t prefix[kMaxCodes];
    std::uint8_t suffix[kMaxCodes];
    std::uint8_t stack[kMaxCodes + 1];
    for (int i = 0; i < clear; ++i)
        prefix[i] = 0, suffix[i] = static_cast<std::uint8_t>(i);
    int size = minSize + 1, next = clear + 2, prev = -1;
    std::uint8_t first = 0;
    std::uint32_t bits = 0;
    int held = 0;
    size_t pos = 0;
    for (;;)
    {
        while (held < size && pos < in.size())
        {
            bits |= static_cast<std::uint32_t>(in[pos++]) << held;
            held += 8;
        }
        if (held < size) return;
        int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear)
        {
            size = minSize + 1, next = clear + 2, prev = -1;
            continue;
        }
        if (code == end) return;
        if (prev < 0)
        {
            if (code >= clear) return; // a first code must be a colour
            first = static_cast<std::uint8_t>(code);
            if (!sink.Put(first)) return;
            prev = code;
            continue;
        }
        const int in_code = code;
        int depth = 0;
        if (code >= next)
        {
            if (code > next) return; // not yet defined
            stack[depth++] = first;
            code = prev;
        }
        while (code > end)
        {
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        first = suffix[code];
        stack[depth++] = first;
        while (depth > 0)
            if (!sink.Put(stack[--depth])) return;
        if (next < kMaxCodes)
        {
            prefix[next] = static_cast<std::uint16_t>(prev);
            suffix[next] = first;
            if (++next == (1 << size) && size < 12) ++size;
        }
        prev = in_code;
    }
}

std::shared_ptr<Surface> Copy(const Surface& s)
{
    auto c = std::make_shared<Surface>(s.Width(), s.Height());
    c->Pixels() = s.Pixels();
    return c;
}

} // namespace

std::vector<std::shared_ptr<Surface>> DecodeGif(const std::vector<std::uint8_t>& data)
{
    std::vector<std::shared_ptr<Surface>> frames;
    if (data.size() < 13 || (std::memcmp(data.data(), "GIF87a", 6) != 0 &&
                             std::memcmp(data.data(), "GIF89a", 6) != 0))
        return frames;
    Reader r(data);
    for (int i = 0; i < 6; ++i)
        r.U8();
    const int width = r.U16(), height = r.U16();
    const int flags = r.U8(), bgIndex = r.U8();
    r.U8(); // aspect ratio
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return frames;
    std::vector<COLORREF> global;
    if ((flags & 0x80) && !ReadPalette(r, 2 << (flags & 7), &global)) return frames;
    const COLORREF background =
        bgIndex < static_cast<int>(global.size()) ? global[static_cast<size_t>(bgIndex)] : 0;

    auto canvas = std::make_shared<Surface>(width, height, false, background);
    const size_t screenPixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    int disposal = 0, transparent = -1;
    for (;;)
    {
        const int block = r.U8();
        if (r.Bad() || block == 0x3B) break;
        if (block == 0x21)
        {
            const int label = r.U8();
            if (label == 0xF9 && r.Has(6))
            {
                const int n = r.U8();
                const int packed = r.U8();
                r.U16(); // the delay: frames change at each refresh here
                const int index = r.U8();
                if (n != 4) break;
                disposal = (packed >> 2) & 7;
                transparent = (packed & 1) ? index : -1;
            }
            if (!r.SubBlocks(nullptr)) break;
            continue;
        }
        if (block != 0x2C) break;
        const int left = r.U16(), top = r.U16(), w = r.U16(), h = r.U16();
        const int packed = r.U8();
        std::vector<COLORREF> local;
        if ((packed & 0x80) && !ReadPalette(r, 2 << (packed & 7), &local)) break;
        const std::vector<COLORREF>& palette = local.empty() ? global : local;
        const int minSize = r.U8();
        std::vector<std::uint8_t> lzw;
        if (r.Bad() || minSize < 1 || minSize > 11 || !r.SubBlocks(&lzw)) break;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) break;
        // The frames so far, this one, the canvas and the copy restored after it.
        if ((frames.size() + 2 + (disposal == 3 ? 1 : 0)) * screenPixels > kMaxPixels) break;

        const auto previous = disposal == 3 ? Copy(*canvas) : nullptr;
        ImageSink sink(*canvas, left, top, w, h, (packed & 0x40) != 0, palette, transparent);
        Decompress(lzw, minSize, sink);
        sink.FillRest();
        frames.push_back(Copy(*canvas));
        if (disposal == 2)
            canvas->FillRect(CRect(left, top, left + w, top + h), background, canvas->Bounds());
        else if (disposal == 3)
            canvas = previous;
        disposal = 0, transparent = -1;
    }
    return frames;
}

std::vector<HBITMAP> LoadImageFrames(const wchar_t* path)
{
    std::vector<HBITMAP> out;
    const auto data = ReadPictureFile(path);
    if (!data) return out;
    if (auto bmp = DecodeBmp(*data))
    {
        out.push_back(MakeBitmap(bmp));
        return out;
    }
    for (auto& frame : DecodeGif(*data))
        out.push_back(MakeBitmap(frame));
    return out;
}
} // namespace platform::gui
