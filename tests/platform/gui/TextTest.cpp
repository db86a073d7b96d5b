// Fonts, text extents, DrawText alignment and line breaks, TextOut, and the PNG output.
#include "GuiFixture.h"

#include "platform/gui/FontEngine.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <png.h>

using platform::gui::probe::FindText;
using platform::gui::probe::InkBox;
using platform::gui::probe::TextIn;

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A positive height asks for the full cell height, not the height of the letters. A failed
// assertion here leaves only this helper, and the calling test goes on.
void MakeFont(CFont& f, int height, int weight = 0)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::wcscpy(lf.lfFaceName, L"Arial");
    ASSERT_TRUE(f.CreateFontIndirect(&lf));
}

// A window that runs a drawing function in its paint handler.
class DrawWnd : public CWnd
{
public:
    std::function<void(CDC&, const CRect&)> draw;
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        // The white ground gives InkBox a known background, so other colours found there count as
        // ink.
        dc.FillSolidRect(&r, kWhite);
        if (draw) draw(dc, r);
    }
};

class TextTest : public GuiTest
{
protected:
    // The function is set before the window exists, so the first paint already runs it, and its
    // results are ready when Show returns. It often captures the test's locals by reference, so
    // the window must not paint again after the test body ends.
    void Show(CRect r, std::function<void(CDC&, const CRect&)> fn)
    {
        w.draw = std::move(fn);
        ASSERT_TRUE(w.Create(nullptr, L"", WS_VISIBLE, r, nullptr, 0));
        Pump();
    }
    void TearDown() override
    {
        // A test that never calls Show gets here without a window having been created.
        w.DestroyWindow();
        GuiTest::TearDown();
    }
    DrawWnd w;
};
} // namespace

TEST(FontTest, ExtentHeightIsTheCellHeight)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    for (int h : {1, 8, 14, 18, 26, 40, 120})
        for (int weight : {FW_NORMAL, FW_BOLD})
        {
            CFont f;
            MakeFont(f, h, weight);
            dc.SelectObject(&f);
            CSize s = dc.GetTextExtent(L"0.123 mW");
            EXPECT_EQ(s.cy, h) << h;
            TEXTMETRIC tm;
            dc.GetTextMetrics(&tm);
            // Ascent and descent must add up to the requested height exactly, with no rounding
            // gap, even at a height of 1.
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, h);
            // The font is destroyed at the end of each round, so it is taken out of the
            // longer-lived context first.
            dc.SelectStockObject(SYSTEM_FONT);
        }
}

TEST(FontTest, WidthsGrowWithHeightAndWeightAndMatchTheMetricFont)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont r18, b18, r19;
    MakeFont(r18, 18);
    MakeFont(b18, 18, FW_BOLD);
    MakeFont(r19, 19);
    auto width = [&](CFont& f, const wchar_t* t)
    {
        // The font stays selected afterwards, which is why the default font has to be selected
        // explicitly further down.
        dc.SelectObject(&f);
        return dc.GetTextExtent(t).cx;
    };
    EXPECT_LT(width(r18, L"Power"), width(b18, L"Power"));
    // One pixel more in height may round to the same width, so equality is allowed. Bold must be
    // strictly wider.
    EXPECT_LE(width(r18, L"Power"), width(r19, L"Power"));
    EXPECT_EQ(width(r18, L""), 0);
    // Arial-compatible digits: all the same width.
    EXPECT_EQ(width(r18, L"1111"), width(r18, L"8888"));
    // The default font is 14 pixels high.
    dc.SelectStockObject(SYSTEM_FONT);
    EXPECT_EQ(dc.GetTextExtent(L"x").cy, platform::gui::kDefaultFontHeight);
    LOGFONT back;
    r18.GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, 18);
    EXPECT_STREQ(back.lfFaceName, L"Arial");
}

