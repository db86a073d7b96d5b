// Z-order painting, invalidation from any thread, clipping, shapes and bitmaps.
#include "GuiFixture.h"

#include <atomic>
#include <thread>

using platform::gui::probe::AllPixels;
using platform::gui::probe::CountPixels;
using platform::gui::probe::Pixel;

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Red covers x 30..70 and blue x 50..90, both at y 30..70, on a white window. So (35,35) shows red
// alone, (85,35) blue alone, (60,50) the overlap and (5,5) the background.
class PaintTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(top.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
        // red created first: on top of blue where they overlap (x 50..70)
        ASSERT_TRUE(red.Make(&top, CRect(30, 30, 70, 70), 1));
        ASSERT_TRUE(blue.Make(&top, CRect(50, 30, 90, 70), 2));
        // Paints the whole tree once, so each test starts from a finished picture.
        Pump();
    }
    void TearDown() override
    {
        top.DestroyWindow();
        GuiTest::TearDown();
    }
    ColorWnd top{kWhite};
    ColorWnd red{kRed};
    ColorWnd blue{kBlue};
};
} // namespace

TEST_F(PaintTest, CreationPaintsBackToFrontAndTheTopSiblingShows)
{
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(35, 35), kRed);
    EXPECT_EQ(Pixel(85, 35), kBlue);
    EXPECT_EQ(Pixel(60, 50), kRed); // overlap: red is on top
}

TEST_F(PaintTest, RepaintingTheLowerSiblingKeepsTheUpperOnTop)
{
    // Creation has already painted red, so the count starts again from zero.
    red.paints = 0;
    // Only blue is invalidated, but its paint covers red's strip at x 50..70. Red must therefore
    // paint once more after it, or (60,50) would turn blue.
    blue.Invalidate(FALSE);
    Pump();
    EXPECT_EQ(Pixel(60, 50), kRed);
    EXPECT_EQ(red.paints, 1); // repainted over the overlap only
    EXPECT_EQ(Pixel(85, 35), kBlue);
}

TEST_F(PaintTest, ZOrderChangeRepaintsAndHidingUncoversWhatIsBelow)
{
    // No Invalidate follows: the change of order must itself mark the area for painting. The flags
    // make the zero position and size ignored.
    blue.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    EXPECT_EQ(Pixel(60, 50), kBlue);
    blue.ShowWindow(SW_HIDE);
    Pump();
    // Hiding blue uncovers two different windows: red in the overlap, and the white parent at
    // (85,35).
    EXPECT_EQ(Pixel(60, 50), kRed);
    EXPECT_EQ(Pixel(85, 35), kWhite);
    EXPECT_FALSE(blue.IsWindowVisible());
    blue.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(Pixel(85, 35), kBlue);
}

TEST_F(PaintTest, MovingRepaintsTheOldPlace)
{
    // The arguments are x, y, width and height, so blue now covers x 200..240 and y 100..140. Its
    // old place must be repainted by the windows that lay beneath it.
    blue.MoveWindow(200, 100, 40, 40);
    Pump();
    EXPECT_EQ(Pixel(85, 35), kWhite);
    EXPECT_EQ(Pixel(210, 110), kBlue);
}

TEST_F(PaintTest, InvalidateAndUpdateFromAnotherThreadPaintOnTheUiThread)
{
    // Notes which thread runs the paint handler and leaves the drawing to ColorWnd.
    struct ThreadWnd : ColorWnd
    {
        using ColorWnd::ColorWnd;
        void OnPaint() override
        {
            painter = std::this_thread::get_id();
            ColorWnd::OnPaint();
        }
        std::thread::id painter;
    } w(kGreen);
    // WS_CHILD without WS_VISIBLE creates the window hidden, so the worker's ShowWindow is what
    // first makes it appear.
    ASSERT_TRUE(w.Make(&top, CRect(100, 100, 120, 120), 3, WS_CHILD));
    Pump();
    EXPECT_EQ(Pixel(110, 110), kWhite); // created hidden
    std::thread t(
        [&]
        {
            w.ShowWindow(SW_SHOW);
            w.Invalidate();
            // In Win32 this call returns only after the window has painted. Here it must return
            // without painting when made from another thread.
            w.UpdateWindow(); // never waits for the UI thread
        });
    // Joined before any Pump, so the test would hang if one of the worker's three calls waited for
    // this thread.
    t.join();
    EXPECT_EQ(Pixel(110, 110), kWhite); // nothing painted off the UI thread
    Pump();
    EXPECT_EQ(Pixel(110, 110), kGreen);
    EXPECT_EQ(w.painter, std::this_thread::get_id());
    w.DestroyWindow();
    Pump();
    EXPECT_EQ(Pixel(110, 110), kWhite);
}

