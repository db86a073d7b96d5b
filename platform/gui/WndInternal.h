#pragma once
// What the device contexts need to know of the window tree (internal to platform/gui).
#include "platform/gui/GuiTypes.h"

class CWnd;

namespace platform::gui::detail
{
HWND HwndOf(CWnd* w);
// Client area in screen coordinates and the part of it inside every ancestor.
// False when the window does not exist.
bool ClientGeometry(HWND h, CRect& clientScreen, CRect& visibleScreen);
// Whole window (with border) in screen coordinates and its visible part.
bool WindowGeometry(HWND h, CRect& windowScreen, CRect& visibleScreen);
// Inside WM_PAINT: the screen area being painted and whether it was erased.
bool BeginPaintArea(HWND h, CRect& paintScreen, bool& erased);
void EndPaintArea(HWND h);
// Something drew on h's client area outside painting: windows in front of it that
// overlap the area are repainted there, so z-order still decides what shows.
void RepairAbove(HWND h, const CRect& screenArea);
} // namespace platform::gui::detail
