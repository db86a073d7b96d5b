/*
 * Turns a font request into a cached FreeType face that measures and draws text. ResolveFont
 * reduces a LOGFONT to a weight and a cell height, and each such pair gets one shared face. The
 * face rasterises a character at its first use and keeps the mask and advance, so measuring and
 * drawing use the same numbers. FreeType calls and the glyph caches are guarded by FtMutex, which
 * has to be held before GlyphFor is reached.
 */
#include "platform/gui/FontEngine.h"

#include "platform/gui/Surface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace platform::gui
{
namespace
{
const char* const kFontFiles[2] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
};

// FreeType objects are not thread-safe: one lock for all of them.
std::recursive_mutex& FtMutex()
{
    // Never destroyed: faces may be released during exit.
    static auto* m = new std::recursive_mutex;
    return *m;
}

struct FtLib
{
    // A throw from this constructor leaves the static in Lib() unconstructed, so the next font
    // request tries the loading again.
    FT_Library lib = nullptr;
    // FT_New_Memory_Face reads from these bytes without copying them, so they must not be resized
    // or freed while a face is open. Index 0 is regular and 1 is bold, in the order of kFontFiles.
    std::vector<unsigned char> data[2];
    FtLib()
    {
        if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType initialisation failed");
        for (int i = 0; i < 2; ++i)
        {
            // The file is opened at its end so that tellg gives its size; the read then needs the
            // seek back to 0.
            std::ifstream f(kFontFiles[i], std::ios::binary | std::ios::ate);
            if (!f) throw std::runtime_error(std::string("font file missing: ") + kFontFiles[i]);
            data[i].resize(static_cast<size_t>(f.tellg()));
            f.seekg(0);
            f.read(reinterpret_cast<char*>(data[i].data()),
                   static_cast<std::streamsize>(data[i].size()));
        }
    }
};

FtLib& Lib()
{
    static FtLib lib;
    return lib;
}

struct Glyph
{
    int left = 0, top = 0, w = 0, h = 0, advance = 0;
    std::vector<std::uint8_t> mask;
};

class FtFace final : public FontFace
{
public:
    // Takes no lock itself: the caller must hold FtMutex, as ResolveFont does.
    FtFace(bool bold, int cellHeight) : m_bold(bold)
    {
        FtLib& lib = Lib();
        auto& d = lib.data[bold ? 1 : 0];
        if (FT_New_Memory_Face(lib.lib, d.data(), static_cast<FT_Long>(d.size()), 0, &m_face))
            throw std::runtime_error("font face could not be opened");
        int upem = m_face->units_per_EM;
        int winA = m_face->ascender, winD = -m_face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2)))
        {
            winA = os2->usWinAscent;
            winD = os2->usWinDescent;
        }
        int cell = std::max(cellHeight, 1);
        // Scales the em so that ascent plus descent fill the cell. With 2048 units per em, 1854 up
        // and 434 down, a 14 pixel cell gives 14 * 2048 / 2288 = 12.53, passed to FreeType as 802
        // sixty-fourths.
        double em = static_cast<double>(cell) * upem / (winA + winD);
        FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
        m_metrics.height = cell;
        m_metrics.ascent =
            static_cast<int>(std::lround(static_cast<double>(cell) * winA / (winA + winD)));
        // Taken as the remainder, not rounded separately, so ascent + descent always equals the
        // cell height.
        m_metrics.descent = cell - m_metrics.ascent;
        m_metrics.aveCharWidth = CharWidthLocked(L'x');
        m_metrics.maxCharWidth = CharWidthLocked(L'W');
    }
    ~FtFace() override
    {
        std::lock_guard lk(FtMutex());
        FT_Done_Face(m_face);
    }

    const FontMetrics& Metrics() const override { return m_metrics; }
    bool Bold() const override { return m_bold; }

    int CharWidth(wchar_t c) const override
    {
        std::lock_guard lk(FtMutex());
        return CharWidthLocked(c);
    }

    int TextWidth(const std::wstring& text) const override
    {
        std::lock_guard lk(FtMutex());
        int w = 0;
        for (wchar_t c : text)
            w += CharWidthLocked(c);
        return w;
    }

    void Draw(Surface& s, int x, int y, const std::wstring& text, COLORREF color,
              const CRect& clip) const override
    {
        std::lock_guard lk(FtMutex());
        int pen = x;
        // Glyph tops are measured upwards from the baseline, hence the subtraction below. With y =
        // 10 and ascent 11 the baseline is 21, and a glyph with top 9 starts at row 12.
        int baseline = y + m_metrics.ascent;
        for (wchar_t c : text)
        {
            const Glyph& g = GlyphFor(c);
            if (!g.mask.empty())
                s.BlendMask(pen + g.left, baseline - g.top, g.w, g.h, g.w, g.mask.data(), color,
                            clip);
            pen += g.advance;
        }
    }

private:
    int CharWidthLocked(wchar_t c) const { return GlyphFor(c).advance; }

    // The reference stays valid when later glyphs are added, because unordered_map does not move
    // its elements.
    const Glyph& GlyphFor(wchar_t c) const
    {
        auto it = m_glyphs.find(c);
        if (it != m_glyphs.end()) return it->second;
        Glyph g;
        // Control characters and characters that fail to load are cached as an empty glyph with
        // advance 0.
        if (static_cast<unsigned>(c) >= 0x20 &&
            FT_Load_Char(m_face, static_cast<FT_ULong>(c),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0)
        {
            FT_GlyphSlot slot = m_face->glyph;
            // The advance is in 1/64 pixel; adding 32 rounds to the nearest pixel, so 480 (7.5)
            // becomes 8.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.w = static_cast<int>(slot->bitmap.width);
            g.h = static_cast<int>(slot->bitmap.rows);
            if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && g.w > 0 && g.h > 0)
            {
                // Rows are packed to exactly w bytes, dropping FreeType's row padding, because
                // Draw passes g.w as the stride.
                g.mask.resize(static_cast<size_t>(g.w) * g.h);
                for (int r = 0; r < g.h; ++r)
                    std::copy_n(slot->bitmap.buffer + r * slot->bitmap.pitch, g.w,
                                &g.mask[r * g.w]);
            }
        }
        return m_glyphs.emplace(c, std::move(g)).first->second;
    }

    FT_Face m_face = nullptr;
    bool m_bold;
    FontMetrics m_metrics;
    mutable std::unordered_map<wchar_t, Glyph> m_glyphs;
};
} // namespace

std::shared_ptr<const FontFace> ResolveFont(const LOGFONT& lf)
{
    bool bold = lf.lfWeight >= 600;
    int cell = kDefaultFontHeight;
    // A negative height is an em height and is scaled up to a cell: -12 gives 12 * 2288 / 2048 =
    // 13.4, so 13, and shares its face with a request for cell height 13.
    if (lf.lfHeight > 0)
        cell = lf.lfHeight;
    else if (lf.lfHeight < 0)
        cell = static_cast<int>(std::lround(-lf.lfHeight * (1854.0 + 434.0) / 2048.0));
    cell = std::clamp(cell, 1, 2000);
    std::lock_guard lk(FtMutex());
    static auto& cache = *new std::map<std::pair<bool, int>, std::shared_ptr<const FontFace>>;
    auto key = std::make_pair(bold, cell);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // If this throws, nothing has been cached for the key yet.
    auto face = std::make_shared<FtFace>(bold, cell);
    cache.emplace(key, face);
    return face;
}
} // namespace platform::gui