TEST_F(TextTest, SpecialGlyphsHaveInk)
{
    CFont f;
    MakeFont(f, 26);
    Show(CRect(0, 0, 320, 60),
         [&](CDC& dc, const CRect&)
         {
             dc.SelectObject(&f);
             dc.TextOut(10, 10, CString(L"\u00B5"));
             dc.TextOut(60, 10, CString(L"\u00B2"));
             dc.TextOut(110, 10, CString(L"\u2212"));
         });
    for (int x : {10, 60, 110})
    {
        // Each box is one text cell, 26 pixels high from y 10, and wide enough for the single
        // glyph drawn at its left edge.
        CRect ink = InkBox(CRect(x, 10, x + 40, 36), kWhite);
        EXPECT_FALSE(ink.IsRectEmpty()) << x;
    }
    // The superscript sits high, the minus in the middle.
    EXPECT_LT(InkBox(CRect(60, 10, 100, 36), kWhite).bottom, 26);
    CRect minus = InkBox(CRect(110, 10, 150, 36), kWhite);
    EXPECT_LE(minus.Height(), 3);
}

TEST_F(TextTest, DrawTextAlignsHorizontallyAndCentresSingleLines)
{
    CFont f;
    MakeFont(f, 18);
    CRect box(10, 10, 210, 50);
    struct Case
    {
        UINT fmt;
        int expectLeft; // -1: right edge check, -2: centred
        int expectTop;
    };
    int w18 = 0;
    Show(CRect(0, 0, 320, 240),
         [&](CDC& dc, const CRect&)
         {
             dc.SelectObject(&f);
             // Measured inside the paint handler, where the font is selected, and used after Show
             // to work out the expected boxes.
             w18 = dc.GetTextExtent(L"Abc").cx;
             CRect r = box;
             dc.DrawText(L"Abc", -1, &r, DT_LEFT);
             // The 200 x 40 box moves down by 50 for each case, which puts the tops at 10, 60,
             // 110, 160 and 210.
             r.OffsetRect(0, 50);
             dc.DrawText(L"Abc", -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
             r.OffsetRect(0, 50);
             dc.DrawText(L"Abc", -1, &r, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
             r.OffsetRect(0, 50);
             dc.DrawText(L"Abc", -1, &r, DT_RIGHT | DT_VCENTER); // no single line: centred too
             r.OffsetRect(0, 50);
             dc.DrawText(L"Two\r\nlines", -1, &r, DT_LEFT | DT_VCENTER); // the block is centred
         });
    auto texts = platform::gui::probe::Texts();
    // Five calls give six entries, because the text with a line break is recorded as two.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].rect, CRect(10, 10, 10 + w18, 28));
    // Centring leaves (40 - 18) / 2 = 11 pixels above the text, so it runs from 71 to 89.
    EXPECT_EQ(texts[1].rect,
              CRect(10 + (200 - w18) / 2, 60 + 11, 10 + (200 - w18) / 2 + w18, 60 + 29));
    // Bottom alignment puts all of the spare 22 pixels above the text.
    EXPECT_EQ(texts[2].rect, CRect(210 - w18, 110 + 22, 210, 150));
    EXPECT_EQ(texts[3].rect, CRect(210 - w18, 160 + 11, 210, 160 + 29));
    EXPECT_EQ(texts[4].rect.top, 210 + 2); // 36 of 40 pixels, centred
    EXPECT_EQ(texts[5].rect.top, 210 + 20);
    // The glyphs are inside their boxes.
    for (const auto& t : texts)
    {
        CRect ink = InkBox(t.rect, kWhite);
        EXPECT_FALSE(ink.IsRectEmpty());
        // The union with the ink equals the text box only if no ink lies outside it.
        EXPECT_EQ(CRect(ink | t.rect), t.rect);
    }
}

TEST_F(TextTest, LinesBreakAtCrLfUnlessSingleLineAndTextIsClipped)
{
    CFont f;
    MakeFont(f, 14);
    int height = 0;
    CRect calc(0, 0, 100, 0);
    Show(CRect(0, 0, 320, 240),
         [&](CDC& dc, const CRect&)
         {
             dc.SelectObject(&f);
             CRect r(10, 10, 150, 100);
             height = dc.DrawText(L"Dual\r\nline\nthree", -1, &r, DT_CENTER);
             CRect s(10, 120, 300, 140);
             dc.DrawText(L"one\r\nline", -1, &s, DT_LEFT | DT_SINGLELINE);
             CRect clip(10, 160, 40, 170); // narrower and lower than the text
             dc.DrawText(L"Clipped text", -1, &clip, DT_LEFT);
             // DT_CALCRECT only measures: nothing is drawn, and the rectangle is enlarged to two
             // lines of 14, hence the bottom of 28.
             dc.DrawText(L"a\r\nb", -1, &calc, DT_CALCRECT);
         });
    // Both kinds of line break count, so there are three lines of 14 pixels.
    EXPECT_EQ(height, 42);
    EXPECT_EQ(calc.bottom, 28);
    // TextIn joins separate lines with a bar. The area stops at y 110 to leave out the texts drawn
    // lower down.
    EXPECT_EQ(TextIn(CRect(0, 0, 320, 110)), L"Dual|line|three");
    CRect line2;
    ASSERT_TRUE(FindText(L"line", &line2));
    EXPECT_EQ(line2.top, 24);
    // In single-line mode the break characters are dropped and the two parts run together.
    EXPECT_TRUE(FindText(L"oneline"));
    CRect clipped;
    ASSERT_TRUE(FindText(L"Clipped text", &clipped));
    // The recorded box is the visible part of the text, not its full extent.
    EXPECT_EQ(clipped, CRect(10, 160, 40, 170));
    EXPECT_TRUE(InkBox(CRect(40, 150, 120, 180), kWhite).IsRectEmpty());
}

TEST_F(TextTest, TextOutAlignsToTheRightAndOpaqueFillsTheBox)
{
    CFont f;
    MakeFont(f, 18);
    int w = 0;
    Show(CRect(0, 0, 320, 240),
         [&](CDC& dc, const CRect&)
         {
             dc.SelectObject(&f);
             w = dc.GetTextExtent(L"Val: 1.2 mW").cx;
             dc.SetBkMode(TRANSPARENT);
             // With right alignment the x passed to TextOut is the right edge, so the text spans
             // 264 - w to 264.
             dc.SetTextAlign(TA_RIGHT | TA_TOP);
             dc.TextOut(264, 2, CString(L"Val: 1.2 mW"));
             dc.SetTextAlign(TA_LEFT | TA_TOP);
             dc.SetBkMode(OPAQUE);
             dc.SetBkColor(RGB(0, 0, 255));
             dc.SetTextColor(RGB(255, 255, 0));
             dc.TextOut(6, 40, CString(L"100%"));
         });
    CRect r;
    ASSERT_TRUE(FindText(L"Val: 1.2 mW", &r));
    EXPECT_EQ(r, CRect(264 - w, 2, 264, 20));
    CRect p;
    ASSERT_TRUE(FindText(L"100%", &p));
    // In opaque mode the whole text cell is filled first, so its corner has the background colour
    // although no glyph reaches it.
    EXPECT_EQ(platform::gui::probe::Pixel(p.left, p.top), RGB(0, 0, 255));
    EXPECT_GT(platform::gui::probe::CountPixels(p, RGB(255, 255, 0)), 10);
}

TEST_F(TextTest, FillingOverTextForgetsItAndBlitCarriesIt)
{
    Show(CRect(0, 0, 320, 240),
         [&](CDC& dc, const CRect&)
         {
             // double buffered, as the controls do
             CDC mem;
             mem.CreateCompatibleDC(&dc);
             CBitmap bmp;
             bmp.CreateCompatibleBitmap(&dc, 100, 30);
             CBitmap* old = mem.SelectObject(&bmp);
             mem.FillSolidRect(0, 0, 100, 30, kWhite);
             mem.TextOut(2, 2, CString(L"Buffered"));
             mem.TextOut(50, 2, CString(L"gone"));
             // Covers the second text completely, so its record must vanish along with its pixels.
             mem.FillSolidRect(50, 0, 50, 30, kWhite);
             // Recorded texts travel with the pixels and are shifted by the target offset: (2,2)
             // becomes (102,102).
             dc.BitBlt(100, 100, 100, 30, &mem, 0, 0, SRCCOPY);
             // bmp is destroyed before mem, so it is taken out of the context first.
             mem.SelectObject(old);
         });
    EXPECT_TRUE(FindText(L"Buffered"));
    EXPECT_FALSE(FindText(L"gone"));
    CRect r;
    FindText(L"Buffered", &r);
    EXPECT_EQ(r.TopLeft(), CPoint(102, 102));
}

TEST_F(TextTest, StaticControlDrawsItsTextAligned)
{
    CStatic s;
    EXPECT_FALSE(s.Create(L"Label", WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(0, 0, 100, 20),
                          nullptr)); // needs a parent
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    ASSERT_TRUE(s.Create(L"Label", WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(0, 0, 100, 20), &frame));
    Pump();
    CRect r;
    ASSERT_TRUE(FindText(L"Label", &r));
    // SS_RIGHT puts the end of the text at the control's right edge.
    EXPECT_EQ(r.right, 100);
    frame.DestroyWindow();
}

TEST_F(TextTest, PngOfTheScreenReadsBack)
{
    CFont big, bold;
    MakeFont(big, 26);
    MakeFont(bold, 18, FW_BOLD);
    Show(CRect(0, 0, 320, 240),
         [&](CDC& dc, const CRect& rc)
         {
             dc.FillSolidRect(&rc, RGB(0, 0, 64));
             dc.SetBkMode(TRANSPARENT);
             dc.SetTextColor(RGB(255, 255, 0));
             dc.SelectObject(&big);
             CRect r(0, 20, 320, 60);
             dc.DrawText(L"12.345 \u00B5W/cm\u00B2", -1, &r,
                         DT_CENTER | DT_SINGLELINE | DT_VCENTER);
             dc.SelectObject(&bold);
             dc.SetTextColor(kWhite);
             dc.TextOut(10, 80, CString(L"Range: Auto  \u22120.5 dBm"));
             dc.SelectStockObject(SYSTEM_FONT);
             dc.TextOut(10, 110, CString(L"Hint:Press left/right arrow key to switch channels"));
             CPen pen(PS_SOLID, 2, RGB(0, 255, 0));
             dc.SelectObject(&pen);
             dc.MoveTo(10, 150);
             dc.LineTo(310, 150);
             CBrush br(RGB(255, 0, 0));
             dc.SelectObject(&br);
             dc.Ellipse(140, 170, 180, 210);
             dc.SelectStockObject(BLACK_PEN);
             dc.SelectStockObject(WHITE_BRUSH);
         });
    testsupport::TempFolder tmp("ze-gui-text");
    auto path = (tmp / "text.png").string();
    ASSERT_TRUE(platform::gui::probe::SavePng(path));
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    EXPECT_EQ(png_get_image_width(png, info), 320u);
    EXPECT_EQ(png_get_image_height(png, info), 240u);
    png_bytepp rows = png_get_rows(png, info);
    auto at = [&](int x, int y)
    {
        png_bytep p = rows[y] + x * 3;
        return RGB(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(160, 190), RGB(255, 0, 0));
    EXPECT_EQ(at(5, 5), RGB(0, 0, 64));
    EXPECT_EQ(at(100, 150), RGB(0, 255, 0));
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    if (const char* keep = std::getenv("ZE_KEEP_PNG"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
