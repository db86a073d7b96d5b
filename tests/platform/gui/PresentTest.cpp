// What reaches the back end: only frames that changed, as their changed rectangles; and a
// message loop that sleeps in a back end's event wait still serves every other source.
#include "GuiFixture.h"

#include "platform/gui/Backend.h"
#include "platform/gui/FrameDiff.h"
#include "platform/gui/KeyFifo.h"
#include "support/TempFolder.h"

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using platform::gui::Backend;
using platform::gui::FrameDiff;
using platform::gui::Surface;

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Every changed pixel lies in one of the rectangles, and the rectangles stay on the frame.
void ExpectCovered(const std::vector<CRect>& rects, const std::vector<CPoint>& changed)
{
    for (const CRect& r : rects)
        EXPECT_TRUE((CRect(r) & CRect(0, 0, 320, 240)) == r);
    for (const CPoint& p : changed)
    {
        bool in = false;
        for (const CRect& r : rects)
            in = in || r.PtInRect(p);
        EXPECT_TRUE(in) << p.x << "," << p.y;
    }
}

TEST(FrameDiffTest, TheFirstFrameWholeThenOnlyPixelsThatDiffer)
{
    Surface s(320, 240, false, kWhite);
    FrameDiff diff;
    EXPECT_EQ(diff.Take(s), (std::vector<CRect>{CRect(0, 0, 320, 240)}));
    EXPECT_TRUE(diff.Take(s).empty());
    // Drawn again as it was: nothing to show.
    s.FillRect(CRect(0, 0, 320, 240), kWhite, s.Bounds());
    EXPECT_TRUE(diff.Take(s).empty());

    const struct
    {
        const char* what;
        std::vector<CRect> fills;
        std::vector<CRect> expected;
    } cases[] = {
        {"one rectangle", {CRect(10, 20, 30, 25)}, {CRect(10, 20, 30, 25)}},
        {"a corner pixel", {CRect(319, 239, 320, 240)}, {CRect(319, 239, 320, 240)}},
        {"two far apart rows: two bands",
         {CRect(5, 10, 15, 12), CRect(100, 200, 300, 230)},
         {CRect(5, 10, 15, 12), CRect(100, 200, 300, 230)}},
        {"side by side on the same rows: one band over both",
         {CRect(5, 10, 15, 12), CRect(200, 11, 210, 14)},
         {CRect(5, 10, 210, 14)}},
        {"a gap of fewer rows than the join: one band",
         {CRect(40, 50, 60, 52), CRect(40, 52 + FrameDiff::kJoinRows - 1, 60, 60)},
         {CRect(40, 50, 60, 60)}},
    };
    for (const auto& c : cases)
    {
        for (const CRect& f : c.fills)
            s.FillRect(f, kRed, s.Bounds());
        EXPECT_EQ(diff.Take(s), c.expected) << c.what;
        EXPECT_TRUE(diff.Take(s).empty()) << c.what;
        s.FillRect(s.Bounds(), kWhite, s.Bounds());
        diff.Take(s);
    }

    // Many separate changes: a bounded number of rectangles that still hold them all.
    std::vector<CPoint> dots;
    for (int i = 0; i < 20; ++i)
    {
        dots.emplace_back(7 * i, 12 * i);
        s.SetPixel(7 * i, 12 * i, kBlue, s.Bounds());
    }
    const auto rects = diff.Take(s);
    EXPECT_LE(rects.size(), FrameDiff::kMaxRects);
    ExpectCovered(rects, dots);

    diff.Reset();
    EXPECT_EQ(diff.Take(s), (std::vector<CRect>{CRect(0, 0, 320, 240)}));
}

// A back end that records what it is given to present, and (when asked to have an event
// queue) waits in WaitEvents until woken. The wait is bounded so that a missing wake-up
// fails the test instead of hanging it.
class TestBackend : public Backend
{
public:
    explicit TestBackend(bool queue = false) : m_queue(queue) {}
    const char* Name() const override { return "test"; }
    int Frames() const override { return static_cast<int>(presented.size()); }
    void Present(const Surface&, const std::vector<CRect>& changed) override
    {
        presented.push_back(changed);
        if (onPresent) onPresent();
    }
    bool HasEventQueue() const override { return m_queue; }
    void WaitEvents() override
    {
        std::unique_lock lk(m);
        waiting = true;
        cv.notify_all();
        if (!cv.wait_for(lk, std::chrono::seconds(20), [&] { return woken; })) ++timeouts;
        woken = waiting = false;
    }
    void Wake() override
    {
        std::lock_guard lk(m);
        woken = true;
        ++wakes;
        cv.notify_all();
    }
    // Another thread: blocks until the message loop waits in WaitEvents.
    void UntilWaiting()
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return waiting; });
    }

    std::vector<std::vector<CRect>> presented;
    std::function<void()> onPresent;
    std::mutex m;
    std::condition_variable cv;
    bool waiting = false, woken = false;
    int wakes = 0, timeouts = 0;

