/*
 * Lets tests look at what the GUI has drawn, by reading the shared screen surface directly.
 * Rectangles for pixel work are in screen coordinates and are first clipped to the surface, so
 * parts outside it are ignored. The loops over raw pixels hold the surface's mutex, which keeps
 * drawing threads that take it out of a scan. Text queries work on the surface's text records
 * instead, through a copied list.
 */
#include "support/Probe.h"

#include "platform/gui/Surface.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <png.h>

namespace platform::gui::probe
{
bool SavePng(const std::string& path)
{
    return SavePng(path, Screen()->Bounds());
}

bool SavePng(const std::string& path, const CRect& area)
{
    auto s = Screen();
    CRect r = area & s->Bounds();
    // Nothing on screen to save: fails before a file is created or truncated.
    if (r.IsRectEmpty()) return false;
    std::vector<png_byte> rgb(static_cast<size_t>(r.Width()) * r.Height() * 3);
    {
        // The lock covers just this copy, so slow file writing does not hold up drawing.
        std::lock_guard lk(s->Mutex());
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
            {
                COLORREF c = s->Pixels()[static_cast<size_t>(y) * s->Width() + x];
                // Source rows are a full screen wide, output rows only the clipped width: with r
                // at (10, 20) and 5 wide, pixel (12, 21) lands at byte (1 * 5 + 2) * 3 = 21.
                png_byte* p = &rgb[(static_cast<size_t>(y - r.top) * r.Width() + (x - r.left)) * 3];
                p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c);
            }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back to this setjmp, so failures while writing also
    // clean up here.
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, r.Width(), r.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < r.Height(); ++y)
        png_write_row(png, &rgb[static_cast<size_t>(y) * r.Width() * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a write failing only now still counts.
    return std::fclose(f) == 0;
}

COLORREF Pixel(int x, int y)
{
    return Screen()->GetPixel(x, y);
}

int CountPixels(const CRect& area, COLORREF c)
{
    auto s = Screen();
    CRect r = area & s->Bounds();
    std::lock_guard lk(s->Mutex());
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += s->Pixels()[static_cast<size_t>(y) * s->Width() + x] == (c & 0xFFFFFF);
    return n;
}

bool AllPixels(const CRect& r, COLORREF c)
{
    CRect a = r & Screen()->Bounds();
    // An area wholly off screen gives false rather than passing with 0 of 0 pixels.
    return !a.IsRectEmpty() && CountPixels(a, c) == a.Width() * a.Height();
}

CRect InkBox(const CRect& area, COLORREF bg)
{
    auto s = Screen();
    CRect r = area & s->Bounds();
    std::lock_guard lk(s->Mutex());
    // Starts empty and grows by one-pixel rectangles; right and bottom are exclusive, so a lone
    // pixel gives a 1x1 box.
    CRect box;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (s->Pixels()[static_cast<size_t>(y) * s->Width() + x] != (bg & 0xFFFFFF))
                box |= CRect(x, y, x + 1, y + 1);
    return box;
}

std::vector<ScreenText> Texts()
{
    std::vector<ScreenText> out;
    for (const auto& t : Screen()->Texts())
        out.push_back({CString(t.text), t.rect, t.color});
    return out;
}

CString TextIn(const CRect& r)
{
    auto all = Texts();
    std::vector<ScreenText> hit;
    for (auto& t : all)
        if (!CRect(t.rect & r).IsRectEmpty()) hit.push_back(t);
    std::stable_sort(hit.begin(), hit.end(),
                     [](const ScreenText& a, const ScreenText& b) {
                         // Tops are compared exactly: a text at top 11 follows one at top 10 even
                         // if it is further left.
                         return a.rect.top != b.rect.top ? a.rect.top < b.rect.top
                                                         : a.rect.left < b.rect.left;
                     });
    CString s;
    for (size_t i = 0; i < hit.size(); ++i)
    {
        if (i) s += L"|";
        s += hit[i].text;
    }
    return s;
}

// Needs the whole text to match and takes the first hit; box is untouched when there is none.
bool FindText(const CString& s, CRect* box)
{
    for (const auto& t : Texts())
        if (t.text == s)
        {
            if (box) *box = t.rect;
            return true;
        }
    return false;
}

void ClearScreen(COLORREF c)
{
    auto s = Screen();
    s->FillRect(s->Bounds(), c, s->Bounds());
    s->ForgetTexts(s->Bounds());
}
} // namespace platform::gui::probe
