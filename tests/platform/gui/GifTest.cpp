// GIF decoding: compressed codes up to 12 bits with the table cleared when full, frames
// composed on the screen with transparency and each disposal, interlaced rows, and what is
// refused or cut short, images clipped to the screen and the memory budget.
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

namespace
{
using Bytes = std::vector<std::uint8_t>;
void Put16(Bytes& d, int v)
{
    d.push_back(static_cast<std::uint8_t>(v));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
}
// A GIF89a header of a width x height screen, palette red, green; green the background.
Bytes Screen(int width, int height)
{
    Bytes d = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(d, width);
    Put16(d, height);
    d.insert(d.end(), {0x80, 1, 0, 255, 0, 0, 0, 255, 0});
    return d;
}
// An image of 2-bit codes; data the LZW bytes, in one sub-block (none: no data at all).
void Image(Bytes& d, int left, int top, int w, int h, const Bytes& data = {}, int disposal = -1)
{
    if (disposal >= 0)
        d.insert(d.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(disposal << 2), 0, 0, 0, 0});
    d.push_back(0x2C);
    for (int v : {left, top, w, h})
        Put16(d, v);
    d.insert(d.end(), {0, 2});
    if (!data.empty()) d.push_back(static_cast<std::uint8_t>(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    d.push_back(0);
}
const Bytes kOneGreen = {0x4C, 0x01}; // clear, index 1, end
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);
} // namespace

// A few bytes per image that declares far more pixels than the screen has: the work and the
// memory go by what lies on the screen.
TEST(GifTest, ImagesLargerThanATinyScreenCostOnlyTheScreen)
{
    Bytes d = Screen(1, 1);
    for (int i = 0; i < 2000; ++i)
        Image(d, 0, 0, 1024, 1024); // clipped to one pixel, left at index 0 (red)
    Image(d, 0, 0, 1, 1, kOneGreen);
    for (int i = 0; i < 8500; ++i)
        Image(d, 0, 0, 8192, 8192); // no picture: the decode ends at the first
    d.push_back(0x3B);
    const auto frames = DecodeGif(d);
    ASSERT_EQ(frames.size(), 2001u);
    int wrong = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        wrong += frames[i]->Width() != 1 || frames[i]->Height() != 1 ||
                 frames[i]->GetPixel(0, 0) != (i < 2000 ? kRed : kGreen);
    EXPECT_EQ(wrong, 0);
}

TEST(GifTest, ImagesPartlyOrWhollyOffTheScreenAreClipped)
{
    auto colour = [](size_t i) {
        const std::uint32_t c = kFour[i];
        return RGB(c >> 16, (c >> 8) & 255, c & 255);
    };
    giftest::Frame out = Fill(3, 2, 6, 5, 0, 2); // then back to the background
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            out.indices[static_cast<size_t>(y) * 6 + x] =
                static_cast<std::uint8_t>(1 + (x + 2 * y) % 3);
    // Interlaced and higher than the screen: rows below it come between rows on it.
    giftest::Frame tall = Fill(0, 0, 2, 11, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 2; ++x)
            tall.indices[static_cast<size_t>(y) * 2 + x] =
                static_cast<std::uint8_t>(1 + (x + y) % 3);
    tall.interlaced = true;
    const giftest::Frame away = Fill(5, 0, 2, 2, 3);
    const auto frames = DecodeGif(giftest::Write(5, 4, kFour, 2, {out, tall, away}));
    ASSERT_EQ(frames.size(), 3u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const bool on = x >= 3 && y >= 2;
            EXPECT_EQ(frames[0]->GetPixel(x, y), colour(on ? 1 + (x - 3 + 2 * (y - 2)) % 3 : 0))
                << x << "," << y;
            const COLORREF second = colour(x < 2 ? 1 + (x + y) % 3 : 0);
            EXPECT_EQ(frames[1]->GetPixel(x, y), second) << x << "," << y;
            EXPECT_EQ(frames[2]->GetPixel(x, y), second) << x << "," << y;
        }
}

TEST(GifTest, ScreensTooLargeForThisDisplayAreRefused)
{
    struct Case
    {
        int w, h;
        size_t frames;
    };
    for (const Case& c : std::initializer_list<Case>{
             {8192, 8192, 0}, {1025, 1, 0}, {1, 1025, 0}, {65535, 65535, 0}, {1024, 1024, 1}})
    {
        Bytes d = Screen(c.w, c.h);
        Image(d, 0, 0, 1, 1, kOneGreen);
        d.push_back(0x3B);
        EXPECT_EQ(DecodeGif(d).size(), c.frames) << c.w << "x" << c.h;
    }
}

// Each frame costs a screen, and so do the canvas and, for "restore to previous", its copy.
TEST(GifTest, TheCanvasAndTheRestoredCopyCountInTheBudget)
{
    for (const auto& [disposal, frames] : {std::pair{-1, 7u}, {3, 6u}})
    {
        Bytes d = Screen(1024, 1024);
        for (int i = 0; i < 10; ++i)
            Image(d, 0, 0, 1, 1, kOneGreen, disposal);
        d.push_back(0x3B);
        EXPECT_EQ(DecodeGif(d).size(), frames) << disposal;
    }
}
