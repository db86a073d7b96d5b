/*
 * Implements GDI-style objects and device contexts on top of Surface and FontFace. Each pen,
 * brush, font or bitmap is a GdiData record in one table, and its handle is the key; the C++
 * objects hold handles, while a context also keeps shared pointers to its selected records, so
 * they outlive a deletion. Drawing calls take logical coordinates, shift them by m_origin, adapt
 * colours to the surface and clip to m_clip. A context needs a surface first, from
 * CreateCompatibleDC or a window constructor. Window contexts also gather the touched area in
 * m_drawn, which CClientDC hands on when it is destroyed.
 */
#include "platform/gui/Gdi.h"

#include "platform/gui/FontEngine.h"
#include "platform/gui/Surface.h"
#include "platform/gui/WndInternal.h"

#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace platform::gui
{
struct GdiData
{
    // The order is significant: SlotOf uses these values as indices into the selection arrays of
    // CDC, so pen is 0, brush 1, font 2 and bitmap 3.
    enum Kind
    {
        Pen,
        Brush,
        Font,
        Bitmap
    } kind;
    // Stock records are shared by the whole process, and DeleteObject refuses them.
    bool stock = false;
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool hollow = false; // null brush
    LOGFONT lf;
    // Resolved once when the font is created, so drawing does not have to look it up again.
    std::shared_ptr<const FontFace> face;
    std::shared_ptr<Surface> surface;
    explicit GdiData(Kind k) : kind(k) {}
};

namespace
{
// The tables live for the process (objects may be deleted during exit).
std::mutex& TableMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_map<HGDIOBJ, std::shared_ptr<GdiData>>& Table()
{
    static auto* t = new std::unordered_map<HGDIOBJ, std::shared_ptr<GdiData>>;
    return *t;
}

// The record's address serves as its handle. It is unique while the record lives, including the
// time after deletion when a context still holds it.
HGDIOBJ Register(std::shared_ptr<GdiData> d)
{
    // Must be read before d is moved into the table.
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(d.get());
    std::lock_guard lk(TableMutex());
    Table()[h] = std::move(d);
    return h;
}

std::map<UINT, BitmapMaker>& Resources()
{
    static std::map<UINT, BitmapMaker> r;
    return r;
}

// A mono surface holds only black and white, so the colour is decided by weighted brightness
// against half of the maximum 25500. Grey 128 gives 12800 and turns white, grey 127 gives 12700
// and turns black.
COLORREF ForSurface(const Surface& s, COLORREF c)
{
    if (!s.IsMono()) return c & 0xFFFFFF;
    int lum = GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11;
    return lum >= 12750 ? RGB(255, 255, 255) : 0;
}

int SlotOf(GdiData::Kind k)
{
    return static_cast<int>(k);
}
} // namespace

// Returns a shared pointer, so the caller can go on using the record even if another thread
// deletes the handle meanwhile.
std::shared_ptr<GdiData> LookupGdi(HGDIOBJ h)
{
    if (!h) return nullptr;
    std::lock_guard lk(TableMutex());
    auto it = Table().find(h);
    return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<Surface> BitmapSurface(HGDIOBJ h)
{
    auto d = LookupGdi(h);
    return d && d->kind == GdiData::Bitmap ? d->surface : nullptr;
}

// Returns false for a null or unknown handle, another kind of object or a hollow brush, and then
// leaves color unchanged.
bool BrushColor(HGDIOBJ h, COLORREF& color)
{
    auto d = LookupGdi(h);
    if (!d || d->kind != GdiData::Brush || d->hollow) return false;
    color = d->color;
    return true;
}

HBITMAP MakeBitmap(std::shared_ptr<Surface> surface)
{
    auto d = std::make_shared<GdiData>(GdiData::Bitmap);
    d->surface = std::move(surface);
    return Register(d);
}

// Stores only the maker; the picture is built when LoadBitmap calls it. A second registration for
// the same id replaces the first.
void RegisterBitmapResource(UINT id, BitmapMaker maker)
{
    Resources()[id] = maker;
}
} // namespace platform::gui

using platform::gui::ForSurface;
using platform::gui::GdiData;
using platform::gui::LookupGdi;
using platform::gui::SlotOf;
using platform::gui::Surface;

// Makes each stock object on first request and returns the same handle from then on. An unknown
// index gives null and is not remembered.
HGDIOBJ GetStockObject(int index)
{
    static std::mutex m;
    static std::map<int, HGDIOBJ> stock;
    std::lock_guard lk(m);
    auto it = stock.find(index);
    if (it != stock.end()) return it->second;
    std::shared_ptr<GdiData> d;
    switch (index)
    {
    case WHITE_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        d = std::make_shared<GdiData>(GdiData::Brush);
        d->color = index == BLACK_BRUSH ? RGB(0, 0, 0) : RGB(255, 255, 255);
        // The hollow brush still carries white as its colour, so code that fills has to test this
        // flag and not the colour.
        d->hollow = index == NULL_BRUSH;
        break;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        d = std::make_shared<GdiData>(GdiData::Pen);
        d->color = index == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
        d->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        break;
    case SYSTEM_FONT:
        d = std::make_shared<GdiData>(GdiData::Font);
        d->lf.lfHeight = platform::gui::kDefaultFontHeight;
        std::wcscpy(d->lf.lfFaceName, L"Arial");
        d->face = platform::gui::ResolveFont(d->lf);
        break;
    case -1: // the memory context's first bitmap
        d = std::make_shared<GdiData>(GdiData::Bitmap);
        d->surface = std::make_shared<Surface>(1, 1, true);
        break;
    default:
        return nullptr;
    }
    // Set before Register publishes the record, so it can never be deleted as an ordinary object.
    d->stock = true;
    HGDIOBJ h = platform::gui::Register(d);
    stock[index] = h;
    return h;
}

// Removes only the table's reference. A context that has the object selected keeps drawing with
// its own reference, and the record goes away when the last one is dropped. Null, unknown and
// stock handles return FALSE.
BOOL DeleteObject(HGDIOBJ h)
{
    if (!h) return FALSE;
    std::lock_guard lk(platform::gui::TableMutex());
    auto& t = platform::gui::Table();
    auto it = t.find(h);
    if (it == t.end() || it->second->stock) return FALSE;
    t.erase(it);
    return TRUE;
}

// ---------------- objects ----------------

namespace
{
// Objects alive, so a context never hands back a pointer to a deleted one.
std::mutex& LiveMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_set<const CGdiObject*>& LiveObjects()
{
    // Never destroyed, because the wrappers kept in static maps run ~CGdiObject during exit and
    // still need the set.
    static auto* s = new std::unordered_set<const CGdiObject*>;
    return *s;
}
bool IsLive(const CGdiObject* o)
{
    std::lock_guard lk(LiveMutex());
    return LiveObjects().count(o) != 0;
}
} // namespace

CGdiObject::CGdiObject()
{
    std::lock_guard lk(LiveMutex());
    LiveObjects().insert(this);
}

// Leaves the live set first, so a context that still has this object selected will not hand its
// address back. The inner block releases LiveMutex before the handle is deleted.
CGdiObject::~CGdiObject()
{
    {
        std::lock_guard lk(LiveMutex());
        LiveObjects().erase(this);
    }
    if (m_owns) DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    HGDIOBJ h = m_hObject;
    // The object is empty afterwards even when the global function refuses the handle, as it does
    // for stock objects.
    m_hObject = nullptr;
    return ::DeleteObject(h);
}

// Refuses to replace a handle already held, which would otherwise be lost without being deleted.
BOOL CGdiObject::Attach(HGDIOBJ h)
{
    if (m_hObject || !h) return FALSE;
    m_hObject = h;
    return TRUE;
}

// The handle stays in the table, and deleting it becomes the caller's job.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

// The object may own a stock handle without harm to other users, because the global DeleteObject
// leaves stock records in place.
BOOL CGdiObject::CreateStockObject(int index)
{
    DeleteObject();
    m_hObject = GetStockObject(index);
    return m_hObject != nullptr;
}

namespace
{
template <class T> T* Wrapper(HGDIOBJ h)
{
    // Temporary wrappers live for the process, one per handle, and never delete it.
    static std::mutex m;
    // Statics of a template exist once per type, so pens, brushes, fonts and bitmaps each have
    // their own map. The unique_ptr keeps a wrapper's address fixed when the map grows.
    static std::unordered_map<HGDIOBJ, std::unique_ptr<T>> wrappers;
    if (!h) return nullptr;
    std::lock_guard lk(m);
    auto& w = wrappers[h];
    if (!w)
    {
        w = std::make_unique<T>();
        w->m_hObject = h;
        // Without this the wrapper's destructor would delete a handle that belongs to someone
        // else.
        w->m_owns = false;
    }
    return w.get();
}
} // namespace

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    DeleteObject();
    auto d = std::make_shared<GdiData>(GdiData::Pen);
    d->style = style;
    // A width of zero or less means the thinnest pen, one pixel.
    d->width = width <= 0 ? 1 : width;
    d->color = color & 0xFFFFFF;
    m_hObject = platform::gui::Register(d);
    return TRUE;
}
CPen* CPen::FromHandle(HPEN h)
{
    return Wrapper<CPen>(h);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    DeleteObject();
    auto d = std::make_shared<GdiData>(GdiData::Brush);
    d->color = color & 0xFFFFFF;
    m_hObject = platform::gui::Register(d);
    return TRUE;
}
CBrush* CBrush::FromHandle(HBRUSH h)
{
    return Wrapper<CBrush>(h);
}

