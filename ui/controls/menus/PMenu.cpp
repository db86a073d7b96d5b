/*
 * Keeps a vertical stack of child windows as a selectable list, with an optional title above and a
 * marker beside the selected item. Derived menus hand over items through AddItem, and from then on
 * the menu owns them: it places them, sizes itself around them and deletes them. m_nextTop is the
 * running layout position that adding and removing share, so item heights must go in and out of it
 * in balance. SetCurSel holds the selection and tells the parent of a change by a posted message.
 * The two command functions put a channel selection in front of a setting's line.
 */
#include "ui/controls/menus/PMenu.h"

#include "datamap/DataManager.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/ClrStatic.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <array>
#include <cstdint>

namespace
{
constexpr int kMarkerSize = 20;

// The marker: a black up-pointing triangle over a black down-pointing one, on white.
// One bit a pixel (1 white), rows padded to 16 bits, the leftmost pixel in the top bit.
std::array<std::uint8_t, kMarkerSize * 4> MarkerBits()
{
    // A row of 20 pixels is padded to 32 bits, so it takes 4 bytes and the whole bitmap 80.
    std::array<std::uint8_t, kMarkerSize * 4> bits{};
    bits.fill(0xFF);
    // Clears one bit: black(9, 2) addresses byte 2 * 4 + 1 = 9 and clears mask 0x80 >> 1 = 0x40.
    auto black = [&](int x, int y)
    { bits[y * 4 + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8))); };
    for (int row = 0; row < 7; ++row)
        for (int x = 9 - row; x <= 10 + row; ++x)
        {
            black(x, 2 + row);  // widening downwards: points up
            black(x, 17 - row); // widening upwards: points down
        }
    return bits;
}
} // namespace

void SubmitChannelCommand(const CString& command)
{
    SubmitChannelCommand(CDataManager::GetInstance()->GetChannel(3), command);
}

void SubmitChannelCommand(int ch, const CString& command)
{
    CCommandExecutive* exec = CCommandExecutive::GetInstance();
    // The channel line must go first, because the setting's line need not name a channel; channel
    // 0 becomes "PM:CHAN 1".
    exec->Submit(CString::Formatted(L"PM:CHAN %d", ch + 1), COMM_PORT_LOCAL);
    exec->Submit(command, COMM_PORT_LOCAL);
}

CPMenu::CPMenu()
    : m_textClr(GetSysColor(COLOR_WINDOWTEXT)), m_bkClr(GetSysColor(COLOR_GRAYTEXT)),
      m_selBkClr(GetSysColor(COLOR_HIGHLIGHTTEXT)), m_selTextClr(GetSysColor(COLOR_HIGHLIGHT)),
      m_disabledClr(GetSysColor(COLOR_GRAYTEXT))
{
}

CPMenu::~CPMenu()
{
    // The window goes first and takes its child windows with it; then the item objects, which the
    // menu owns, are deleted.
    if (m_hWnd) DestroyWindow();
    for (CWnd* item : m_items)
        delete item;
}

BOOL CPMenu::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    m_classBrush.DeleteObject();
    m_classBrush.CreateSolidBrush(m_bkClr);
    cs.lpszClass = AfxRegisterWndClass(CS_VREDRAW, nullptr,
                                       static_cast<HBRUSH>(m_classBrush.GetSafeHandle()), nullptr);
    return TRUE;
}

BOOL CPMenu::Create(LPCTSTR title, const RECT& rect, CWnd* parent, UINT id)
{
    // Both values must be set before CWnd::Create, which runs OnCreate before it returns. With a
    // title the first item starts at 19, without one at 1.
    m_titleLength = title ? static_cast<int>(wcslen(title)) : 0;
    m_nextTop = FirstItemTop();
    return CWnd::Create(nullptr, title ? title : L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect,
                        parent, id);
}

int CPMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) < 0) return -1;
    const auto bits = MarkerBits();
    m_markerBitmap.CreateBitmap(kMarkerSize, kMarkerSize, 1, 1, bits.data());
    CRect client;
    GetClientRect(&client);
    if (m_titleLength > 0)
    {
        CString text;
        GetWindowText(text);
        m_title = std::make_unique<CClrStatic>();
        m_title->Create(text.GetString(),
                        CRect(kMarkerWidth, 1, client.Width() - kMarkerWidth, kTitleHeight), this,
                        kTitleId);
        m_title->SetAlignment(2);
        m_title->SetBkColor(m_bkClr);
        m_title->SetTextColor(m_textClr);
        LOGFONT lf{};
        m_title->GetFont()->GetLogFont(&lf);
        lf.lfWeight = 700;
        CFont bold;
        bold.CreateFontIndirect(&lf);
        m_title->SetFont(&bold);
    }
    // Created without WS_VISIBLE, so the marker stays hidden until SetCurSel shows it.
    m_marker.Create(L"", WS_CHILD | SS_BITMAP, CRect(0, m_nextTop, kMarkerSize, m_nextTop + 18),
                    this, kMarkerId);
    m_marker.SetBitmap(static_cast<HBITMAP>(m_markerBitmap.GetSafeHandle()));
    return 0;
}

