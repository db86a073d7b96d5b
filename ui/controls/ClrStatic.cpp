/*
 * Paints one text on a coloured, optionally bordered background and picks the font height that
 * fills the control. SetText, SetFont, SetAutoFit and a size message lead to FitFont, which
 * replaces m_font when another height suits better; OnPaint then draws through Draw. m_lock guards
 * text and font, since one thread may change them while another paints. Without a window the
 * setters just store their values, and Create takes up the alignment stored by then.
 */
#include "ui/controls/ClrStatic.h"

#include "datamap/ElementObject.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <algorithm>
#include <cwchar>

namespace
{
// Holds the critical section for a scope, so early returns release it too. The section must
// outlive the object.
class Lock
{
public:
    explicit Lock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~Lock() { LeaveCriticalSection(m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

constexpr LONG kScreenWidth = 320;
constexpr LONG kScreenHeight = 240;
// No text on a 240-pixel screen needs a taller font.
constexpr int kMaxFitHeight = 240;

// Guards GetColor: with an index out of range the control keeps its present colour.
bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}
} // namespace

CClrStatic::CClrStatic()
    : m_textClr(GetSysColor(COLOR_WINDOWTEXT)), m_bkClr(GetSysColor(COLOR_DESKTOP)),
      m_borderClr(m_textClr)
{
    InitializeCriticalSection(&m_lock);
    LOGFONT lf{};
    lf.lfHeight = 18;
    // Copies at most one character less than the array holds; the zeroed last element stays as
    // terminator.
    wcsncpy(lf.lfFaceName, L"Arial", sizeof(lf.lfFaceName) / sizeof(wchar_t) - 1);
    m_font.CreateFontIndirect(&lf);
}

CClrStatic::~CClrStatic()
{
    // The window goes first, while the lock still exists for any handler that runs during its
    // destruction.
    if (m_hWnd) DestroyWindow();
    DeleteCriticalSection(&m_lock);
}

BOOL CClrStatic::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id)
{
    {
        Lock lock(&m_lock);
        m_text = text ? text : L"";
    }
    DWORD align = m_hAlign == DT_CENTER ? SS_CENTER : m_hAlign == DT_RIGHT ? SS_RIGHT : SS_LEFT;
    return CStatic::Create(text, WS_CHILD | WS_VISIBLE | align, rect, parent, id);
}

void CClrStatic::Redraw()
{
    if (m_hWnd) Invalidate(FALSE);
}

void CClrStatic::SetBkColor(COLORREF c)
{
    m_bkClr = c;
    Redraw();
}

void CClrStatic::SetTextColor(COLORREF c)
{
    m_textClr = c;
    Redraw();
}

void CClrStatic::SetFont(CFont* font)
{
    if (!font) return;
    // The description is copied before m_font is deleted, so passing the control's own font works
    // too.
    LOGFONT lf{};
    font->GetLogFont(&lf);
    {
        Lock lock(&m_lock);
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&lf);
    }
    if (m_hWnd)
    {
        if (m_autoFit) FitFont();
        Redraw();
    }
}

void CClrStatic::SetAlignment(int alignment)
{
    // The other alignment bit has to be cleared: SS_CENTER (1) and SS_RIGHT (2) together give 3,
    // which is SS_ICON.
    switch (alignment)
    {
    case 1:
        m_hAlign = DT_RIGHT;
        if (m_hWnd) ModifyStyle(SS_CENTER, SS_RIGHT);
        break;
    case 2:
        m_hAlign = DT_CENTER;
        if (m_hWnd) ModifyStyle(SS_RIGHT, SS_CENTER);
        break;
    default:
        m_hAlign = DT_LEFT;
        if (m_hWnd) ModifyStyle(SS_CENTER | SS_RIGHT, 0);
        break;
    }
    Redraw();
}

void CClrStatic::SetBorder(BOOL border)
{
    m_border = border;
    Redraw();
}