// A null argument leaves the current font in place. Otherwise the old font is released first, so
// if ResolveFont throws, the object is left empty.
BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf) return FALSE;
    DeleteObject();
    auto d = std::make_shared<GdiData>(GdiData::Font);
    d->lf = *lf;
    d->face = platform::gui::ResolveFont(*lf);
    m_hObject = platform::gui::Register(d);
    return TRUE;
}

// ResolveFont looks only at height and weight; the other values are stored for GetLogFont but do
// not change how text looks.
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize10, LPCTSTR face, CDC*)
{
    LOGFONT lf;
    // Tenths of a point become an em height in pixels, negative so that ResolveFont scales it to a
    // cell. 120 (12 points) gives 120 * 96 / 720 = 16, so lfHeight is -16 and the cell is 18
    // pixels.
    lf.lfHeight = -(pointSize10 * 96 / 720); // 96 dpi
    if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    auto d = LookupGdi(m_hObject);
    if (!d || d->kind != GdiData::Font || !lf) return 0;
    *lf = d->lf;
    return sizeof(LOGFONT);
}
CFont* CFont::FromHandle(HFONT h)
{
    return Wrapper<CFont>(h);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    // Checked before DeleteObject, so a refused call keeps the bitmap the object already has.
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return FALSE;
    DeleteObject();
    bool mono = bitsPerPixel == 1;
    auto s = std::make_shared<Surface>(width, height, mono, 0);
    if (bits)
    {
        auto& px = s->Pixels();
        if (mono)
        {
            const BYTE* b = static_cast<const BYTE*>(bits);
            // Rows of 1-bit data are padded to whole 16-bit words: a width of 17 takes 4 bytes.
            int stride = ((width + 15) / 16) * 2;
            // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1 with
            // mask 0x80 >> 2 = 0x20.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    px[y * width + x] =
                        (b[y * stride + x / 8] & (0x80 >> (x % 8))) ? RGB(255, 255, 255) : 0;
        }
        else
        {
            const DWORD* p = static_cast<const DWORD*>(bits);
            // The input has red in bits 16 to 23, while RGB() puts red in the lowest byte, so the
            // channels are swapped: 0x00FF8000 is stored as 0x000080FF.
            for (int i = 0; i < width * height; ++i)
                px[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
        }
    }
    m_hObject = platform::gui::MakeBitmap(s);
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    // Always 32-bit colour, also when the context is a memory context.
    if (width <= 0 || height <= 0) return FALSE;
    DeleteObject();
    m_hObject = platform::gui::MakeBitmap(std::make_shared<Surface>(width, height));
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    auto& r = platform::gui::Resources();
    auto it = r.find(resourceId);
    if (it == r.end() || !it->second) return FALSE;
    // The maker runs before the old bitmap is released, so an unknown id or a failed maker leaves
    // this object unchanged. The surface is used as returned, not copied.
    auto s = it->second();
    if (!s) return FALSE;
    DeleteObject();
    m_hObject = platform::gui::MakeBitmap(s);
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bm) const
{
    auto s = platform::gui::BitmapSurface(m_hObject);
    if (!s || !bm) return 0;
    bm->bmWidth = s->Width();
    bm->bmHeight = s->Height();
    bm->bmBitsPixel = s->IsMono() ? 1 : 32;
    // Mono rows are counted in whole 16-bit words, as CreateBitmap reads them, and colour rows at
    // 4 bytes a pixel.
    bm->bmWidthBytes = s->IsMono() ? ((s->Width() + 15) / 16) * 2 : s->Width() * 4;
    bm->bmPlanes = 1;
    return sizeof(BITMAP);
}

CSize CBitmap::GetBitmapDimension() const
{
    auto s = platform::gui::BitmapSurface(m_hObject);
    return s ? CSize(s->Width(), s->Height()) : CSize();
}

DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const
{
    auto s = platform::gui::BitmapSurface(m_hObject);
    if (!s || !bits) return 0;
    std::lock_guard lk(s->Mutex());
    // count is in bytes and is rounded down to whole pixels, then limited to the bitmap's size. A
    // count of 10 copies at most 2 pixels and returns at most 8.
    DWORD n = std::min<DWORD>(count / 4, static_cast<DWORD>(s->Pixels().size()));
    DWORD* out = static_cast<DWORD*>(bits);
    for (DWORD i = 0; i < n; ++i)
    {
        COLORREF c = s->Pixels()[i];
        // Back to red in bits 16 to 23, the reverse of the swap in SetBitmapBits.
        out[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    return n * 4;
}

DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits)
{
    auto s = platform::gui::BitmapSurface(m_hObject);
    if (!s || !bits) return 0;
    std::lock_guard lk(s->Mutex());
    DWORD n = std::min<DWORD>(count / 4, static_cast<DWORD>(s->Pixels().size()));
    const DWORD* in = static_cast<const DWORD*>(bits);
    for (DWORD i = 0; i < n; ++i)
        s->Pixels()[i] = RGB((in[i] >> 16) & 0xFF, (in[i] >> 8) & 0xFF, in[i] & 0xFF);
    return n * 4;
}
CBitmap* CBitmap::FromHandle(HBITMAP h)
{
    return Wrapper<CBitmap>(h);
}

// ---------------- device contexts ----------------

namespace
{
std::mutex& DcMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_map<HDC, CDC*>& Dcs()
{
    static auto* d = new std::unordered_map<HDC, CDC*>;
    return *d;
}
} // namespace

CDC::CDC()
{
    // The context's own address is its handle; the Dcs map lets FromHandle check it without
    // touching a context that is gone.
    m_hDC = reinterpret_cast<HDC>(this);
    std::lock_guard lk(DcMutex());
    Dcs()[m_hDC] = this;
}

CDC::~CDC()
{
    std::lock_guard lk(DcMutex());
    Dcs().erase(m_hDC);
}

CDC* CDC::FromHandle(HDC h)
{
    std::lock_guard lk(DcMutex());
    auto it = Dcs().find(h);
    return it == Dcs().end() ? nullptr : it->second;
}

// Selects the default pen, brush and font and resets colours, modes and position. Surface, clip
// and origin are not touched, so the callers set them.
void CDC::Reset()
{
    // Listed in slot order: pen, brush, font. The bitmap slot stays empty unless this becomes a
    // memory context.
    static const int kStock[3] = {BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT};
    for (int i = 0; i < 3; ++i)
    {
        HGDIOBJ h = GetStockObject(kStock[i]);
        m_sel[i] = LookupGdi(h);
        m_selHandle[i] = h;
        m_selObj[i] = i == 0   ? static_cast<CGdiObject*>(CPen::FromHandle(h))
                      : i == 1 ? static_cast<CGdiObject*>(CBrush::FromHandle(h))
                               : static_cast<CGdiObject*>(CFont::FromHandle(h));
    }
    m_sel[3] = nullptr;
    m_selObj[3] = nullptr;
    m_selHandle[3] = nullptr;
    m_text = RGB(0, 0, 0);
    m_bk = RGB(255, 255, 255);
    m_bkMode = OPAQUE;
    m_align = TA_LEFT | TA_TOP;
    m_pos = CPoint();
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    Reset();
    m_memory = true;
    m_wnd = nullptr;
    // A memory context starts with a stock bitmap of one mono pixel, so drawing is clipped to that
    // pixel until a real bitmap is selected.
    HGDIOBJ h = GetStockObject(-1);
    m_sel[3] = LookupGdi(h);
    m_selObj[3] = CBitmap::FromHandle(h);
    m_selHandle[3] = h;
    m_surface = m_sel[3]->surface;
    m_origin = CPoint();
    m_clip = m_surface->Bounds();
    return TRUE;
}

// Drops the surface and the selected records. Drawing calls test m_surface and do nothing from
// here on.
BOOL CDC::DeleteDC()
{
    m_surface.reset();
    for (auto& s : m_sel)
        s.reset();
    for (auto& o : m_selObj)
        o = nullptr;
    return TRUE;
}

// The clip rectangle is in screen coordinates, since window contexts draw straight onto the shared
// screen surface. The constructors set m_origin after this call.
void CDC::AttachWindow(CWnd* wnd, const CRect& clipScreen)
{
    Reset();
    m_wnd = wnd;
    m_surface = platform::gui::Screen();
    m_clip = clipScreen & m_surface->Bounds();
}

int CDC::Slot(HGDIOBJ h) const
{
    auto d = LookupGdi(h);
    return d ? SlotOf(d->kind) : -1;
}

// All SelectObject overloads end here. The kind of the record decides the slot; the object that
// was in it is returned, or null when nothing was selected.
CGdiObject* CDC::SelectAny(CGdiObject* obj)
{
    if (!obj) return nullptr;
    auto d = LookupGdi(obj->m_hObject);
    if (!d) return nullptr;
    int slot = SlotOf(d->kind);
    if (slot == 3)
    {
        // Only memory contexts can change their surface; a window context stays on the screen.
        if (!m_memory) return nullptr;
        m_surface = d->surface;
        // The clip starts again at the full size of the new bitmap, so an earlier
        // IntersectClipRect no longer applies.
        m_clip = m_surface->Bounds();
    }
    CGdiObject* old = m_selObj[slot];
    HGDIOBJ oldHandle = m_selHandle[slot];
    // The shared pointer is what drawing uses, so the record remains usable even if obj is
    // destroyed while selected.
    m_sel[slot] = d;
    m_selObj[slot] = obj;
    m_selHandle[slot] = obj->m_hObject;
    if (old && !IsLive(old))
    {
        // The previous object was destroyed while selected: hand back a wrapper.
        switch (slot)
        {
        case 0:
            return CPen::FromHandle(oldHandle);
        case 1:
            return CBrush::FromHandle(oldHandle);
        case 2:
            return CFont::FromHandle(oldHandle);
        default:
            return CBitmap::FromHandle(oldHandle);
        }
    }
    return old;
}

// The object returned comes from the slot of p's record, so the cast holds as long as p carries a
// pen handle; the overloads below rely on the same.
CPen* CDC::SelectObject(CPen* p)
{
    return static_cast<CPen*>(SelectAny(p));
}
CBrush* CDC::SelectObject(CBrush* b)
{
    return static_cast<CBrush*>(SelectAny(b));
}
CFont* CDC::SelectObject(CFont* f)
{
    return static_cast<CFont*>(SelectAny(f));
}
CBitmap* CDC::SelectObject(CBitmap* b)
{
    return static_cast<CBitmap*>(SelectAny(b));
}
CGdiObject* CDC::SelectObject(CGdiObject* o)
{
    return SelectAny(o);
}

// A bare handle has no C++ object, so the permanent wrapper for its kind is selected in its place.
HGDIOBJ CDC::SelectObject(HGDIOBJ h)
{
    int slot = Slot(h);
    if (slot < 0) return nullptr;
    CGdiObject* w = slot == 0   ? static_cast<CGdiObject*>(CPen::FromHandle(h))
                    : slot == 1 ? static_cast<CGdiObject*>(CBrush::FromHandle(h))
                    : slot == 2 ? static_cast<CGdiObject*>(CFont::FromHandle(h))
                                : static_cast<CGdiObject*>(CBitmap::FromHandle(h));
    CGdiObject* old = SelectAny(w);
    return old ? old->m_hObject : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ h = GetStockObject(index);
    int slot = Slot(h);
    if (slot < 0) return nullptr;
    CGdiObject* old = m_selObj[slot];
    SelectObject(h);
    return old;
}

CFont* CDC::GetCurrentFont() const
{
    // If the selected font object has been destroyed, a wrapper for the remembered handle is
    // returned in its place.
    return m_selObj[2] && IsLive(m_selObj[2]) ? static_cast<CFont*>(m_selObj[2])
                                              : CFont::FromHandle(m_selHandle[2]);
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    COLORREF o = m_text;
    m_text = c & 0xFFFFFF;
    return o;
}
COLORREF CDC::SetBkColor(COLORREF c)
{
    COLORREF o = m_bk;
    m_bk = c & 0xFFFFFF;
    return o;
}
int CDC::SetBkMode(int mode)
{
    int o = m_bkMode;
    m_bkMode = mode;
    return o;
}
UINT CDC::SetTextAlign(UINT flags)
{
    UINT o = m_align;
    m_align = flags;
    return o;
}

// The clip can only shrink here. The rectangle is logical and m_clip is in surface coordinates:
// with origin (100, 50), the rectangle (0, 0, 10, 10) limits drawing to (100, 50, 110, 60).
int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    CRect c(l, t, r, b);
    c.OffsetRect(m_origin);
    m_clip &= c;
    return m_clip.IsRectEmpty() ? 1 : 2; // NULLREGION : SIMPLEREGION
}

int CDC::GetClipBox(LPRECT r) const
{
    if (!r) return 0;
    CRect c = m_clip;
    // Shifted back by the origin, so callers get the logical coordinates they draw with.
    c.OffsetRect(-m_origin.x, -m_origin.y);
    *r = c;
    return c.IsRectEmpty() ? 1 : 2;
}

BOOL CDC::RectVisible(LPCRECT r) const
{
    if (!r) return FALSE;
    CRect c(*r);
    c.OffsetRect(m_origin);
    return !CRect(c & m_clip).IsRectEmpty();
}

// Expects surface coordinates, after the origin has been added. Memory contexts and whole-screen
// contexts without a window record nothing.
void CDC::Touch(const CRect& deviceRect)
{
    if (m_memory || !m_wnd) return;
    m_drawn |= (deviceRect & m_clip);
}

std::shared_ptr<const platform::gui::FontFace> CDC::Face() const
{
    // Before any font is selected, or after DeleteDC, text is still measured with the system font.
    if (m_sel[2] && m_sel[2]->face) return m_sel[2]->face;
    return LookupGdi(GetStockObject(SYSTEM_FONT))->face;
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint o = m_pos;
    m_pos = CPoint(x, y);
    return o;
}

// Takes logical points and a flag saying whether the pixel at b is drawn too. A null pen draws
// nothing.
void CDC::DrawLine(CPoint a, CPoint b, bool includeEnd)
{
    if (!m_surface || !m_sel[0] || m_sel[0]->style == PS_NULL) return;
    a.Offset(m_origin.x, m_origin.y);
    b.Offset(m_origin.x, m_origin.y);
    int w = m_sel[0]->width;
    m_surface->Line(a, b, w, ForSurface(*m_surface, m_sel[0]->color), m_clip, includeEnd);
    // The box needs + 1 because right and bottom are exclusive, and it grows by the pen width to
    // cover thick lines. From (2, 3) to (10, 3) with width 1 it becomes (1, 2, 12, 5).
    CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
    r.InflateRect(w, w);
    Touch(r);
}

BOOL CDC::LineTo(int x, int y)
{
    // A thin line leaves out its end point, so a following LineTo starts on a pixel not yet drawn;
    // wider pens include it.
    DrawLine(m_pos, CPoint(x, y), m_sel[0] && m_sel[0]->width > 1);
    m_pos = CPoint(x, y);
    return TRUE;
}

// Draws between the given points only and neither reads nor moves the current position.
BOOL CDC::Polyline(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    bool wide = m_sel[0] && m_sel[0]->width > 1;
    for (int i = 1; i < count; ++i)
        DrawLine(pts[i - 1], pts[i], wide);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    if (m_surface && m_sel[1] && !m_sel[1]->hollow)
    {
        // Even-odd scanline fill.
        int ymin = pts[0].y, ymax = pts[0].y;
        for (int i = 1; i < count; ++i)
            ymin = std::min<int>(ymin, pts[i].y), ymax = std::max<int>(ymax, pts[i].y);
        COLORREF c = ForSurface(*m_surface, m_sel[1]->color);
        for (int y = ymin; y < ymax; ++y)
        {
            std::vector<int> xs;
            // Sampling at the middle of the row means no vertex, being a whole number, lies on the
            // scan line, so the number of crossings is even.
            double sy = y + 0.5;
            for (int i = 0; i < count; ++i)
            {
                POINT a = pts[i], b = pts[(i + 1) % count];
                // Horizontal edges never pass this test, which also rules out a division by zero.
                // For (0, 0), (10, 0), (0, 10) at y = 4 the crossings are 6 and 0.
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                    xs.push_back(
                        static_cast<int>(a.x + (sy - a.y) * (b.x - a.x) / double(b.y - a.y) + 0.5));
            }
            std::sort(xs.begin(), xs.end());
            // After sorting, the space between each pair of crossings is inside: 0 and 6 fill
            // pixels 0 to 5. Areas covered twice stay unfilled.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
            {
                CRect r(xs[k], y, xs[k + 1], y + 1);
                r.OffsetRect(m_origin);
                m_surface->FillRect(r, c, m_clip);
                Touch(r);
            }
        }
    }
    // Drawn after the fill so the outline stays on top. Each edge omits its end point, which the
    // next edge draws as its start, and the last edge closes the shape.
    for (int i = 0; i < count; ++i)
        DrawLine(pts[i], pts[(i + 1) % count], false);
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    if (!m_surface) return FALSE;
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    bool pen = m_sel[0] && m_sel[0]->style != PS_NULL;
    if (m_sel[1] && !m_sel[1]->hollow)
    {
        CRect in = rc;
        // Leaves the border pixels to the pen: (0, 0, 10, 5) is filled as (1, 1, 9, 4), and the
        // outline runs through (0, 0), (9, 0), (9, 4) and (0, 4).
        if (pen) in.DeflateRect(1, 1);
        in.OffsetRect(m_origin);
        m_surface->FillRect(in, ForSurface(*m_surface, m_sel[1]->color), m_clip);
        Touch(in);
    }
    if (pen && rc.Width() > 0 && rc.Height() > 0)
    {
        // The outline runs along the inside edge; wider pens centre on it.
        CPoint p[4] = {{rc.left, rc.top},
                       {rc.right - 1, rc.top},
                       {rc.right - 1, rc.bottom - 1},
                       {rc.left, rc.bottom - 1}};
        for (int i = 0; i < 4; ++i)
            DrawLine(p[i], p[(i + 1) % 4], true);
    }
    return TRUE;
}

// Pen and brush are passed as separate flags, so a null pen gives a plain disc and a hollow brush
// just the outline.
BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    if (!m_surface) return FALSE;
    CRect rc(l, t, r, b);
    rc.OffsetRect(m_origin);
    bool pen = m_sel[0] && m_sel[0]->style != PS_NULL;
    bool fill = m_sel[1] && !m_sel[1]->hollow;
    m_surface->Ellipse(rc, pen ? m_sel[0]->width : 0, pen,
                       pen ? ForSurface(*m_surface, m_sel[0]->color) : 0, fill,
                       fill ? ForSurface(*m_surface, m_sel[1]->color) : 0, m_clip);
    Touch(rc);
    return TRUE;
}

