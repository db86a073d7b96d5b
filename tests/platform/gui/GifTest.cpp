// GIF decoding: compressed codes up to 12 bits with the table cleared when full, frames
// composed on the screen with transparency and each disposal, interlaced rows, and what is
// refused or cut short.
#include "GifWriter.h"
#include "GuiFixture.h"

#include "platform/gui/Gif.h"

#include <cstdint>

using platform::gui::DecodeGif;

namespace
{
std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}
giftest::Frame Fill(int left, int top, int w, int h, std::uint8_t index, int disposal = 0)
{
    giftest::Frame f;
    f.left = left, f.top = top, f.w = w, f.h = h, f.disposal = disposal;
    f.indices.assign(static_cast<size_t>(w) * h, index);
    return f;
}
const std::vector<std::uint32_t> kFour = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0),
                                          Rgb(0, 0, 255)};
} // namespace

TEST(GifTest, ManyColoursThroughEveryCodeWidth)
{
    // 256 colours in a pattern that fills the table several times over.
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(Rgb(i, 255 - i, (i * 37) & 255));
    giftest::Frame f = Fill(0, 0, 200, 150, 0);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            f.indices[static_cast<size_t>(y) * 200 + x] =
                static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 5) % 256);
    const auto frames = DecodeGif(giftest::Write(200, 150, palette, 8, {f}));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0]->Width(), 200);
    ASSERT_EQ(frames[0]->Height(), 150);
    int wrong = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const std::uint32_t c = palette[f.indices[static_cast<size_t>(y) * 200 + x]];
            wrong += frames[0]->GetPixel(x, y) != RGB(c >> 16, (c >> 8) & 255, c & 255);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(GifTest, TheSmallestFileOfAnyWriter)
{
    // One transparent pixel, as countless pages carry it.
    const std::vector<std::uint8_t> pixel = {
        'G', 'I', 'F', '8', '9', 'a', 1,    0,    1, 0, 0x80, 0,    0, 0xFF, 0xFF,
        0xFF, 0,  0,   0,   0x21, 0xF9, 4,   1,    0, 0, 0,    0,    0x2C, 0, 0,
        0,    0,  1,   0,   1,    0,    0,   2,    2, 0x44, 1, 0, 0x3B};
    const auto frames = DecodeGif(pixel);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->Width(), 1);
    // Transparent over the white background.
    EXPECT_EQ(frames[0]->GetPixel(0, 0), RGB(255, 255, 255));
}

TEST(GifTest, FramesAreComposedAsAViewerShowsThem)
{
    giftest::Frame red = Fill(0, 0, 8, 8, 1);
    giftest::Frame green = Fill(2, 2, 4, 4, 2, 2); // then back to the background
    green.transparent = 0;
    green.indices[0] = 0;                                 // shows the red below
    const giftest::Frame blue = Fill(0, 0, 2, 2, 3, 3);   // then the screen before it
    const giftest::Frame last = Fill(7, 7, 1, 1, 2);
    const auto frames = DecodeGif(giftest::Write(8, 8, kFour, 2, {red, green, blue, last}, 3));
    ASSERT_EQ(frames.size(), 4u);
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255);
    struct Probe
    {
        int frame, x, y;
        COLORREF c;
    };
    for (const Probe& p : std::initializer_list<Probe>{
             {0, 4, 4, R},
             {1, 2, 2, R}, // transparent
             {1, 3, 2, G},
             {1, 0, 0, R},
             {2, 0, 0, B},
             {2, 3, 3, B}, // the green area restored to the background (blue, index 3)
             {2, 7, 0, R},
             {3, 0, 0, R}, // the blue frame disposed of: the red screen before it
             {3, 3, 3, B},
             {3, 7, 7, G}})
        EXPECT_EQ(frames[static_cast<size_t>(p.frame)]->GetPixel(p.x, p.y), p.c)
            << p.frame << " " << p.x << "," << p.y;
}

TEST(GifTest, InterlacedRowsComeInFourPasses)
{
    giftest::Frame f = Fill(0, 0, 3, 11, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x)
            f.indices[static_cast<size_t>(y) * 3 + x] = static_cast<std::uint8_t>(y % 4);
    f.interlaced = true;
    const auto frames = DecodeGif(giftest::Write(3, 11, kFour, 2, {f}));
    ASSERT_EQ(frames.size(), 1u);
    for (int y = 0; y < 11; ++y)
    {
        const std::uint32_t c = kFour[static_cast<size_t>(y % 4)];
        EXPECT_EQ(frames[0]->GetPixel(1, y), RGB(c >> 16, (c >> 8) & 255, c & 255)) << y;
    }
}

TEST(GifTest, RefusedAndCutShortFiles)
{
    const std::vector<std::uint8_t> two =
        giftest::Write(4, 4, kFour, 2, {Fill(0, 0, 4, 4, 1), Fill(0, 0, 4, 4, 2)});
    EXPECT_EQ(DecodeGif(two).size(), 2u);
    // Cut inside the second image: the first frame stays.
    EXPECT_EQ(DecodeGif(std::vector<std::uint8_t>(two.begin(), two.end() - 4)).size(), 1u);
    // Any cut never reads past the end.
    for (size_t n = 0; n < two.size(); ++n)
        EXPECT_LE(DecodeGif(std::vector<std::uint8_t>(two.begin(), two.begin() + n)).size(), 2u);
    std::vector<std::uint8_t> bad = two;
    bad[0] = 'B';
    EXPECT_TRUE(DecodeGif(bad).empty());
    bad = two;
    bad[6] = bad[7] = 0; // no screen width
    EXPECT_TRUE(DecodeGif(bad).empty());
    // Codes that name entries not yet made end the image without reading astray.
    std::vector<std::uint8_t> garbage = two;
    for (size_t i = 40; i < garbage.size() - 1; ++i)
        if (garbage[i] != 0) garbage[i] = static_cast<std::uint8_t>(garbage[i] * 31 + 7);
    EXPECT_LE(DecodeGif(garbage).size(), 2u);
}