TEST_F(PaintTest, ChildrenAreClippedToTheirParentAndDcToItsClient)
{
    ColorWnd inner(kGreen);
    // The rectangle is relative to red, whose origin is (30,30), so inner spans 60..110 on the
    // screen. Red ends at 70, which leaves only 60..70 visible in each direction.
    ASSERT_TRUE(inner.Make(&red, CRect(30, 30, 80, 80), 9)); // extends past red (40 x 40)
    Pump();
    EXPECT_EQ(Pixel(65, 65), kGreen);
    EXPECT_EQ(Pixel(65, 75), kWhite); // below red: clipped
    {
        // The origin is blue's corner (50,30) and the clip its 40 x 40 client area, so the
        // oversized fill reaches x 50..90 and leaves (95,35) white. The braces release the context
        // before the next Pump.
        CClientDC dc(&blue);
        dc.FillSolidRect(-20, -20, 200, 200, kGreen);
    }
    EXPECT_EQ(Pixel(85, 35), kGreen);
    EXPECT_EQ(Pixel(95, 35), kWhite);
    EXPECT_EQ(Pixel(60, 50), kGreen); // drawn over red for now...
    Pump();
    // At y 40 the point lies above inner, which starts at y 60, so red itself is what shows here.
    EXPECT_EQ(Pixel(60, 40), kRed); // ...red, in front, is repaired at the next paint
    inner.DestroyWindow();
}

TEST_F(PaintTest, PaintDcIsClippedToTheInvalidArea)
{
    CRect part(0, 0, 10, 10);
    // Fills far more than its own area, so what appears on the screen is decided by the clip of
    // the paint context alone.
    struct Stripe : ColorWnd
    {
        using ColorWnd::ColorWnd;
        void OnPaint() override
        {
            CPaintDC dc(this);
            // Copied out because the paint context is gone when the handler returns.
            ps = dc.m_ps.rcPaint;
            dc.FillSolidRect(0, 0, 100, 100, color);
        }
        CRect ps;
    } s(kGreen);
    ASSERT_TRUE(s.Make(&top, CRect(150, 150, 200, 200), 4));
    Pump();
    s.color = kBlue;
    // The new colour must show only in the invalid 10 x 10 corner: (155,155) is client point (5,5)
    // and turns blue, while (165,165) is (15,15) and keeps the old green.
    s.InvalidateRect(&part, FALSE);
    Pump();
    EXPECT_EQ(s.ps, part);
    EXPECT_EQ(Pixel(155, 155), kBlue);
    EXPECT_EQ(Pixel(165, 165), kGreen);
    s.DestroyWindow();
}

TEST_F(PaintTest, EraseBackgroundUsesTheClassBrushUnlessTheHandlerSkipsIt)
{
    struct Erasing : CWnd
    {
        // Returning FALSE without calling the base class leaves the background undrawn, since the
        // base handler is what fills it with the class brush.
        BOOL OnEraseBkgnd(CDC* dc) override { return skip ? FALSE : CWnd::OnEraseBkgnd(dc); }
        bool skip = false;
    } e;
    CBrush brush(kGreen);
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, brush, nullptr);
    ASSERT_TRUE(e.Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(200, 10, 230, 40), &top, 6));
    Pump();
    EXPECT_TRUE(AllPixels(CRect(200, 10, 230, 40), kGreen));
    e.DestroyWindow();
    // Brings the parent's white back first. Without this, green left from the first window could
    // not be told from a fresh erase.
    Pump();
    e.skip = true;
    ASSERT_TRUE(e.Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(200, 10, 230, 40), &top, 6));
    Pump();
    // Nothing erased or drew the second window, so the parent's white shows through.
    EXPECT_TRUE(AllPixels(CRect(200, 10, 230, 40), kWhite));
    e.DestroyWindow();
}

TEST_F(PaintTest, BorderStyleDrawsAFrameAndShrinksTheClient)
{
    ColorWnd b(kGreen);
    ASSERT_TRUE(b.Make(&top, CRect(100, 150, 120, 170), 7, WS_CHILD | WS_VISIBLE | WS_BORDER));
    Pump();
    CRect c;
    b.GetClientRect(&c);
    // The frame takes one pixel on each side, so a 20 x 20 window has an 18 x 18 client area that
    // starts at screen point (101,151).
    EXPECT_EQ(c, CRect(0, 0, 18, 18));
    EXPECT_EQ(Pixel(100, 150), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(119, 169), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(101, 151), kGreen);
    b.DestroyWindow();
}