void CDC::FillRect(LPCRECT r, CBrush* brush)
{
    if (!r || !brush || !m_surface) return;
    auto d = LookupGdi(brush->m_hObject);
    // The brush is given directly and does not have to be selected; a hollow one fills nothing.
    if (!d || d->kind != GdiData::Brush || d->hollow) return;
    FillSolidRect(r, d->color);
}

void CDC::FrameRect(LPCRECT r, CBrush* brush)
{
    if (!r || !brush) return;
    auto d = LookupGdi(brush->m_hObject);
    if (!d || d->kind != GdiData::Brush || d->hollow) return;
    CRect rc(*r);
    // The same colour on all four sides makes a frame one pixel wide, whatever the selected pen
    // is.
    Draw3dRect(rc, d->color, d->color);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c)
{
    if (!r || !m_surface) return;
    CRect rc(*r);
    // Makes negative widths and heights valid, which Draw3dRect depends on.
    rc.NormalizeRect();
    rc.OffsetRect(m_origin);
    m_surface->FillRect(rc, ForSurface(*m_surface, c), m_clip);
    Touch(rc);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br)
{
    if (!r) return;
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}

// The right and bottom edges use a size of -1 to reach inwards. For a 10 by 5 box at (0, 0), the
// top covers x 0 to 8, the left y 0 to 3, the right column 9 and the bottom row 4, so the
// top-right and bottom-left corners take br.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br)
{
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx, y, -1, cy, br);
    FillSolidRect(x, y + cy, cx, -1, br);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c)
{
    if (!m_surface) return CLR_INVALID;
    COLORREF v = ForSurface(*m_surface, c);
    m_surface->SetPixel(x + m_origin.x, y + m_origin.y, v, m_clip);
    Touch(CRect(x + m_origin.x, y + m_origin.y, x + m_origin.x + 1, y + m_origin.y + 1));
    // The colour after ForSurface, so on a mono surface the result is black or white and may
    // differ from c.
    return v;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!m_surface) return CLR_INVALID;
    // Pixels outside the clip cannot be read, even if the surface has them.
    if (!m_clip.PtInRect(CPoint(x + m_origin.x, y + m_origin.y))) return CLR_INVALID;
    return m_surface->GetPixel(x + m_origin.x, y + m_origin.y);
}

