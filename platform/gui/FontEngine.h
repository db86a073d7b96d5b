#pragma once
// Text through FreeType with Liberation Sans (metric-compatible with Arial), regular
// and bold. A font is chosen by its cell height (ascent + descent, in pixels) and weight;
// every face name maps onto Liberation Sans.
#include "platform/gui/GuiTypes.h"

#include <memory>
#include <string>

namespace platform::gui
{
class Surface;

struct FontMetrics
{
    int height = 0; // cell height = ascent + descent
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// A resolved font (immutable, shared by the CFont objects made from the same LOGFONT).
class FontFace
{
public:
    virtual ~FontFace() = default;
    virtual const FontMetrics& Metrics() const = 0;
    virtual bool Bold() const = 0;
    // Advance width of one line of text (control characters count 0).
    virtual int TextWidth(const std::wstring& text) const = 0;
    virtual int CharWidth(wchar_t c) const = 0;
    // Draws one line with its cell's top-left at (x, y).
    virtual void Draw(Surface& s, int x, int y, const std::wstring& text, COLORREF color,
                      const CRect& clip) const = 0;
};

// The face for a LOGFONT: lfHeight > 0 is the cell height, < 0 the em height, 0 the
// default (14 px); lfWeight >= 600 takes the bold face. Throws std::runtime_error when
// the font files are missing.
std::shared_ptr<const FontFace> ResolveFont(const LOGFONT& lf);
constexpr int kDefaultFontHeight = 14;
} // namespace platform::gui