TEST_F(PaintTest, FramePaneFillsTheClientArea)
{
    CFrameWnd frame;
    // LoadFrame reads the title from this string, so it is registered first. Only the part before
    // the line break becomes the window title.
    platform::gui::SetResourceString(128, L"VA6174App\nx");
    ASSERT_TRUE(frame.LoadFrame(128));
    CString title;
    frame.GetWindowText(title);
    EXPECT_EQ(title, L"VA6174App");
    ColorWnd view(kGreen);
    // The empty rectangle does not matter: RecalcLayout finds the view by the pane id and
    // stretches it over the frame's client area.
    ASSERT_TRUE(view.Make(&frame, CRect(0, 0, 0, 0), AFX_IDW_PANE_FIRST));
    frame.RecalcLayout();
    CRect r;
    view.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 320, 240));
    frame.DestroyWindow();
}

// ---- shapes and memory contexts (no window needed) ----

namespace
{
// A memory context with its own bitmap, filled with one colour. Drawing can be checked pixel by
// pixel without a window or a message queue.
struct Canvas
{
    CDC dc;
    CBitmap bmp;
    Canvas(int w, int h, COLORREF bg = kWhite)
    {
        dc.CreateCompatibleDC(nullptr);
        // In Win32 a bitmap made from a fresh memory context is monochrome. Here it holds colours,
        // since the tests read red, green and blue back from it.
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, bg);
    }
    int Count(CRect r, COLORREF c)
    {
        int n = 0;
        // Right and bottom are excluded, so CRect(0, 0, 11, 1) visits eleven pixels.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += dc.GetPixel(x, y) == c;
        return n;
    }
};
} // namespace

TEST(ShapeTest, LinesRectanglesAndEllipses)
{
    Canvas c(40, 40);
    CPen pen(PS_SOLID, 0, kRed);
    CBrush brush(kBlue);
    // The old pen and brush are kept so that they can be selected again at the end: the local ones
    // are destroyed before the canvas that uses them.
    CPen* oldPen = c.dc.SelectObject(&pen);
    CBrush* oldBrush = c.dc.SelectObject(&brush);
    EXPECT_NE(oldPen, nullptr);

    c.dc.MoveTo(0, 0);
    c.dc.LineTo(10, 0); // end point excluded
    EXPECT_EQ(c.Count(CRect(0, 0, 11, 1), kRed), 10);
    EXPECT_EQ(c.dc.GetPixel(10, 0), kWhite);

    // Right and bottom are excluded, so the last outline pixel is (19,19). The pen draws the edge
    // and the brush fills the inside.
    c.dc.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(c.dc.GetPixel(10, 10), kRed);
    EXPECT_EQ(c.dc.GetPixel(19, 19), kRed);
    EXPECT_EQ(c.dc.GetPixel(15, 15), kBlue);
    EXPECT_EQ(c.dc.GetPixel(20, 20), kWhite);

    c.dc.Ellipse(22, 22, 38, 38);
    EXPECT_EQ(c.dc.GetPixel(30, 30), kBlue);
    EXPECT_EQ(c.dc.GetPixel(22, 22), kWhite); // corner outside
    EXPECT_EQ(c.dc.GetPixel(30, 22), kRed);   // top of the ring

    CPen wide(PS_SOLID, 3, kGreen);
    c.dc.SelectObject(&wide);
    POINT pts[3] = {{2, 30}, {12, 30}, {12, 38}};
    // A pen of width 3 is centred on the path, so the segment at y 30 covers rows 29 to 31 and
    // leaves row 33 alone.
    c.dc.Polyline(pts, 3);
    EXPECT_EQ(c.dc.GetPixel(7, 29), kGreen);
    EXPECT_EQ(c.dc.GetPixel(7, 31), kGreen);
    EXPECT_EQ(c.dc.GetPixel(7, 33), kWhite);

    // The first colour takes the top and left edges, the second the bottom and right. The two
    // shared corners, (5,2) and (0,7), go to the second colour, and the inside is not filled.
    c.dc.Draw3dRect(CRect(0, 2, 6, 8), kRed, kBlue);
    EXPECT_EQ(c.dc.GetPixel(0, 2), kRed);
    EXPECT_EQ(c.dc.GetPixel(5, 7), kBlue);
    EXPECT_EQ(c.dc.GetPixel(5, 2), kBlue);
    EXPECT_EQ(c.dc.GetPixel(0, 7), kBlue);
    EXPECT_EQ(c.dc.GetPixel(3, 4), kWhite);

    // Returns the pen selected last, which is wide and not the first pen.
    EXPECT_EQ(c.dc.SelectObject(oldPen), &wide);
    EXPECT_EQ(c.dc.SelectObject(oldBrush), &brush);
}

TEST(ShapeTest, ClipRectangleLimitsEveryOperation)
{
    Canvas c(20, 20);
    c.dc.IntersectClipRect(5, 5, 10, 10);
    c.dc.FillSolidRect(0, 0, 20, 20, kRed);
    // The fill asks for 400 pixels, and the 5 x 5 clip lets 25 through.
    EXPECT_EQ(c.Count(CRect(0, 0, 20, 20), kRed), 25);
    CRect box;
    c.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(5, 5, 10, 10));
}

