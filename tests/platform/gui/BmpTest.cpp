// BMP decoding: the formats a splash picture comes in, and what is refused.
#include "GuiFixture.h"
#include "platform/fs/FileSystem.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

using platform::gui::DecodeBmp;

namespace
{
// Writes x at offset o with the lowest byte first, as BMP headers store numbers: 40 becomes 28 00
// 00 00. It overwrites in place, so v must already reach to o + 4.
void Put32(std::vector<std::uint8_t>& v, size_t o, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[o + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& v, size_t o, std::uint16_t x)
{
    v[o] = static_cast<std::uint8_t>(x);
    v[o + 1] = static_cast<std::uint8_t>(x >> 8);
}

// A BMP with the given header fields; rows are given top row first and stored as asked.
std::vector<std::uint8_t> Bmp(int w, int h, int bpp, const std::vector<COLORREF>& palette,
                              const std::vector<std::vector<std::uint8_t>>& rowsTopFirst,
                              bool topDown, std::uint32_t compression = 0)
{
    // Each stored row is padded to a multiple of 4 bytes. A 24-bit row of 3 pixels has 72 bits:
    // (72 + 31) / 32 = 3 words, so 12 bytes, of which 9 are pixels.
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    size_t pal = palette.size() * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and the palette of 4
    // bytes per colour.
    size_t off = 54 + pal;
    std::vector<std::uint8_t> v(off + stride * h, 0);
    v[0] = 'B', v[1] = 'M';
    Put32(v, 2, static_cast<std::uint32_t>(v.size()));
    Put32(v, 10, static_cast<std::uint32_t>(off));
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    // A negative height marks rows stored from the top down. The cast keeps its two's complement
    // bits, so -2 is written as FE FF FF FF.
    Put32(v, 22, static_cast<std::uint32_t>(topDown ? -h : h));
    Put16(v, 26, 1);
    Put16(v, 28, static_cast<std::uint16_t>(bpp));
    Put32(v, 30, compression);
    Put32(v, 46, static_cast<std::uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
    {
        // Palette entries are stored blue, green, red. The fourth byte stays 0 from the initial
        // fill.
        v[54 + i * 4] = GetBValue(palette[i]);
        v[54 + i * 4 + 1] = GetGValue(palette[i]);
        v[54 + i * 4 + 2] = GetRValue(palette[i]);
    }
    for (int r = 0; r < h; ++r)
    {
        // Bottom-up files hold the last row first: with h = 2, the top row 0 goes to stored row 1.
        int stored = topDown ? r : h - 1 - r;
        // Only the given bytes are copied and the padding stays 0. A row must not be longer than
        // the stride, or it would run into the next one.
        std::copy(rowsTopFirst[r].begin(), rowsTopFirst[r].end(),
                  v.begin() + off + stride * stored);
    }
    return v;
}

COLORREF At(const platform::gui::Surface& s, int x, int y)
{
    return s.GetPixel(x, y);
}
} // namespace

TEST(BmpTest, DecodesTheUncompressedFormats)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    // 24-bit bottom-up, 3 x 2: top row red green blue, bottom row blue
    auto b24 = Bmp(3, 2, 24, {},
                   {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 0, 0, 255, 0, 0, 255, 0, 0}}, false);
    auto s = DecodeBmp(b24);
    // The assertion must come first, because the checks below dereference the result.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Width(), 3);
    EXPECT_EQ(At(*s, 0, 0), red);
    EXPECT_EQ(At(*s, 1, 0), green);
    EXPECT_EQ(At(*s, 2, 0), blue);
    // Blue fills the bottom row and red starts the top one, so a decoder that forgets to flip the
    // rows fails here.
    EXPECT_EQ(At(*s, 0, 1), blue);

    // 8-bit palette, top-down
    auto b8 = Bmp(2, 2, 8, {red, green, blue}, {{2, 1}, {0, 0}}, true);
    s = DecodeBmp(b8);
    ASSERT_TRUE(s);
    // The top row holds the indices 2 and 1, which are blue and green in the palette {red, green,
    // blue}.
    EXPECT_EQ(At(*s, 0, 0), blue);
    EXPECT_EQ(At(*s, 1, 0), green);
    EXPECT_EQ(At(*s, 1, 1), red);

