#pragma once
// Drawing objects and device contexts.
//
// Objects (pens, brushes, fonts, bitmaps) are handles into a table of the layer; a handle
// stays valid until DeleteObject. A device context keeps what is selected into it alive,
// so deleting a selected object (or re-creating a control's font on another thread while
// it paints) never leaves the context drawing with freed data.
//
// Device contexts: CClientDC (a window's client area on the screen, clipped to what of
// it lies inside its ancestors), CPaintDC (the same, clipped to the area being painted;
// only inside WM_PAINT), CWindowDC(nullptr) (the whole screen) and memory contexts
// (CreateCompatibleDC; draw into the selected bitmap). Coordinates are the window's
// client coordinates (or bitmap coordinates); the clip is one rectangle.
#include "platform/gui/GuiTypes.h"
#include "platform/text/CString.h"

#include <memory>
#include <vector>

class CWnd;
class CDC;

namespace platform::gui
{
class Surface;
class FontFace;
struct GdiData;
} // namespace platform::gui

class CGdiObject
{
public:
    CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL DeleteObject();
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();

    // A stock object (BLACK_PEN, WHITE_BRUSH, NULL_BRUSH, SYSTEM_FONT ...), never deleted.
    BOOL CreateStockObject(int index);

    // False for the temporary wrappers of FromHandle, which never delete their handle.
    bool m_owns = true;
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // Solid pens of width 0 draw 1 pixel wide; PS_NULL draws nothing.
    BOOL CreatePen(int style, int width, COLORREF color);
    static CPen* FromHandle(HPEN h);
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
    static CBrush* FromHandle(HBRUSH h);
};

class CFont : public CGdiObject
{
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // Height, weight and face as in LOGFONT; the other arguments are recorded only.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
    BOOL CreatePointFont(int pointSize10, LPCTSTR face, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) const;
    static CFont* FromHandle(HFONT h);
};

class CBitmap : public CGdiObject
{
public:
    // Bits of 1 bit per pixel (rows padded to 16 bits, 1 = white) or 32 (0x00RRGGBB).
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL LoadBitmap(UINT resourceId);
    int GetBitmap(BITMAP* bm) const;
    CSize GetBitmapDimension() const;
    // 32-bit pixels, 0x00RRGGBB, top row first.
    DWORD GetBitmapBits(DWORD count, void* bits) const;
    DWORD SetBitmapBits(DWORD count, const void* bits);
    static CBitmap* FromHandle(HBITMAP h);
};

class CDC
{
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    static CDC* FromHandle(HDC h);

    // A memory context drawing into a 1 x 1 monochrome bitmap until one is selected.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // Selection returns the previous object (a stock object or the one passed before).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_text; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bk; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return m_align; }

    // Clipping (client coordinates).
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(LPCRECT r)
    {
        return IntersectClipRect(r->left, r->top, r->right, r->bottom);
    }
    int GetClipBox(LPRECT r) const;
    BOOL RectVisible(LPCRECT r) const;

    // Shapes.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_pos; }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    void FillRect(LPCRECT r, CBrush* brush);
    void FrameRect(LPCRECT r, CBrush* brush);
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;

    // Text. TextOut places the text by the text alignment (left/right/centre of x;
    // top/baseline/bottom of y). DrawText: DT_LEFT/DT_CENTER/DT_RIGHT; DT_VCENTER and
    // DT_BOTTOM place the block of lines (also without DT_SINGLELINE, so a text control's
    // DT_VCENTER centres its text); without DT_SINGLELINE lines
    // break at "\r\n", "\n" or "\r" (and at blanks with DT_WORDBREAK); clipped to the
    // rectangle unless DT_NOCLIP; DT_CALCRECT measures only. Returns the text height.
    // An opaque background fills each line's box behind its glyphs.
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCTSTR text, int count) const;
    BOOL GetTextExtentPoint(LPCTSTR text, int count, SIZE* size) const;
    BOOL GetTextExtentPoint32(LPCTSTR text, int count, SIZE* size) const
    {
        return GetTextExtentPoint(text, count, size);
    }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // The window the context draws into (null for memory and screen contexts).
    CWnd* GetWindow() const { return m_wnd; }

protected:
    // Window contexts: origin of the client area and clip, in screen coordinates.
    void AttachWindow(CWnd* wnd, const CRect& clipScreen);
    void Reset();

    std::shared_ptr<platform::gui::Surface> m_surface;
    std::shared_ptr<platform::gui::GdiData> m_sel[4]; // pen, brush, font, bitmap
    CGdiObject* m_selObj[4] = {};
    HGDIOBJ m_selHandle[4] = {};
    std::vector<std::unique_ptr<CGdiObject>> m_wrappers;
    CPoint m_origin;
    CRect m_clip;
    CRect m_drawn; // screen area drawn outside of painting (for z-order repair)
    CWnd* m_wnd = nullptr;
    bool m_memory = false;
    COLORREF m_text = RGB(0, 0, 0);
    COLORREF m_bk = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    UINT m_align = TA_LEFT | TA_TOP;
    CPoint m_pos;

private:
    std::shared_ptr<const platform::gui::FontFace> Face() const;
    int Slot(HGDIOBJ h) const;
    void Touch(const CRect& deviceRect);
    void DrawLine(CPoint a, CPoint b, bool includeEnd);
    void TextLine(int x, int y, const std::wstring& line, int width);
    CGdiObject* SelectAny(CGdiObject* obj);
};

// The client area of a window.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// The whole window including its border, or the screen for nullptr.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;
};

// Inside WM_PAINT: clipped to the area being painted; BeginPaint and EndPaint.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd = nullptr;
};

// Stock objects (also used by SelectStockObject).
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ h);

namespace platform::gui
{
// Internal: the data behind a handle (null when deleted).
std::shared_ptr<GdiData> LookupGdi(HGDIOBJ h);
// The surface of a bitmap handle (null when it is not a bitmap).
std::shared_ptr<Surface> BitmapSurface(HGDIOBJ h);
// The colour of a solid brush handle; false for others and the null brush.
bool BrushColor(HGDIOBJ h, COLORREF& color);
// Makes a bitmap handle of a surface.
HBITMAP MakeBitmap(std::shared_ptr<Surface> surface);
// Resource bitmaps for CBitmap::LoadBitmap: the program registers how to make each one.
using BitmapMaker = std::shared_ptr<Surface> (*)();
void RegisterBitmapResource(UINT id, BitmapMaker maker);
} // namespace platform::gui