private:
    bool m_queue;
};

class PresentTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(top.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
        ASSERT_TRUE(child.Make(&top, CRect(40, 60, 100, 90), 1));
        Pump();
    }
    void TearDown() override
    {
        top.DestroyWindow();
        platform::gui::SetBackend(nullptr);
        GuiTest::TearDown();
    }
    TestBackend* Use(bool queue)
    {
        auto b = std::make_unique<TestBackend>(queue);
        TestBackend* raw = b.get();
        platform::gui::SetBackend(std::move(b));
        return raw;
    }
    ColorWnd top{kWhite};
    ColorWnd child{kRed};
};
} // namespace

TEST_F(PresentTest, AnUnchangedFrameIsNotPresentedAgainAChangedOneAsItsRectangle)
{
    TestBackend* b = Use(false);
    top.Invalidate();
    Pump();
    ASSERT_EQ(b->presented.size(), 1u); // a new back end gets the whole frame
    EXPECT_EQ(b->presented[0], (std::vector<CRect>{CRect(0, 0, 320, 240)}));

    // Painted again, the same pixels: nothing is presented.
    const int paints = child.paints;
    top.Invalidate();
    Pump();
    EXPECT_GT(child.paints, paints);
    EXPECT_EQ(b->presented.size(), 1u);

    // The child in another colour: its rectangle, and nothing else.
    child.color = kBlue;
    child.Invalidate();
    Pump();
    ASSERT_EQ(b->presented.size(), 2u);
    EXPECT_EQ(b->presented[1], (std::vector<CRect>{CRect(40, 60, 100, 90)}));

    // Drawn outside painting (a client DC): shown with the next paint pass.
    {
        CClientDC dc(&top);
        dc.FillSolidRect(CRect(200, 10, 210, 20), kBlue);
    }
    child.Invalidate();
    Pump();
    ASSERT_EQ(b->presented.size(), 3u);
    EXPECT_EQ(b->presented[2], (std::vector<CRect>{CRect(200, 10, 210, 20)}));
}

TEST_F(PresentTest, ALoopWaitingInTheBackEndStillTakesFifoKeysAndFrameChanges)
{
    TestBackend* b = Use(true);
    testsupport::TempFolder dir("ze-present");
    const std::string path = (dir / "keys").string();
    platform::gui::KeyFifo fifo;
    std::string err;
    ASSERT_TRUE(fifo.Open(path, &err)) << err;

    // The key quits the loop with its code, once it has reached the window.
    struct QuitOnKey : ColorWnd
    {
        void OnKeyDown(UINT ch, UINT, UINT) override { PostQuitMessage(static_cast<int>(ch)); }
    } keyWnd;
    ASSERT_TRUE(keyWnd.Make(&top, CRect(0, 0, 10, 10), 2));
    keyWnd.SetFocus();
    Pump();

    // While the loop waits: a key through the FIFO.
    std::thread presser(
        [&]
        {
            b->UntilWaiting();
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) return;
            [[maybe_unused]] ssize_t n = ::write(fd, "F3\n", 3);
            ::close(fd);
        });
    const int code = platform::gui::RunMessageLoop();
    presser.join();
    EXPECT_EQ(code, static_cast<int>(VK_F3));
    EXPECT_GE(b->wakes, 1);
    EXPECT_EQ(b->timeouts, 0);

    // While the loop waits: another thread changes what a window shows; the loop wakes,
    // paints and presents it.
    b->presented.clear();
    b->onPresent = [] { PostQuitMessage(1); };
    std::thread painter(
        [&]
        {
            b->UntilWaiting();
            child.color = kBlue;
            child.Invalidate();
        });
    EXPECT_EQ(platform::gui::RunMessageLoop(), 1);
    painter.join();
    EXPECT_EQ(b->timeouts, 0);
    ASSERT_FALSE(b->presented.empty());
    EXPECT_EQ(b->presented.back(), (std::vector<CRect>{CRect(40, 60, 100, 90)}));
    b->onPresent = nullptr;
    fifo.Close();
    keyWnd.DestroyWindow();
}
