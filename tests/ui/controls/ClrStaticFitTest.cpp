// The text control's font search: the tallest fitting height, found in a few measurements
// whatever the control's size.
#include "ui/frame/ShellFixture.h"

#include "ui/controls/ClrStatic.h"
#include "ui/controls/SoftKey.h"

#include <atomic>
#include <thread>

using namespace shelltest;

namespace
{
namespace probe = platform::gui::probe;

const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

int Height(CClrStatic& c)
{
    LOGFONT lf{};
    c.GetFont()->GetLogFont(&lf);
    return lf.lfHeight;
}

void SetHeight(CClrStatic& c, int h)
{
    LOGFONT lf{};
    c.GetFont()->GetLogFont(&lf);
    lf.lfHeight = h;
    CFont f;
    f.CreateFontIndirect(&lf);
    c.SetFont(&f);
}

// Growing and shrinking one pixel at a time, measuring after each step.
int OnePixelSteps(CClrStatic& c, int border)
{
    CClientDC dc(&c);
    auto measure = [&]
    {
        CFont* old = dc.SelectObject(c.GetFont());
        CSize s = dc.GetTextExtent(c.GetText());
        dc.SelectObject(old);
        return s;
    };
    CRect r;
    c.GetClientRect(&r);
    r.DeflateRect(border, border);
    const LONG h = r.Height(), w = r.Width() - 1;
    CSize s = measure();
    if (s.cx < w)
        while (s.cy < h)
        {
            c.GrowFont();
            s = measure();
            if (s.cx >= w) break;
        }
    if (!(s.cx < w && s.cy < h))
        while (Height(c) > 1)
        {
            c.ShrinkFont();
            s = measure();
            if (s.cx < w && s.cy < h) break;
        }
    return Height(c);
}
// Runs update on another thread (as the display-update thread) while this one, the
// user-interface thread, paints; then paints what is left. The paint passes made meanwhile.
template <class Update> int PaintWhile(Update update)
{
    std::atomic<bool> done{false};
    std::thread updater(
        [&]
        {
            update();
            done = true;
        });
    int paints = 0;
    while (!done)
        paints += platform::gui::PaintNow();
    updater.join();
    platform::gui::PaintNow();
    return paints;
}
} // namespace

class ClrStaticFitTest : public ShellTest
{
protected:
    CPMView* View100()
    {
        CMainFrame* f = Start(Doc(View(100, 75) + View(7, 80)));
        return f ? f->GetCurrentView() : nullptr;
    }
};

TEST_F(ClrStaticFitTest, SameHeightAsOnePixelStepsOnRealControls)
{
    struct Case
    {
        const wchar_t* text;
        int width;
        int height;
        BOOL border;
        int start;
    };
    const Case cases[] = {
        {L"1.2345", 200, 60, FALSE, 18},
        {L"mW", 60, 30, FALSE, 18},
        {L"\u00B5W/cm\u00B2", 70, 30, FALSE, 18},
        {L"No Det.", 200, 60, FALSE, 37},
        {L"A rather long label text", 120, 40, FALSE, 18},
        {L"8", 120, 40, FALSE, 18},
        {L"Saturated", 100, 24, TRUE, 30},
        {L"CW Cont.", 90, 22, TRUE, 14},
        {L"0", 320, 240, FALSE, 18},
        {L"-12.345", 319, 100, FALSE, 200},
        {L"x", 4, 4, FALSE, 18},
        {L"1550 nm", 80, 18, FALSE, 1},
    };
    CPMView* v = View100();
    ASSERT_NE(v, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8() + " in " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        CClrStatic label;
        label.SetAutoFit(FALSE);
        ASSERT_TRUE(label.Create(c.text, CRect(0, 30, c.width, 30 + c.height), v, 50));
        label.SetBorder(c.border);
        SetHeight(label, c.start);
        const int expected = OnePixelSteps(label, c.border ? 1 : 0);
        SetHeight(label, c.start);
        label.SetAutoFit(TRUE);
        EXPECT_EQ(Height(label), expected);
        EXPECT_LE(label.LastFitMeasurements(), 12);
    }
}

TEST_F(ClrStaticFitTest, HugeControlFitsInAFewMeasurementsAndPaints)
{
    CPMView* v = View100();
    ASSERT_NE(v, nullptr);
    CClrStatic screen;
    ASSERT_TRUE(screen.Create(L"8", CRect(0, 0, 320, 240), v, 51));
    const int screenHeight = Height(screen);
    screen.DestroyWindow();

    CClrStatic huge;
    ASSERT_TRUE(huge.Create(L"8", CRect(0, 0, 1000000, 1000000), v, 52));
    huge.SetText(L"8");
    EXPECT_LE(huge.LastFitMeasurements(), 40);
    EXPECT_GT(huge.LastFitMeasurements(), 0);
    EXPECT_LE(Height(huge), 240);
    EXPECT_EQ(Height(huge), screenHeight);
    huge.SetText(L"Saturated");
    EXPECT_LE(huge.LastFitMeasurements(), 40);
    EXPECT_GE(platform::gui::PaintNow(), 1);
}

TEST_F(ClrStaticFitTest, FontSearchOnAnotherThreadWhilePainting)
{
    // The display-update thread sets texts (and fits the font) while this, the
    // user-interface thread, paints; the font is replaced under the text's lock.
    CPMView* v = View100();
    ASSERT_NE(v, nullptr);
    CClrStatic label;
    ASSERT_TRUE(label.Create(L"8", CRect(0, 30, 200, 90), v, 53));
    const int paints = PaintWhile(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                label.SetText(i % 2 ? L"A rather long label text" : L"8");
        });
    EXPECT_GT(paints, 0);
    // The last text's fit stands.
    const int fitted = Height(label);
    label.SetText(L"8");
    label.SetText(L"A rather long label text");
    EXPECT_EQ(Height(label), fitted);
}

TEST_F(ClrStaticFitTest, ColoursSetOnAnotherThreadWhilePainting)
{
    // The display-update thread turns a soft key's state (its background) and sets a
    // label's colours while this, the user-interface thread, paints them.
    CPMView* v = View100();
    ASSERT_NE(v, nullptr);
    const COLORREF kHighlight = RGB(255, 0, 0);
    const COLORREF colours[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 0)};
    CSoftKey key(54);
    ASSERT_TRUE(key.Create(L"Auto", CRect(0, 30, 100, 60), v, 54));
    key.SetHighlightColor(kHighlight);
    CClrStatic label;
    ASSERT_TRUE(label.Create(L"8", CRect(100, 30, 200, 90), v, 55));
    label.SetBorder(TRUE);
    // Ends with the key highlighted and the label's colours {2, 0, 1}.
    constexpr int kRounds = 300;
    const int paints = PaintWhile(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                key.SetState(i % 2, FALSE);
                label.SetBkColor(colours[i % 3]);
                label.SetTextColor(colours[(i + 1) % 3]);
                label.SetBorderColor(colours[(i + 2) % 3]);
            }
        });
    EXPECT_GT(paints, 0);
    // The last colours set are the ones on the screen.
    EXPECT_EQ(key.GetState(), 1);
    EXPECT_EQ(probe::Pixel(3, 33), kHighlight);
    EXPECT_EQ(probe::Pixel(100, 30), colours[1]);
    EXPECT_EQ(probe::Pixel(103, 33), colours[2]);
    EXPECT_GT(probe::CountPixels(CRect(100, 30, 200, 90), colours[0]), 0);
}
