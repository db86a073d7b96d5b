/*
 * Shows one bitmap out of a list of frames, centred in a child window, and swaps the list for a
 * generated standby or black picture as the power state requires. Window creation decodes the
 * named file into the list; SetValue then steps through a list of two or more frames and asks for
 * a repaint, and OnPaint draws the frame at the index. The list, the index and the picture number
 * are shared under m_lock. That lock is not recursive, so a method holding it must not call one
 * that takes it.
 */
#include "ui/controls/graphics/BitmapDisplay.h"

#include "datamap/DataManager.h"
#include "platform/gui/Gif.h"
#include "platform/gui/Surface.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <cwchar>

namespace
{
using Lock = std::lock_guard<std::mutex>;

constexpr int kOptionHidden = 16;
constexpr const wchar_t* kStandbyText = L"Entering Standby Mode...";

constexpr int kW = CBitmapDisplay::kPictureWidth, kH = CBitmapDisplay::kPictureHeight;

// A full-screen picture painted by draw into a memory context.
template <class Draw> std::shared_ptr<platform::gui::Surface> Picture(Draw&& draw)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kW, kH);
    CBitmap* old = dc.SelectObject(&bitmap);
    draw(dc);
    dc.SelectObject(old);
    return platform::gui::BitmapSurface(bitmap.GetSafeHandle());
}

// The standby screen: a night-blue field, a pale band across the middle and the words in
// large dark letters on it.
void DrawStandby(CDC& dc)
{
    for (int y = 0; y < kH; ++y)
    {
        const int t = y * 40 / kH;
        dc.FillSolidRect(0, y, kW, 1, RGB(16 + t / 2, 24 + t / 2, 48 + t));
    }
    const CRect band(0, 92, kW, 148);
    dc.FillSolidRect(&band, RGB(206, 214, 228));
    dc.FillSolidRect(0, band.top - 3, kW, 2, RGB(120, 136, 170));
    dc.FillSolidRect(0, band.bottom + 1, kW, 2, RGB(120, 136, 170));

    // The largest bold face whose text fits the width with a margin.
    CFont font;
    for (int height = 36; height >= 12; --height)
    {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_BOLD;
        wcscpy(lf.lfFaceName, L"Arial");
        font.CreateFontIndirect(&lf);
        CFont* prev = dc.SelectObject(&font);
        const CSize size = dc.GetTextExtent(kStandbyText);
        dc.SelectObject(prev);
        // The limit is 296 pixels. If no height meets it, the loop ends with the face of height 12
        // still in font, so there is a face to draw with either way.
        if (size.cx <= kW - 24) break;
    }
    CFont* prevFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(20, 28, 64));
    CRect text = band;
    dc.DrawText(kStandbyText, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(prevFont);
}

std::shared_ptr<platform::gui::Surface> MakeStandby()
{
    return Picture(&DrawStandby);
}
std::shared_ptr<platform::gui::Surface> MakeOff()
{
    return Picture([](CDC& dc) { dc.FillSolidRect(0, 0, kW, kH, RGB(0, 0, 0)); });
}
} // namespace

void RegisterStandbyPictures()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       platform::gui::RegisterBitmapResource(CBitmapDisplay::kStandbyBitmap,
                                                             &MakeStandby);
                       platform::gui::RegisterBitmapResource(CBitmapDisplay::kOffBitmap, &MakeOff);
                   });
}

CBitmapDisplay::CBitmapDisplay()
{
    RegisterStandbyPictures();
}

CBitmapDisplay::~CBitmapDisplay()
{
    // The window goes first, so that no paint can reach a frame already deleted.
    DestroyWindow();
    DeleteFrames();
}

// Takes no lock itself: SetValue calls it with m_lock held, and locking again would deadlock.
// m_frameIndex is left as it is, so SetValue resets it alongside.
void CBitmapDisplay::DeleteFrames()
{
    for (HBITMAP b : m_frames)
        ::DeleteObject(b);
    m_frames.clear();
}

void CBitmapDisplay::SetFileName(CString name)
{
    Lock lock(m_lock);
    m_fileName = name;
}

CString CBitmapDisplay::GetFileName() const
{
    Lock lock(m_lock);
    return m_fileName;
}