void CPMenu::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    CPen pen(PS_SOLID, 1, m_frameClr);
    CBrush brush(m_bkClr);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(&r);
    if (m_titleLength > 0)
    {
        dc.MoveTo(0, kTitleHeight);
        dc.LineTo(r.Width(), kTitleHeight);
    }
    // The pen and brush must be out of the device context before their destructors delete them at
    // the end of the function.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

BOOL CPMenu::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing first would just add flicker.
    return TRUE;
}

void CPMenu::OnSetFocus(CWnd*)
{
    m_focus = TRUE;
}

void CPMenu::OnKillFocus(CWnd*)
{
    m_focus = FALSE;
}

int CPMenu::AddItem(CWnd* item)
{
    // The item must already exist as a window, since its height is taken from it. The result is
    // the number of items, not the new index; null leaves the list as it is.
    if (!item) return GetCount();
    m_items.push_back(item);
    CRect own;
    item->GetWindowRect(&own);
    CRect client;
    GetClientRect(&client);
    const int indent = ItemIndent();
    item->SetWindowPos(nullptr, indent, m_nextTop, client.Width() - indent - 1, own.Height(),
                       SWP_NOZORDER);
    m_nextTop += own.Height();
    // The extra pixel leaves room for the bottom frame line: without a title, a first item 18 high
    // sits at 1, m_nextTop becomes 19 and the menu 20 high.
    SetWindowPos(nullptr, 0, 0, client.Width(), m_nextTop + 1, SWP_NOMOVE | SWP_NOZORDER);
    return GetCount();
}

int CPMenu::RemoveItem(int i)
{
    if (!IsValidIndex(i)) return 0;
    CWnd* item = m_items[static_cast<size_t>(i)];
    CRect r;
    // The height is read while the window still exists; the layout position and the menu both
    // shrink by it below.
    item->GetWindowRect(&r);
    item->DestroyWindow();
    m_items.erase(m_items.begin() + i);
    delete item;
    m_nextTop -= r.Height();
    CRect client;
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() - r.Height(),
                 SWP_NOMOVE | SWP_NOZORDER);
    return 1;
}

void CPMenu::RemoveAllItems()
{
    for (CWnd* item : m_items)
    {
        item->DestroyWindow();
        delete item;
    }
    m_items.clear();
    // The window is not resized here; the next AddItem sizes it from m_nextTop.
    m_nextTop = FirstItemTop();
}

int CPMenu::SetCurSel(int i)
{
    const int before = m_curSel;
    if (CWnd* item = GetItem(i))
    {
        CRect r;
        item->GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
        // client coordinates.
        ScreenToClient(&r);
        if (m_marker.m_hWnd)
        {
            m_marker.SetWindowPos(nullptr, r.left - kMarkerWidth, r.top, kMarkerWidth, kMarkerWidth,
                                  SWP_NOZORDER);
            m_marker.ShowWindow(m_focus && m_markerMargin ? SW_SHOW : SW_HIDE);
        }
        m_curSel = i;
    }
    else
    {
        if (m_marker.m_hWnd) m_marker.ShowWindow(SW_HIDE);
        m_curSel = -1;
    }
    // Selecting the index already held posts nothing and leaves m_startOnly alone. SelectStart
    // therefore sets its flag after calling this, as a move clears it. The message is posted, so
    // the parent handles it after this call has returned; its index is -1 when the selection was
    // cleared.
    if (m_curSel != before)
    {
        m_startOnly = false;
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_PM_SELCHANGE, reinterpret_cast<WPARAM>(m_hWnd),
                                static_cast<LPARAM>(m_curSel));
    }
    return m_curSel;
}

void CPMenu::Redraw()
{
    if (m_hWnd) Invalidate(FALSE);
}

void CPMenu::SetSelBkColor(COLORREF c)
{
    m_selBkClr = c;
    Redraw();
}

void CPMenu::SetDisabledColor(COLORREF c)
{
    m_disabledClr = c;
    Redraw();
}

void CPMenu::SetBkColor(COLORREF c)
{
    m_bkClr = c;
    // The title is a window that paints itself, so it needs the colour as well.
    if (m_title) m_title->SetBkColor(c);
    Redraw();
}

void CPMenu::SetTextColor(COLORREF c)
{
    m_textClr = c;
    if (m_title) m_title->SetTextColor(c);
    Redraw();
}

void CPMenu::ApplyColorScheme(const CPMView& view)
{
    ApplyMenuColors(*this, *this, view, kSchemeColors);
}
