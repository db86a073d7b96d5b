#pragma once
// Test helpers: the frame buffer as PNG, pixel and text probes, and the message boxes
// shown so far (headless message boxes return at once; tests read what they said).
#include "platform/gui/GuiTypes.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/CString.h"

#include <string>
#include <vector>

namespace platform::gui::probe
{
// Writes the frame buffer (or a rectangle of it) as an RGB PNG; false on failure.
bool SavePng(const std::string& path);
bool SavePng(const std::string& path, const CRect& area);

COLORREF Pixel(int x, int y);
// Pixels of exactly colour c inside r (screen coordinates).
int CountPixels(const CRect& r, COLORREF c);
// Whether every pixel of r has colour c.
bool AllPixels(const CRect& r, COLORREF c);
// The bounding box of pixels in r that differ from bg (empty when none).
CRect InkBox(const CRect& r, COLORREF bg);

// Texts visible on the screen: each line drawn by TextOut or DrawText that has not been
// painted over since, with its line box (clipped) and colour.
struct ScreenText
{
    CString text;
    CRect rect;
    COLORREF color = 0;
};
std::vector<ScreenText> Texts();
// The texts whose box intersects r, top to bottom, left to right, joined by "|".
CString TextIn(const CRect& r);
// Whether a visible text equals s; its box in box when given.
bool FindText(const CString& s, CRect* box = nullptr);

using platform::gui::ClearMessageBoxes;
using platform::gui::MessageBoxes;
using platform::gui::MessageBoxRecord;

// Clears the frame buffer to c and forgets its texts.
void ClearScreen(COLORREF c = 0);
} // namespace platform::gui::probe