TEST(ShapeTest, DeletingASelectedObjectDoesNotBreakTheContext)
{
    Canvas c(10, 10);
    auto* pen = new CPen(PS_SOLID, 1, kRed);
    CPen* old = c.dc.SelectObject(pen);
    delete pen; // the context keeps what it draws with
    c.dc.MoveTo(0, 5);
    c.dc.LineTo(10, 5);
    EXPECT_EQ(c.dc.GetPixel(3, 5), kRed);
    c.dc.SelectObject(old);
}

TEST(BitmapTest, BitBltCopiesWithOffsetsAndMapsMonochrome)
{
    Canvas src(10, 10, kRed);
    src.dc.FillSolidRect(5, 5, 5, 5, kBlue);
    Canvas dst(20, 20);
    // Each target point (x, y) takes source point (x + 2, y + 1). The last pixel copied is (7,8),
    // from (9,9).
    dst.dc.BitBlt(2, 3, 6, 6, &src.dc, 4, 4, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(2, 3), kRed);   // src (4,4)
    EXPECT_EQ(dst.dc.GetPixel(3, 4), kBlue);  // src (5,5)
    EXPECT_EQ(dst.dc.GetPixel(8, 9), kWhite); // beyond the copy
    EXPECT_EQ(dst.dc.GetPixel(7, 8), kBlue);

    // 1-bit marker: 0 bits take the text colour, 1 bits the background colour.
    const BYTE bits[4] = {0x80, 0x00, 0x40, 0x00}; // 2 rows of 16 bits
    CBitmap mono;
    // CreateBitmap expects each row padded to 16 bits, so even a row of two pixels takes two
    // bytes.
    ASSERT_TRUE(mono.CreateBitmap(2, 2, 1, 1, bits));
    CDC m;
    m.CreateCompatibleDC(nullptr);
    m.SelectObject(&mono);
    // Both colours are set on the target context, which supplies them during the copy, so they
    // must be in place before BitBlt.
    dst.dc.SetTextColor(kGreen);
    dst.dc.SetBkColor(kBlue);
    dst.dc.BitBlt(0, 0, 2, 2, &m, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(0, 0), kBlue);
    EXPECT_EQ(dst.dc.GetPixel(1, 0), kGreen);
    EXPECT_EQ(dst.dc.GetPixel(1, 1), kBlue);
    BITMAP info;
    mono.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 1);
}

TEST(BitmapTest, ResourceBitmapsComeFromTheirRegisteredMaker)
{
    platform::gui::RegisterBitmapResource(142,
                                          []
                                          {
                                              auto s = std::make_shared<platform::gui::Surface>(
                                                  320, 240);
                                              s->FillRect(s->Bounds(), RGB(1, 2, 3), s->Bounds());
                                              return s;
                                          });
    CBitmap b;
    ASSERT_TRUE(b.LoadBitmap(142));
    EXPECT_EQ(b.GetBitmapDimension(), CSize(320, 240));
    CBitmap none;
    // No maker is registered for this id, so loading reports failure.
    EXPECT_FALSE(none.LoadBitmap(999));
}

TEST_F(PaintTest, SizeMessagesFollowCreationAndMovesAndStyleChangesKeepVisibility)
{
    struct Sized : ColorWnd
    {
        using ColorWnd::ColorWnd;
        // Records the client size of each size message, so the list also shows how many arrived.
        void OnSize(UINT, int cx, int cy) override { sizes.push_back(CSize(cx, cy)); }
        std::vector<CSize> sizes;
    } s(kGreen);
    ASSERT_TRUE(s.Make(&top, CRect(0, 100, 50, 120), 8, WS_CHILD | WS_VISIBLE | WS_BORDER));
    s.MoveWindow(0, 100, 60, 30);
    s.MoveWindow(10, 100, 60, 30); // a move alone sends no WM_SIZE
    // The border takes two pixels from each dimension: 50 x 20 gives 48 x 18, and 60 x 30 gives 58
    // x 28.
    EXPECT_EQ(s.sizes, (std::vector<CSize>{CSize(48, 18), CSize(58, 28)}));
    // The first argument lists styles to remove, the second styles to add. The alignment changes,
    // but the request to drop WS_VISIBLE does not hide the window.
    s.ModifyStyle(WS_VISIBLE | SS_RIGHT, SS_CENTER);
    EXPECT_TRUE(s.IsWindowVisible());
    EXPECT_EQ(s.GetStyle() & SS_TYPEMASK, SS_CENTER);
    s.DestroyWindow();
}
