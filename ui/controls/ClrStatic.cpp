#include "ui/controls/ClrStatic.h"

#include "datamap/ElementObject.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <cwchar>

namespace
{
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
    wcsncpy(lf.lfFaceName, L"Arial", sizeof(lf.lfFaceName) / sizeof(wchar_t) - 1);
    m_font.CreateFontIndirect(&lf);
}

CClrStatic::~CClrStatic()
{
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

void CClrStatic::SetText(CString text)
{
    {
        Lock lock(&m_lock);
        m_text = text;
    }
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
    if (!item || (item->IsWindowVisible() != FALSE) == (bShow != FALSE)) return;
    item->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    item->Invalidate(FALSE);
}

int CClrStatic::ChangeFontHeight(int delta)
{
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
    Lock lock(&m_lock);
    if (m_text.IsEmpty() || m_text == L" ") return;

    CClientDC dc(this);
    auto measure = [&]
    {
        CFont* old = dc.SelectObject(&m_font);
        CSize s = dc.GetTextExtent(m_text);
        dc.SelectObject(old);
        return s;
    };
    CRect r;
    GetClientRect(&r);
    if (m_border) r.DeflateRect(m_penWidth, m_penWidth);
    const LONG h = r.Height();
    const LONG w = r.Width() - 1;

    CSize s = measure();
    if (s.cx < w)
    {
        // Grows to the first height that no longer fits; the shrink below steps back.
        while (s.cy < h)
        {
            GrowFont();
            s = measure();
            if (s.cx >= w) break;
        }
    }
    if (!(s.cx < w && s.cy < h))
    {
        LOGFONT lf{};
        m_font.GetLogFont(&lf);
        int height = lf.lfHeight;
        while (height > 1)
        {
            height = ShrinkFont();
            s = measure();
            if (s.cx < w && s.cy < h) break;
        }
    }
}

void CClrStatic::Draw(CDC* target)
{
    CRect client;
    GetClientRect(&client);
    CPen pen(PS_SOLID, m_penWidth, m_borderClr);
    CBrush brush(m_bkClr);
    CDC mem;
    mem.CreateCompatibleDC(target);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(target, client.Width(), client.Height());
    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    mem.SetTextColor(m_textClr);
    mem.SetBkColor(m_bkClr);
    mem.SetBkMode(OPAQUE);

    CRect text = client;
    if (m_border)
    {
        mem.Rectangle(&client);
        text.DeflateRect(m_penWidth, m_penWidth);
    }
    else
        mem.FillRect(&client, &brush);
    text.left += 1;
    text.right -= 1;
    {
        // The font search replaces the font on another thread: select it under the lock.
        Lock lock(&m_lock);
        CFont* oldFont = mem.SelectObject(&m_font);
        mem.DrawText(m_text, &text, m_hAlign | m_vAlign);
        mem.SelectObject(oldFont);
    }
    target->BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBitmap);
    mem.DeleteDC();
}

void CClrStatic::SetValue(CDataObject* pValue)
{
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
    return TRUE;
}

void CClrStatic::OnSize(UINT, int, int)
{
    FitFont();
}