// ---- text ----

namespace
{
// Drops characters below 0x20, tabs and line breaks included, so they reach neither the measuring
// nor the drawing.
std::wstring Printable(std::wstring_view s)
{
    std::wstring out;
    for (wchar_t c : s)
        if (static_cast<unsigned>(c) >= 0x20) out += c;
    return out;
}
} // namespace

// The caller must have checked m_surface and must pass the measured width of the line, since it
// sets the background box.
void CDC::TextLine(int x, int y, const std::wstring& line, int width)
{
    auto face = Face();
    int h = face->Metrics().height;
    CRect box(x, y, x + width, y + h);
    box.OffsetRect(m_origin);
    // The background has to go down before the glyphs, or it would cover them.
    if (m_bkMode == OPAQUE) m_surface->FillRect(box, ForSurface(*m_surface, m_bk), m_clip);
    face->Draw(*m_surface, box.left, box.top, line, ForSurface(*m_surface, m_text), m_clip);
    // The surface is also given the text itself with its box, besides the pixels.
    m_surface->AddText(line, box, m_text, m_clip);
    Touch(box);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    if (!text || !m_surface) return FALSE;
    // A negative count means the text runs up to its terminating null.
    std::wstring s =
        Printable(count < 0 ? std::wstring_view(text) : std::wstring_view(text, count));
    auto face = Face();
    int w = face->TextWidth(s);
    const auto& m = face->Metrics();
    int left = x, top = y;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared first; a plain bit
    // test would take right-aligned text for centred. With x = 100 and a width of 41, centred text
    // starts at 80.
    if ((m_align & TA_CENTER) == TA_CENTER)
        left = x - w / 2;
    else if (m_align & TA_RIGHT)
        left = x - w;
    // TA_BASELINE likewise contains the TA_BOTTOM bit and has to be tested first.
    if ((m_align & TA_BASELINE) == TA_BASELINE)
        top = y - m.ascent;
    else if (m_align & TA_BOTTOM)
        top = y - m.height;
    TextLine(left, top, s, w);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

// Works in three steps: split the text into lines, wrap them if asked, then either measure or
// draw. Returns the height of all lines, or 0 when text, rectangle or surface is missing.
int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
    if (!text || !rect) return 0;
    std::wstring_view all = count < 0 ? std::wstring_view(text) : std::wstring_view(text, count);
    auto face = Face();
    const int lineH = face->Metrics().height;
    const CRect rc(*rect);

    std::vector<std::wstring> lines;
    if (format & DT_SINGLELINE)
        lines.push_back(Printable(all));
    else
    {
        std::wstring cur;
        // Runs one step past the end so that the last line is stored as well. Empty text gives one
        // empty line, and text ending in a line break gives an empty last line.
        for (size_t i = 0; i <= all.size(); ++i)
        {
            if (i == all.size() || all[i] == L'\n' || all[i] == L'\r')
            {
                lines.push_back(Printable(cur));
                cur.clear();
                // A carriage return followed by a line feed counts as one break.
                if (i < all.size() && all[i] == L'\r' && i + 1 < all.size() && all[i + 1] == L'\n')
                    ++i;
                continue;
            }
            cur += all[i];
        }
        if (format & DT_WORDBREAK)
        {
            std::vector<std::wstring> wrapped;
            for (const auto& l : lines)
            {
                std::wstring line;
                size_t p = 0;
                while (p <= l.size())
                {
                    size_t sp = l.find(L' ', p);
                    std::wstring word =
                        l.substr(p, sp == std::wstring::npos ? std::wstring::npos : sp - p);
                    std::wstring trial = line.empty() ? word : line + L' ' + word;
                    // Words are added while the line still fits. A word wider than the rectangle
                    // is not split but gets a line of its own, and the space at a break is
                    // dropped.
                    if (!line.empty() && face->TextWidth(trial) > rc.Width())
                    {
                        wrapped.push_back(line);
                        line = word;
                    }
                    else
                        line = trial;
                    if (sp == std::wstring::npos) break;
                    p = sp + 1;
                }
                wrapped.push_back(line);
            }
            lines.swap(wrapped);
        }
    }

    int total = lineH * static_cast<int>(lines.size());
    int y = rc.top;
    // The lines are placed as one block: two lines of 14 in a height of 40 start 6 pixels below
    // the top.
    if (format & DT_VCENTER)
        y = rc.top + (rc.Height() - total) / 2;
    else if (format & DT_BOTTOM)
        y = rc.bottom - total;
    // Only right and bottom change and nothing is drawn, so this also works without a surface.
    if (format & DT_CALCRECT)
    {
        int maxw = 0;
        for (const auto& l : lines)
            maxw = std::max(maxw, face->TextWidth(l));
        rect->right = rect->left + maxw;
        rect->bottom = rect->top + total;
        return total;
    }
    if (!m_surface) return 0;
    // The rectangle narrows the clip only for this call; the saved clip must be put back before
    // returning.
    CRect saved = m_clip;
    if (!(format & DT_NOCLIP))
    {
        CRect c = rc;
        c.OffsetRect(m_origin);
        m_clip &= c;
    }
    for (const auto& l : lines)
    {
        int w = face->TextWidth(l);
        int x = rc.left;
        if (format & DT_CENTER)
            x = rc.left + (rc.Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = rc.right - w;
        // Empty lines paint nothing but still take up their height.
        if (!l.empty()) TextLine(x, y, l, w);
        y += lineH;
    }
    m_clip = saved;
    return total;
}

// Measures the text as one line, since line breaks are dropped. Null text gives width 0 with the
// normal line height.
CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    auto face = Face();
    if (!text) return CSize(0, face->Metrics().height);
    std::wstring s =
        Printable(count < 0 ? std::wstring_view(text) : std::wstring_view(text, count));
    return CSize(face->TextWidth(s), face->Metrics().height);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextExtentPoint(LPCTSTR text, int count, SIZE* size) const
{
    if (!size) return FALSE;
    *size = GetTextExtent(text, count);
    return TRUE;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm) return FALSE;
    const auto& m = Face()->Metrics();
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = 0;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = Face()->Bold() ? FW_BOLD : FW_NORMAL;
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    if (!m_surface) return FALSE;
    // These three operations need no source, so src may be null for them.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
        return PatBlt(x, y, width, height, rop);
    if (!src || !src->m_surface) return FALSE;
    CRect d(x, y, x + width, y + height);
    d.OffsetRect(m_origin);
    // The source position is shifted by the source context's own origin, the target by this one's.
    m_surface->Blit(d.left, d.top, width, height, *src->m_surface, xSrc + src->m_origin.x,
                    ySrc + src->m_origin.y, rop, m_text, m_bk, m_clip);
    Touch(d);
    return TRUE;
}