void CClrStatic::SetTextMargin(int pixels)
{
    m_textMargin = pixels;
    Redraw();
}

// With a border, a pen of 1 and a margin of 1, a 120 by 40 client area leaves 116 by 38 for the
// text.
CRect CClrStatic::TextRect() const
{
    CRect r;
    GetClientRect(&r);
    if (m_border) r.DeflateRect(m_penWidth, m_penWidth);
    r.DeflateRect(m_textMargin, 0);
    return r;
}

void CClrStatic::SetText(CString text)
{
    {
        Lock lock(&m_lock);
        m_text = text;
    }
    // Called after the block has released the lock; FitFont takes it again itself.
    FitFont();
    Redraw();
}

CString CClrStatic::GetText() const
{
    Lock lock(&m_lock);
    return m_text;
}

void CClrStatic::SetAutoFit(BOOL autoFit)
{
    m_autoFit = autoFit;
    if (!m_hWnd) return;
    if (autoFit) FitFont();
    Redraw();
}

void CClrStatic::ShowViewItem(BOOL bShow, int viewId, UINT itemId)
{
    CMainFrame* frame = GetMainFrame();
    CPMView* view = frame ? frame->GetCurrentView() : nullptr;
    if (!view || view->GetViewID() != viewId) return;
    CWnd* item = view->GetDlgItem(static_cast<int>(itemId));
    // Both sides are reduced to true or false, so any non-zero bShow counts as shown, and an item
    // already in the wanted state is not repainted.
    if (!item || (item->IsWindowVisible() != FALSE) == (bShow != FALSE)) return;
    item->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    item->Invalidate(FALSE);
}

// Changes the font alone, with no fitting or redraw, and returns the new height.
int CClrStatic::ChangeFontHeight(int delta)
{
    Lock lock(&m_lock);
    LOGFONT lf{};
    m_font.GetLogFont(&lf);
    lf.lfHeight += delta;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    return lf.lfHeight;
}

int CClrStatic::GrowFont()
{
    return ChangeFontHeight(1);
}
int CClrStatic::ShrinkFont()
{
    return ChangeFontHeight(-1);
}

void CClrStatic::FitFont()
{
    if (!m_autoFit || !m_hWnd) return;
    // Held for the whole search, so that the text measured is the text the font is chosen for; a
    // paint waits meanwhile.
    Lock lock(&m_lock);
    m_fitMeasurements = 0;
    // Blank text would fit at nearly any height, so the font keeps the size found for the last
    // real text.
    if (m_text.IsEmpty() || m_text == L" ") return;

    CRect r;
    GetClientRect(&r);
    if (m_border) r.DeflateRect(m_penWidth, m_penWidth);
    // Nothing beyond the screen is seen: a larger control fits as one of the screen's size.
    const LONG h = std::min<LONG>(r.Height(), kScreenHeight);
    // The text must be narrower than this: in a 120-pixel control without border it may take 118
    // pixels, just what a margin of 1 on each side leaves.
    const LONG w = std::min<LONG>(r.Width(), kScreenWidth) - 1;

    LOGFONT lf{};
    m_font.GetLogFont(&lf);
    CClientDC dc(this);
    // Measures with a trial font and leaves m_font alone until the result is known. The trial font
    // is deselected before its destructor deletes it.
    auto fits = [&](int height)
    {
        LOGFONT trial = lf;
        trial.lfHeight = height;
        CFont font;
        font.CreateFontIndirect(&trial);
        CFont* old = dc.SelectObject(&font);
        CSize s = dc.GetTextExtent(m_text);
        dc.SelectObject(old);
        ++m_fitMeasurements;
        return s.cx < w && s.cy < h;
    };

    // The tallest height that fits, searched from the present one as growing one pixel
    // at a time and stepping back would find it, but by halving: upwards when the text
    // fits now, else downwards, never below 1 nor above the bound.
    const int start = std::clamp(static_cast<int>(lf.lfHeight), 1, kMaxFitHeight);
    int result = 1;
    if (fits(start))
    {
        int lo = start; // fits
        // Example: from 18 in a control 40 high, with text as tall as its font, 18 fits and 40
        // does not; then 29, 34, 37, 38 and 39 fit, giving 39 after 7 measurements instead of 23.
        int hi = std::max(start, std::min(kMaxFitHeight, static_cast<int>(h)));
        if (hi > lo && fits(hi))
            lo = hi;
        else
            while (hi - lo > 1) // lo fits, hi does not
            {
                const int mid = lo + (hi - lo) / 2;
                (fits(mid) ? lo : hi) = mid;
            }
        result = lo;
    }
    else if (start > 1)
    {
        // 0 is never measured, as mid is at least 1. Example: from 18, when 12 is the tallest that
        // fits, 9 fits, 13 does not, 11 and 12 do, and the result is 12.
        int lo = 0;     // stands for "none fits": the height stays 1
        int hi = start; // does not fit
        while (hi - lo > 1)
        {
            const int mid = lo + (hi - lo) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        result = std::max(lo, 1);
    }
    if (result != lf.lfHeight)
    {
        lf.lfHeight = result;
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&lf);
    }
}

