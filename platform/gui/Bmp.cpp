/*
 * Turns BMP bytes into a Surface and picture files into bitmap handles. LoadBmpFile chains
 * ReadPictureFile, DecodeBmp and MakeBitmap, and a failed read or decode comes out as null.
 * DecodeBmp checks header, masks, palette and pixel array against the data size first, because
 * U32, U16 and the pixel loop index without checks of their own.
 */
#include "platform/gui/Bmp.h"

#include "platform/fs/FileSystem.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Surface.h"
#include "platform/text/CString.h"

#include <fstream>
#include <iterator>

namespace platform::gui
{
namespace
{
std::uint32_t U32(const std::vector<std::uint8_t>& d, size_t o)
{
    // The top byte is widened to unsigned first, since 0x80 or more shifted by 24 does not fit an
    // int.
    return d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | (static_cast<std::uint32_t>(d[o + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& d, size_t o)
{
    return static_cast<std::uint16_t>(d[o] | (d[o + 1] << 8));
}

// Scales a masked channel to 8 bits.
int Channel(std::uint32_t v, std::uint32_t mask)
{
    // Without a set bit the search for the shift below would find no end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t m = mask >> shift;
    int bits = 0;
    while ((m >> bits) & 1)
        ++bits;
    std::uint32_t x = (v & mask) >> shift;
    // Wide channels drop their low bits; narrow ones are scaled with rounding. With mask 0x03E0, m
    // is 31, and a channel value of 16 gives (4080 + 15) / 31 = 132.
    return bits >= 8 ? static_cast<int>(x >> (bits - 8)) : static_cast<int>((x * 255 + m / 2) / m);
}
} // namespace

std::shared_ptr<Surface> DecodeBmp(const std::vector<std::uint8_t>& d)
{
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return nullptr;
    std::uint32_t pixOff = U32(d, 10);
    std::uint32_t hdr = U32(d, 14);
    // A header of at least 40 bytes within the data means at least 54 bytes, which covers the
    // fixed fields read below.
    if (hdr < 40 || 14 + static_cast<size_t>(hdr) > d.size()) return nullptr;
    std::int32_t w = static_cast<std::int32_t>(U32(d, 18));
    std::int32_t h = static_cast<std::int32_t>(U32(d, 22));
    int bpp = U16(d, 28);
    std::uint32_t comp = U32(d, 30);
    std::uint32_t used = U32(d, 46);
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    std::uint32_t rm = 0, gm = 0, bm = 0;
    if (comp == 3) // bit fields
    {
        // Headers of 52 bytes or more contain the masks; after a shorter one they follow directly.
        size_t mo = hdr >= 52 ? 54 : 14 + hdr;
        if (mo + 12 > d.size()) return nullptr;
        rm = U32(d, mo), gm = U32(d, mo + 4), bm = U32(d, mo + 8);
    }
    else if (comp != 0)
        return nullptr;
    else if (bpp == 16)
        rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
    else if (bpp == 32)
        rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
    // Must precede the palette and pixel code: a depth of 0 would divide by zero in 8 / bpp.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;

    std::vector<COLORREF> palette;
    if (bpp <= 8)
    {
        // A count of 0 stands for the full palette, 16 entries at 4 bits.
        size_t n = used ? used : (1u << bpp);
        size_t po = 14 + hdr + (comp == 3 && hdr == 40 ? 12 : 0);
        if (n > 256 || po + n * 4 > d.size()) return nullptr;
        for (size_t i = 0; i < n; ++i)
            palette.push_back(RGB(d[po + i * 4 + 2], d[po + i * 4 + 1], d[po + i * 4]));
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and give a stride of 16.
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // pixOff is tested first so that the subtraction cannot wrap around.
    if (pixOff > d.size() || stride * h > d.size() - pixOff) return nullptr;

    auto s = std::make_shared<Surface>(w, h);
    auto& px = s->Pixels();
    for (int row = 0; row < h; ++row)
    {
        const std::uint8_t* p = &d[pixOff + stride * row];
        int y = topDown ? row : h - 1 - row;
        for (int x = 0; x < w; ++x)
        {
            COLORREF c = 0;
            if (bpp <= 8)
            {
                int per = 8 / bpp;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                int idx = (p[x / per] >> ((per - 1 - x % per) * bpp)) & ((1 << bpp) - 1);
                // A palette may be shorter than the depth allows; indices past its end become
                // black.
                c = idx < static_cast<int>(palette.size()) ? palette[idx] : 0;
            }
            else if (bpp == 24)
                c = RGB(p[x * 3 + 2], p[x * 3 + 1], p[x * 3]);
            else
            {
                std::uint32_t v = bpp == 16
                                      ? static_cast<std::uint32_t>(p[x * 2] | (p[x * 2 + 1] << 8))
                                      : static_cast<std::uint32_t>(
                                            p[x * 4] | (p[x * 4 + 1] << 8) | (p[x * 4 + 2] << 16) |
                                            (static_cast<std::uint32_t>(p[x * 4 + 3]) << 24));
                c = RGB(Channel(v, rm), Channel(v, gm), Channel(v, bm));
            }
            px[static_cast<size_t>(y) * w + x] = c;
        }
    }
    return s;
}

std::optional<std::vector<std::uint8_t>> ReadPictureFile(const wchar_t* path)
{
    if (!path || !*path) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (path[0] == L'\\')
    {
        // Through the data folder's rules (no link is followed).
        auto bytes = platform::fs::ReadFile(path);
        if (!bytes) return std::nullopt;
        data.assign(bytes->begin(), bytes->end());
    }
    else
    {
        std::ifstream f(std::filesystem::path(WideToUtf8(path)), std::ios::binary);
        if (!f) return std::nullopt;
        // An empty host file yields an empty vector, not nullopt; DecodeBmp then refuses it by
        // size.
        data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return data;
}

HBITMAP LoadBmpFile(const wchar_t* path)
{
    const auto data = ReadPictureFile(path);
    auto s = data ? DecodeBmp(*data) : nullptr;
    return s ? MakeBitmap(s) : nullptr;
}
} // namespace platform::gui