    // 1-bit: bits from the top of each byte
    auto b1 = Bmp(3, 1, 1, {RGB(0, 0, 0), RGB(255, 255, 255)}, {{0xA0}}, false);
    s = DecodeBmp(b1);
    ASSERT_TRUE(s);
    // 0xA0 is 1010 0000 in binary, so the three pixels take indices 1, 0, 1: white, black, white.
    EXPECT_EQ(At(*s, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(*s, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(*s, 2, 0), RGB(255, 255, 255));

    // 16-bit 5-5-5
    auto b16 = Bmp(1, 1, 16, {}, {{0x00, 0x7C}}, false);
    s = DecodeBmp(b16);
    ASSERT_TRUE(s);
    // The bytes 00 7C form 0x7C00, whose five red bits are all set. The full value 31 must widen
    // to 255, since a plain shift by 3 would give only 248.
    EXPECT_EQ(At(*s, 0, 0), red);

    // 32-bit
    auto b32 = Bmp(1, 1, 32, {}, {{0x10, 0x20, 0x30, 0x00}}, false);
    s = DecodeBmp(b32);
    ASSERT_TRUE(s);
    // The bytes are stored blue, green, red, so 10 20 30 reads back with red 0x30 and blue 0x10.
    EXPECT_EQ(At(*s, 0, 0), RGB(0x30, 0x20, 0x10));
}

TEST(BmpTest, RefusesWhatItCannotRead)
{
    auto good = Bmp(2, 2, 24, {}, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, false);
    auto truncated = good;
    // The whole file is 54 + 2 * 8 = 70 bytes. Without the last 4, the final stored row lacks two
    // pixel bytes as well as its padding.
    truncated.resize(good.size() - 4);
    // Compression 1 is run-length coding, which is refused even though the file is otherwise well
    // formed.
    auto rle = Bmp(2, 2, 8, {RGB(0, 0, 0)}, {{0, 0}, {0, 0}}, false, 1);
    auto notBmp = good;
    notBmp[0] = 'X';
    auto zeroWidth = good;
    Put32(zeroWidth, 18, 0);
    // The signature alone is right, but the data ends before any header field, so the length has
    // to be checked before those fields are read.
    std::vector<std::uint8_t> tiny = {'B', 'M'};
    for (const auto* d : {&truncated, &rle, &notBmp, &zeroWidth, &tiny})
        EXPECT_FALSE(DecodeBmp(*d));
}

TEST(BmpTest, LoadsADevicePathOfTheDataFolder)
{
    testsupport::TempFolder tmp("ze-bmp");
    const auto& dir = tmp.Path();
    std::filesystem::create_directories(dir / "Windows");
    auto b =
        Bmp(4, 3, 24, {},
            std::vector<std::vector<std::uint8_t>>(3, std::vector<std::uint8_t>(12, 0x80)), false);
    // Stored as "splash.BMP" but loaded below as "Splash.bmp", so the lookup has to ignore case on
    // a host that may not.
    std::ofstream(dir / "Windows" / "splash.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), b.size());
    platform::fs::SetDataRoot(dir);
    HBITMAP h = platform::gui::LoadBmpFile(L"\\Windows\\Splash.bmp");
    ASSERT_NE(h, nullptr);
    // The wrapper does not own the bitmap, so the size is read before DeleteObject frees the
    // handle.
    CBitmap* bmp = CBitmap::FromHandle(h);
    EXPECT_EQ(bmp->GetBitmapDimension(), CSize(4, 3));
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(platform::gui::LoadBmpFile(L"\\Windows\\Missing.bmp"), nullptr);
    // A link is not followed, wherever it leads.
    std::filesystem::create_symlink(dir / "Windows" / "splash.BMP", dir / "Windows" / "Linked.bmp");
    // The link points to the picture that loaded above, so only its being a link can make this
    // fail.
    EXPECT_EQ(platform::gui::LoadBmpFile(L"\\Windows\\Linked.bmp"), nullptr);
}
