#pragma once
// Writes GIF files for the tests: frames of colour indices with a global palette, each a
// sub-image with its own disposal and transparent index, LZW-compressed with growing codes
// and a clear code when the table fills.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace giftest
{
struct Frame
{
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<std::uint8_t> indices; // w x h, rows top to bottom
    int disposal = 0;
    int transparent = -1;
    bool interlaced = false;
};

inline std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& in, int minSize)
{
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int held = 0;
    int size = minSize + 1;
    auto put = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << held;
        held += size;
        while (held >= 8)
        {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
    };
    const int clear = 1 << minSize, end = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    put(clear);
    int w = -1;
    for (std::uint8_t k : in)
    {
        if (w < 0)
        {
            w = k;
            continue;
        }
        if (auto it = table.find({w, k}); it != table.end())
        {
            w = it->second;
            continue;
        }
        put(w);
        if (next >= (1 << size) && size < 12) ++size;
        if (next < 4095)
            table[{w, k}] = next++;
        else
        {
            put(clear);
            table.clear();
            next = clear + 2;
            size = minSize + 1;
        }
        w = k;
    }
    if (w >= 0) put(w);
    if (next >= (1 << size) && size < 12) ++size;
    put(end);
    if (held > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

// A GIF89a of a width x height screen, a palette of 2^bits colours (r, g, b each) and the
// frames.
inline std::vector<std::uint8_t> Write(int width, int height,
                                       const std::vector<std::uint32_t>& palette, int bits,
                                       const std::vector<Frame>& frames, int background = 0)
{
    std::vector<std::uint8_t> d = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        d.push_back(static_cast<std::uint8_t>(v));
        d.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(width);
    u16(height);
    d.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    d.push_back(static_cast<std::uint8_t>(background));
    d.push_back(0);
    for (int i = 0; i < (1 << bits); ++i)
    {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        d.push_back(static_cast<std::uint8_t>(c >> 16));
        d.push_back(static_cast<std::uint8_t>(c >> 8));
        d.push_back(static_cast<std::uint8_t>(c));
    }
    for (const Frame& f : frames)
    {
        d.insert(d.end(), {0x21, 0xF9, 4});
        d.push_back(static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
        u16(10);
        d.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
        d.push_back(0);
        d.push_back(0x2C);
        u16(f.left);
        u16(f.top);
        u16(f.w);
        u16(f.h);
        d.push_back(f.interlaced ? 0x40 : 0);
        std::vector<std::uint8_t> order = f.indices;
        if (f.interlaced)
        {
            order.clear();
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < f.h; y += step)
                    order.insert(order.end(), f.indices.begin() + y * f.w,
                                 f.indices.begin() + (y + 1) * f.w);
        }
        const int minSize = bits < 2 ? 2 : bits;
        d.push_back(static_cast<std::uint8_t>(minSize));
        const std::vector<std::uint8_t> lzw = Compress(order, minSize);
        for (size_t o = 0; o < lzw.size(); o += 255)
        {
            const size_t n = std::min<size_t>(255, lzw.size() - o);
            d.push_back(static_cast<std::uint8_t>(n));
            d.insert(d.end(), lzw.begin() + static_cast<long>(o), lzw.begin() + static_cast<long>(o + n));
        }
        d.push_back(0);
    }
    d.push_back(0x3B);
    return d;
}
} // namespace giftest
