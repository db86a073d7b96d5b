// The display-update pattern: a worker measures text, re-creates a control's font,
// invalidates, shows and hides while the UI thread paints.
#include "GuiFixture.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <thread>

namespace
{
// The mutex m guards font, text and measured, which the worker writes and OnPaint partly reads.
// paints is atomic, so it can be read without the lock.
class Label : public CWnd
{
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 0, 0));
        // The lock is held from here until DrawText is done, because SetText deletes the font and
        // replaces the text under the same mutex. The fill above touches no shared member.
        std::lock_guard lk(m);
        dc.SelectObject(&font);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text, &r, DT_CENTER | DT_VCENTER);
        ++paints;
    }
    // The worker side: measure in a client DC, grow the font, store the text.
    void SetText(const CString& t, int height)
    {
        {
            std::lock_guard lk(m);
            text = t;
            font.DeleteObject();
            LOGFONT lf;
            lf.lfHeight = height;
            std::wcscpy(lf.lfFaceName, L"Arial");
            font.CreateFontIndirect(&lf);
            CClientDC dc(this);
            CFont* old = dc.SelectObject(&font);
            measured = dc.GetTextExtent(text).cy;
            // The old font goes back so that font is not left selected in this DC when a later
            // call deletes it.
            dc.SelectObject(old);
        }
        // The inner scope has released m by now, so a paint that follows can lock it.
        Invalidate(FALSE);
    }
    std::mutex m;
    CFont font;
    CString text = L" ";
    int measured = 0;
    std::atomic<int> paints{0};
};
} // namespace

TEST_F(GuiTest, WorkerUpdatesWhileTheUiThreadPaints)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    Label a, b;
    ASSERT_TRUE(a.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 40), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(100, 20, 300, 80), &top, 2));
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                CString s;
                s.Format(L"%d.%03d mW", i, i * 7 % 1000);
                a.SetText(s, 10 + i % 20);
                b.SetText(s, 30 - i % 20);
                // Runs on every tenth round: 0, 20, 40 show the control, 10, 30, 50 hide it. The
                // last such round is 190, which hides it, hence the ShowWindow after the join.
                if (i % 10 == 0) b.ShowWindow(i % 20 ? SW_HIDE : SW_SHOW);
                b.UpdateWindow();
            }
            done = true;
        });
    // Messages are pumped before the join so that painting overlaps the worker's updates.
    while (!done)
        Pump();
    worker.join();
    b.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_GT(a.paints.load(), 0);
    // The last round gives a the height 10 + 19 = 29. The join above makes it sound to read
    // measured without the lock.
    EXPECT_EQ(a.measured, 10 + 199 % 20);
    CString last;
    last.Format(L"%d.%03d mW", 199, 199 * 7 % 1000);
    EXPECT_TRUE(platform::gui::probe::FindText(last));
    top.DestroyWindow();
}