// BLACKNESS and WHITENESS set their own colour; any other code uses the selected brush, or white
// without one.
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    COLORREF c = rop == BLACKNESS   ? RGB(0, 0, 0)
                 : rop == WHITENESS ? RGB(255, 255, 255)
                                    : (m_sel[1] ? m_sel[1]->color : RGB(255, 255, 255));
    // A hollow brush paints nothing, yet the call counts as successful.
    if (rop == PATCOPY && m_sel[1] && m_sel[1]->hollow) return TRUE;
    FillSolidRect(x, y, width, height, c);
    return TRUE;
}

// ---- window contexts ----

CClientDC::CClientDC(CWnd* wnd)
{
    m_hWnd = platform::gui::detail::HwndOf(wnd);
    CRect client, visible;
    // Without a window the context covers the whole screen. m_wnd stays unset, so Touch records
    // nothing.
    if (!wnd)
    {
        Reset();
        m_surface = platform::gui::Screen();
        m_clip = m_surface->Bounds();
        return;
    }
    // Without valid geometry the clip is empty, and nothing the context draws will show.
    if (!platform::gui::detail::ClientGeometry(m_hWnd, client, visible)) visible.SetRectEmpty();
    AttachWindow(wnd, visible);
    // Makes the client area's top-left corner the logical point (0, 0).
    m_origin = client.TopLeft();
}

