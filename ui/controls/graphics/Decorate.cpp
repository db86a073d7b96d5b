/*
 * Paints a filled, outlined rectangle and, in the derived class, a row of vertical tick marks over
 * a plain fill. Both paint the client area straight from the colour and pen-width fields, so a
 * setter only stores its field and, where it invalidates, leaves the drawing to a later OnPaint.
 * The colours start as system colours; ApplyColorScheme replaces those whose index the scheme has.
 */
#include "ui/controls/graphics/Decorate.h"

#include "ui/controls/graphics/Guarded.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

CDecorate::CDecorate()
    : m_fillClr(GetSysColor(COLOR_DESKTOP)), m_lineClr(GetSysColor(COLOR_WINDOWTEXT))
{
}

CDecorate::~CDecorate()
{
    if (m_hWnd) DestroyWindow();
}

void CDecorate::SetPenWidth(int width)
{
    if (width <= 0) return;
    m_penWidth = width;
    if (m_hWnd) Invalidate(FALSE);
}

void CDecorate::SetBkColor(COLORREF c)
{
    m_fillClr = c;
    if (m_hWnd) Invalidate(FALSE);
}

void CDecorate::ApplyColorScheme(const CPMView& view)
{
    if (guarded::InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (guarded::InScheme(m_borderColor)) SetLineColor(view.GetColor(m_borderColor));
}

BOOL CDecorate::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CDecorate::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // A wide pen is centred on its path, so the path moves in by half the width: 2 pixels for a
    // width of 4, none for 1.
    r.DeflateRect(m_penWidth / 2, m_penWidth / 2);
    CPen pen(PS_SOLID, m_penWidth, m_lineClr);
    CBrush brush(m_fillClr);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.SetBkMode(TRANSPARENT);
    dc.Rectangle(&r);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

BOOL CTickMarks::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CStatic::Create(L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CTickMarks::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_fillClr);
    // Returns before the division by m_divisions below. With 20 divisions and a width of 200 the
    // marks stand 10 pixels apart, the last at 199.
    if (m_divisions <= 1) return;
    const int w = r.Width();
    const int h = r.Height();
    CPen pen(PS_SOLID, m_penWidth, m_lineClr);
    CPen* old = dc.SelectObject(&pen);
    for (int i = 0; i <= m_divisions; ++i)
    {
        // The full-scale mark would fall just outside the window: keep it on its last column.
        const int x = std::min(static_cast<int>(static_cast<float>(w) / m_divisions * i), w - 1);
        dc.MoveTo(x, 1);
        dc.LineTo(x, i % 2 == 0 ? h - 1 : h / 2);
    }
    dc.SelectObject(old);
}