int CBitmapDisplay::LoadImageFrames(const CString& path)
{
    // Only the instrument's own drives: the name comes from the screen description, and a
    // host path there must not reach files outside the data folder.
    if (path.IsEmpty() || path.GetAt(0) != L'\\') return 0;
    // A BMP gives one frame, a GIF every frame it holds.
    const std::vector<HBITMAP> frames = platform::gui::LoadImageFrames(path.GetString());
    for (HBITMAP frame : frames)
        AddFrame(frame);
    return static_cast<int>(frames.size());
}

void CBitmapDisplay::AddFrame(HBITMAP frame)
{
    if (!frame) return;
    Lock lock(m_lock);
    m_frames.push_back(frame);
}

int CBitmapDisplay::GetFrameCount() const
{
    Lock lock(m_lock);
    return static_cast<int>(m_frames.size());
}

int CBitmapDisplay::GetFrameIndex() const
{
    Lock lock(m_lock);
    return m_frameIndex;
}

UINT CBitmapDisplay::GetResourceShown() const
{
    Lock lock(m_lock);
    return m_resourceShown;
}

// The handle still belongs to the control and is deleted when SetValue replaces the frames, so a
// caller must neither delete it nor keep it.
HBITMAP CBitmapDisplay::GetShownFrame() const
{
    Lock lock(m_lock);
    return m_frameIndex < static_cast<int>(m_frames.size()) ? m_frames[m_frameIndex] : nullptr;
}

int CBitmapDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatic::OnCreate(cs) == -1) return -1;
    LoadImageFrames(GetFileName());
    ::SetCursor(nullptr);
    ::ShowCursor(FALSE);
    return 0;
}

void CBitmapDisplay::SetValue(BOOL bForce)
{
    const int state = static_cast<int>(CDataManager::GetInstance()->GetPwrMgmtState());
    bool redraw = false;
    {
        Lock lock(m_lock);
        if (bForce)
        {
            // Makes the step below put the picture of the state up again.
            if (state == PWR_MGMT_ASLEEP) m_resourceShown = kOffBitmap;
            // Forced while off, for example, a shown 143 becomes 142 here; the test below then
            // sees a mismatch and loads 143 afresh.
            if (state == PWR_MGMT_OFF) m_resourceShown = kStandbyBitmap;
        }
        if ((state == PWR_MGMT_ASLEEP && m_resourceShown != kStandbyBitmap) ||
            (state == PWR_MGMT_OFF && m_resourceShown != kOffBitmap))
        {
            m_resourceShown = state == PWR_MGMT_ASLEEP ? kStandbyBitmap : kOffBitmap;
            m_frameIndex = 0;
            DeleteFrames();
            CBitmap picture;
            // Detach keeps the local CBitmap from deleting the handle, which m_frames owns from
            // here on. The push is direct because AddFrame would lock m_lock a second time. If
            // loading fails, the list stays empty and OnPaint draws nothing.
            if (picture.LoadBitmap(m_resourceShown)) m_frames.push_back(picture.Detach());
            redraw = true;
        }
        if (m_frames.size() < 2)
            m_frameIndex = 0;
        else
        {
            m_frameIndex = (m_frameIndex + 1) % static_cast<int>(m_frames.size());
            Invalidate(FALSE);
        }
    }
    // Outside the lock: on the user-interface thread this paints at once.
    if (redraw) RedrawWindow();
}

void CBitmapDisplay::OnPaint()
{
    // Constructed ahead of the early returns because it validates the window; without that Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    // Held until the blit is done, so SetValue cannot delete the frame while it is in use.
    Lock lock(m_lock);
    if (m_frameIndex >= static_cast<int>(m_frames.size())) return;
    const HBITMAP frame = m_frames[m_frameIndex];
    const auto picture = platform::gui::BitmapSurface(frame);
    if (!picture) return;
    CRect client;
    GetClientRect(&client);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(frame));
    // A picture 200 pixels wide in a 320-pixel client starts at 60; one of 400 starts at -40 and
    // loses an equal strip on both sides.
    dc.BitBlt(client.left + (client.Width() - picture->Width()) / 2,
              client.top + (client.Height() - picture->Height()) / 2, picture->Width(),
              picture->Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

PMControl* MakeBitmapDisplay(CPMView& view, const CXMLControl& record, const CRect& rect)
{
    auto* c = new CBitmapDisplay;
    // Must precede Create, since OnCreate decodes whichever file is named at that moment.
    c->SetFileName(record.text);
    c->Create(L"", WS_CHILD | WS_VISIBLE, rect, &view, static_cast<UINT>(record.GetId()));
    if (record.options & kOptionHidden) c->ShowWindow(SW_HIDE);
    return c;
}
