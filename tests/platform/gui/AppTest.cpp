// The application object, its main window and worker threads.
#include "GuiFixture.h"

#include <atomic>

namespace
{
// Messages from WM_APP up are left to applications, so this one can't collide with a system
// message.
constexpr UINT WM_CLOSE_ME = WM_APP + 99;

class SelfClosingFrame : public CFrameWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_CLOSE_ME)
        {
            DestroyWindow();
            return 0;
        }
        return CFrameWnd::WindowProc(msg, w, l);
    }
};

// Counts its start and exit calls, and can be told to fail at the start through ok, which must be
// set before AfxWinMain runs.
class TestApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        ++inits;
        if (!ok) return FALSE;
        m_pMainWnd = &frame;
        if (!frame.LoadFrame(0)) return FALSE;
        frame.ShowWindow(m_nCmdShow);
        frame.UpdateWindow();
        // Posted and not sent: the message waits in the queue until the loop runs, so the window
        // is still there when InitInstance returns and the loop itself has to end.
        frame.PostMessage(WM_CLOSE_ME);
        return TRUE;
    }
    int ExitInstance() override
    {
        ++exits;
        return 0;
    }
    bool ok = true;
    int inits = 0, exits = 0;
    SelfClosingFrame frame;
};
} // namespace

TEST_F(GuiTest, WinMainRunsInitInstanceThenTheLoopUntilTheMainWindowIsGone)
{
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(L"42", SW_SHOW), 0);
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.m_lpCmdLine, L"42");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(app.frame.IsWindow());
}

// ExitInstance still runs after a failed start, but its 0 is not the result: AfxWinMain returns
// -1.
TEST_F(GuiTest, FailedInitInstanceExitsWithoutALoop)
{
    TestApp app;
    app.ok = false;
    EXPECT_EQ(AfxWinMain(L"", SW_SHOW), -1);
    EXPECT_EQ(app.exits, 1);
}

// The thread function is a lambda without captures, so it can share just static variables with the
// test.
TEST(WinThreadTest, StartsAtThePriorityGiven)
{
    static std::atomic<int> ran{0};
    static int arg = 7;
    CWinThread* t = AfxBeginThread(
        [](LPVOID p) -> UINT
        {
            ran = *static_cast<int*>(p);
            return 0;
        },
        &arg, THREAD_PRIORITY_BELOW_NORMAL);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // Waiting for the thread to end comes before reading ran, which would otherwise race with it.
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran, 7);
    CloseHandle(t->m_hThread);
    delete t;
}