// Draws into a memory bitmap and copies it in one step, so no half-painted state reaches the
// screen.
void CClrStatic::Draw(CDC* target)
{
    CRect client;
    GetClientRect(&client);
    // Each colour read once: the display-update thread may set it during the paint.
    const COLORREF textClr = m_textClr;
    const COLORREF bkClr = m_bkClr;
    CPen pen(PS_SOLID, m_penWidth, m_borderClr);
    CBrush brush(bkClr);
    CDC mem;
    mem.CreateCompatibleDC(target);
    // Only the part a screen can show is painted.
    const int paintW = std::min<int>(client.Width(), kScreenWidth);
    const int paintH = std::min<int>(client.Height(), kScreenHeight);
    CBitmap bitmap;
    // Made from the target, because a new memory DC holds a monochrome bitmap and would yield
    // another.
    bitmap.CreateCompatibleBitmap(target, paintW, paintH);
    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    mem.SetTextColor(textClr);
    mem.SetBkColor(bkClr);
    mem.SetBkMode(OPAQUE);

    if (m_border)
        mem.Rectangle(&client);
    else
        mem.FillRect(&client, &brush);
    CRect text = TextRect();
    {
        // The font search replaces the font on another thread: select it under the lock.
        Lock lock(&m_lock);
        CFont* oldFont = mem.SelectObject(&m_font);
        mem.DrawText(m_text, &text, m_hAlign | m_vAlign);
        // Deselected while still locked, as the other thread may delete m_font once the lock is
        // free.
        mem.SelectObject(oldFont);
    }
    target->BitBlt(0, 0, paintW, paintH, &mem, 0, 0, SRCCOPY);
    // Bitmap, brush and pen must leave the DC before their destructors delete them.
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBitmap);
    mem.DeleteDC();
}

void CClrStatic::SetValue(CDataObject* pValue)
{
    // A null pointer or an element of another type fails the cast and changes nothing.
    if (auto* s = dynamic_cast<CElementObject<CString>*>(pValue)) SetText(s->GetValue());
}

void CClrStatic::ApplyColorScheme(const CPMView& view)
{
    if (InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (InScheme(m_foreColor)) SetTextColor(view.GetColor(m_foreColor));
    if (InScheme(m_borderColor)) SetBorderColor(view.GetColor(m_borderColor));
}

void CClrStatic::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

BOOL CClrStatic::OnEraseBkgnd(CDC*)
{
    // Claims the erase as done: Draw fills the background itself, and erasing first would flicker.
    return TRUE;
}

void CClrStatic::OnSize(UINT, int, int)
{
    FitFont();
}