CClientDC::~CClientDC()
{
    // m_drawn is in screen coordinates and covers everything painted through this context; nothing
    // is repaired when nothing was drawn.
    if (m_hWnd && !m_drawn.IsRectEmpty()) platform::gui::detail::RepairAbove(m_hWnd, m_drawn);
}

CWindowDC::CWindowDC(CWnd* wnd)
{
    HWND h = platform::gui::detail::HwndOf(wnd);
    CRect win, visible;
    if (!wnd)
    {
        Reset();
        m_surface = platform::gui::Screen();
        m_clip = m_surface->Bounds();
        return;
    }
    if (!platform::gui::detail::WindowGeometry(h, win, visible)) visible.SetRectEmpty();
    AttachWindow(wnd, visible);
    // The origin is the corner of the whole window, not of its client area as in CClientDC.
    m_origin = win.TopLeft();
}

CWindowDC::~CWindowDC() = default;

// Must be paired with its destructor: BeginPaintArea is called here and EndPaintArea there.
CPaintDC::CPaintDC(CWnd* wnd)
{
    m_hWnd = platform::gui::detail::HwndOf(wnd);
    CRect client, visible, paint;
    bool erased = false;
    platform::gui::detail::ClientGeometry(m_hWnd, client, visible);
    if (!platform::gui::detail::BeginPaintArea(m_hWnd, paint, erased)) paint.SetRectEmpty();
    // Drawing is limited to the part that both needs painting and is visible.
    AttachWindow(wnd, paint & visible);
    m_origin = client.TopLeft();
    m_ps.hdc = m_hDC;
    m_ps.fErase = erased ? TRUE : FALSE;
    // rcPaint is given in client coordinates: a clip of (120, 80, 200, 140) with origin (100, 50)
    // becomes (20, 30, 100, 90).
    CRect rc = m_clip;
    rc.OffsetRect(-m_origin.x, -m_origin.y);
    m_ps.rcPaint = rc;
}

CPaintDC::~CPaintDC()
{
    if (m_hWnd) platform::gui::detail::EndPaintArea(m_hWnd);
}
