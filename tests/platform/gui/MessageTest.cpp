// Send versus post, cross-thread send, focus order, creation and keys.
#include "GuiFixture.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{
// The three codes lie in the WM_APP range, which Windows leaves to applications, so they cannot
// collide with messages that CWnd handles itself.
constexpr UINT WM_A = WM_APP + 1;
constexpr UINT WM_B = WM_APP + 2;
constexpr UINT WM_C = WM_APP + 3;

// Each handler appends a line to one shared vector, so a single comparison checks the order of
// events across several windows. The handlers dereference log unchecked, so it must be set before
// a window receives one of these messages.
class LogWnd : public CWnd
{
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::thread::id handlerThread;
    std::function<void(LogWnd&)> onKill;

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        switch (msg)
        {
        case WM_A:
            log->push_back(name + ":A+");
            // Queued before the send below is made, yet handled later: a send to a window of the
            // same thread calls the handler directly and overtakes the queue.
            PostMessage(WM_B);
            SendMessage(WM_C, 7); // re-entrant send to itself
            log->push_back(name + ":A-");
            return 1;
        case WM_B:
            log->push_back(name + ":B");
            return 2;
        case WM_C:
            log->push_back(name + ":C" + std::to_string(w));
            handlerThread = std::this_thread::get_id();
            // The factor makes the reply differ from the argument, so a sender can tell that the
            // handler's result came back: 5 gives 50.
            return static_cast<LRESULT>(w * 10);
        default:
            return CWnd::WindowProc(msg, w, l);
        }
    }
    void OnSetFocus(CWnd* old) override
    {
        // Reading GetFocus inside the handler records that the focus has already moved when the
        // set message arrives, as in "A:set(old=null,focus=A)".
        log->push_back(name + ":set(old=" + NameOf(old) + ",focus=" + NameOf(GetFocus()) + ")");
    }
    void OnKillFocus(CWnd* next) override
    {
        log->push_back(name + ":kill(new=" + NameOf(next) + ")");
        // The hook runs after the kill line is logged, so lines caused by a focus change inside
        // the hook come after it.
        if (onKill) onKill(*this);
    }
    void OnKeyDown(UINT ch, UINT rep, UINT flags) override
    {
        log->push_back(name + ":key " + std::to_string(ch) + "/" + std::to_string(rep) + "/" +
                       std::to_string(flags));
    }
    static std::string NameOf(CWnd* w)
    {
        // A null pointer casts to null as well, so the second test is needed to separate a window
        // of another class ("?") from no window ("null").
        auto* l = dynamic_cast<LogWnd*>(w);
        return l ? l->name : (w ? "?" : "null");
    }
};

// Builds the tree used by the tests: P holds the tab stops A (id 11) and B (id 12). A is created
// first and therefore starts in front of B.
class MessageTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        parent.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0);
        for (auto* w : {&parent, &a, &b})
        {
            w->log = &log;
        }
        parent.name = "P";
        a.name = "A";
        b.name = "B";
        ASSERT_TRUE(a.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10),
                             &parent, 11));
        ASSERT_TRUE(b.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 0, 30, 10),
                             &parent, 12));
        // Handles what creation left in the queue and then drops its log lines, so each test can
        // compare the log with a complete list.
        Pump();
        log.clear();
    }
    void TearDown() override
    {
        // Some tests destroy a or b themselves, so this can be the second DestroyWindow call on
        // the same object.
        a.DestroyWindow();
        b.DestroyWindow();
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // Declared before the windows and so destroyed after them, which keeps their log pointers
    // valid for as long as the windows exist.
    std::vector<std::string> log;
    LogWnd parent, a, b;
};
} // namespace

TEST_F(MessageTest, SendRunsAtOncePostRunsAfterTheCurrentHandler)
{
    EXPECT_EQ(a.SendMessage(WM_A), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A:A+", "A:C7", "A:A-"}));
    // WM_B has waited in the queue since the first lines of the WM_A handler. Only this call lets
    // it run.
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"A:A+", "A:C7", "A:A-", "A:B"}));
}

TEST_F(MessageTest, PostedMessagesRunInOrderAndNotForDestroyedWindows)
{
    a.PostMessage(WM_C, 1);
    b.PostMessage(WM_C, 2);
    a.PostMessage(WM_C, 3);
    EXPECT_TRUE(log.empty());
    // Message 2 is already queued for b at this point. Destroying the window discards it without
    // disturbing the order of 1 and 3.
    b.DestroyWindow();
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"A:C1", "A:C3"}));
    EXPECT_FALSE(b.PostMessage(WM_C, 4));
    // A live window would answer 40 here, so the 0 shows that no handler ran.
    EXPECT_EQ(b.SendMessage(WM_C, 4), 0);
}

TEST_F(MessageTest, SendFromAnotherThreadWaitsForTheUiThread)
{
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{0};
    // The handle is read on the UI thread before the worker starts, so the worker never touches
    // the CWnd object.
    HWND h = a.m_hWnd;
    std::thread t(
        [&]
        {
            result = ::SendMessage(h, WM_C, 5, 0);
            returned = true;
        });
    // Nothing runs until the UI thread handles its queue.
    for (int i = 0; i < 50 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker has had up to 50 ms to send. Its call must still be blocked, because this thread
    // has not pumped.
    EXPECT_FALSE(returned);
    EXPECT_TRUE(log.empty());
    // The worker stays inside SendMessage until this thread handles the message, so joining before
    // this loop would deadlock.
    while (!returned)
        Pump();
    t.join();
    EXPECT_EQ(result, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"A:C5"}));
    // The handler ran on the thread that pumps, not on the one that sent.
    EXPECT_EQ(a.handlerThread, std::this_thread::get_id());
}

TEST_F(MessageTest, WorkerSendsAndQuitsTheRunningLoop)
{
    std::thread t(
        [&]
        {
            EXPECT_EQ(a.SendMessage(WM_A), 1); // its post lands in the UI queue
            // In Win32 this would end the calling thread's own loop. Here a worker ends the UI
            // thread's loop, and WM_B, posted earlier, is still handled before the loop returns 3.
            PostQuitMessage(3);
        });
    EXPECT_EQ(platform::gui::RunMessageLoop(), 3);
    t.join();
    EXPECT_EQ(log, (std::vector<std::string>{"A:A+", "A:C7", "A:A-", "A:B"}));
    EXPECT_EQ(a.handlerThread, std::this_thread::get_id());
}

TEST_F(MessageTest, SetFocusSendsKillThenSetInsideTheCall)
{
    EXPECT_EQ(a.SetFocus(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A:set(old=null,focus=A)"}));
    log.clear();
    // SetFocus returns the previous holder. No Pump follows, so both log lines must have been
    // written before the call returned.
    EXPECT_EQ(b.SetFocus(), &a);
    EXPECT_EQ(log, (std::vector<std::string>{"A:kill(new=B)", "B:set(old=A,focus=B)"}));
    EXPECT_EQ(CWnd::GetFocus(), &b);
    log.clear();
    EXPECT_EQ(b.SetFocus(), &b); // already focused: no messages
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageTest, KillFocusHandlerThatMovesTheFocusWins)
{
    a.SetFocus();
    // The hook runs inside b.SetFocus(), so a second focus change is nested in the first. The
    // outer call must then notice that B no longer has the focus and skip its set message.
    a.onKill = [&](LogWnd&) { parent.SetFocus(); };
    log.clear();
    b.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &parent);
    // B never got WM_SETFOCUS: the kill handler moved the focus on.
    EXPECT_EQ(std::count(log.begin(), log.end(), "B:set(old=A,focus=B)"), 0);
    // Only the first line is compared, since the nested change may log lines of its own.
    EXPECT_EQ(log.front(), "A:kill(new=B)");
}

TEST_F(MessageTest, HidingTheFocusedWindowKeepsTheFocusDestroyingClearsIt)
{
    a.SetFocus();
    log.clear();
    a.ShowWindow(SW_HIDE);
    EXPECT_EQ(CWnd::GetFocus(), &a);
    platform::gui::PostKey(VK_F1, true);
    Pump();
    // VK_F1 is 112, and the repeat count of 1 and flags of 0 are the defaults of PostKey. The
    // hidden window still receives the key.
    EXPECT_EQ(log, (std::vector<std::string>{"A:key 112/1/0"}));
    log.clear();
    a.DestroyWindow();
    EXPECT_EQ(log, (std::vector<std::string>{"A:kill(new=null)"}));
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

TEST_F(MessageTest, KeysGoToTheFocusWhenHandledWithRepeatAndFlags)
{
    platform::gui::PostKey(VK_LEFT, true, 3, 0x4000);
    // Nothing has the focus when the key is posted. B gets it because the target is looked up when
    // the key is handled, not when it is queued.
    b.SetFocus(); // before the key is handled
    log.clear();
    Pump();
    // VK_LEFT is 37, and 0x4000, the bit for a key that was already down, is 16384.
    EXPECT_EQ(log, (std::vector<std::string>{"B:key 37/3/16384"}));
}

TEST_F(MessageTest, TabOrderSkipsHiddenAndNonTabStopsAndWraps)
{
    LogWnd c;
    c.log = &log;
    c.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(40, 0, 50, 10), &parent, 13); // no tab stop
    EXPECT_EQ(parent.GetNextDlgTabItem(&a), &b);
    // After b comes c, which is no tab stop, so the search wraps round to a.
    EXPECT_EQ(parent.GetNextDlgTabItem(&b), &a);
    // TRUE searches backwards: from a it wraps to the end, passes over c and stops at b.
    EXPECT_EQ(parent.GetNextDlgTabItem(&a, TRUE), &b);
    EXPECT_EQ(parent.GetNextDlgTabItem(nullptr), &a);
    b.ShowWindow(SW_HIDE);
    // With b hidden, a is the only stop left, and the search returns its own starting point
    // instead of null.
    EXPECT_EQ(parent.GetNextDlgTabItem(&a), &a);
    c.DestroyWindow();
}

namespace
{
// Refuses its own creation by returning -1 and counts how often it is told of its destruction.
class FailingWnd : public CWnd
{
public:
    int OnCreate(LPCREATESTRUCT) override { return -1; }
    void OnDestroy() override { ++destroyed; }
    int destroyed = 0;
};
} // namespace

TEST_F(MessageTest, CreateFailsWhenOnCreateReturnsMinusOne)
{
    FailingWnd f;
    int before = platform::gui::WindowCount();
    EXPECT_FALSE(f.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &parent, 5));
    EXPECT_EQ(f.m_hWnd, nullptr);
    // The window existed when OnCreate refused it, so it is torn down in the normal way with one
    // OnDestroy. The handle is cleared and the window count returns to its old value.
    EXPECT_EQ(f.destroyed, 1);
    EXPECT_EQ(platform::gui::WindowCount(), before);
}

TEST_F(MessageTest, TreeQueriesAndZOrderNeighbours)
{
    EXPECT_EQ(parent.GetDlgItem(12), &b);
    EXPECT_EQ(a.GetParent(), &parent);
    EXPECT_TRUE(parent.IsChild(&a));
    // First created is on top.
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &a);
    EXPECT_EQ(b.GetWindow(GW_HWNDPREV), &a);
    // The two flags make the call ignore the zero position and size, so only the z-order changes.
    // The rectangle checked further down is still the one from creation.
    b.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &b);
    b.SetWindowPos(&a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // below a
    EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &b);
    // Returns the previous id. Lookups by id use the new one from then on.
    EXPECT_EQ(a.SetDlgCtrlID(AFX_IDW_PANE_FIRST), 11);
    EXPECT_EQ(parent.GetDlgItem(AFX_IDW_PANE_FIRST), &a);
    CRect r;
    b.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(20, 0, 30, 10));
    CPoint p(25, 5);
    // Subtracts b's screen origin (20, 0) from (25, 5).
    b.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(5, 5));
}

TEST(MessageBoxTest, HeadlessBoxIsRecordedLoggedAndReturnsOk)
{
    // The record of boxes outlives a single test, so it is emptied before the count is checked.
    platform::gui::probe::ClearMessageBoxes();
    // Must exist before the call so that the box's text is logged while it listens.
    platform::debug::Capture cap;
    EXPECT_EQ(::MessageBox(nullptr, L"CXMLReader::LoadXML threw boom", L"ERROR", MB_OK), IDOK);
    auto boxes = platform::gui::probe::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"ERROR");
    EXPECT_EQ(boxes[0].text, L"CXMLReader::LoadXML threw boom");
    EXPECT_TRUE(cap.Contains(L"CXMLReader::LoadXML threw boom"));
}

TEST(KeyBindingTest, PcKeysMapToPanelKeys)
{
    using platform::gui::VirtualKeyFor;
    // Letters map to their upper-case character code whichever case is given, two names may share
    // one code, and 0 means that the key has no mapping, as for F13.
    struct Case
    {
        const char* key;
        UINT vk;
    } cases[] = {{"F1", VK_F1},
                 {"F12", VK_F12},
                 {"Left", VK_LEFT},
                 {"Down", VK_DOWN},
                 {"Return", VK_RETURN},
                 {"Keypad Enter", VK_RETURN},
                 {"Escape", VK_ESCAPE},
                 {"End", VK_END},
                 {"h", 'H'},
                 {"Z", 'Z'},
                 {"7", '7'},
                 {"F13", 0},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFor(c.key), c.vk) << c.key;
}

namespace
{
// Can throw from two places: once from painting, when fail is set, and each time from the handler
// of WM_APP + 7.
class ThrowingWnd : public ColorWnd
{
public:
    using ColorWnd::ColorWnd;
    void OnPaint() override
    {
        if (fail)
        {
            // Cleared before the throw, so the next paint succeeds. Otherwise each repaint would
            // fail again.
            fail = false;
            throw std::runtime_error("paint failed");
        }
        ColorWnd::OnPaint();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_APP + 7) throw std::runtime_error("handler failed");
        return ColorWnd::WindowProc(msg, w, l);
    }
    bool fail = false;
};
} // namespace

TEST_F(GuiTest, AHandlerThatThrowsLeavesTheLayerWorking)
{
    ThrowingWnd w(RGB(0, 255, 0));
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 0));
    // Set after creation but before the first Pump, so the window's very first paint is the one
    // that throws.
    w.fail = true;
    EXPECT_THROW(Pump(), std::runtime_error);
    // The failed paint threw before it drew anything, so the window is marked for painting again.
    w.Invalidate();
    Pump(); // painting still works
    EXPECT_EQ(platform::gui::probe::Pixel(5, 5), RGB(0, 255, 0));
    // A sender on another thread is released although the handler threw.
    std::thread t([&] { w.SendMessage(WM_APP + 7); });
    bool threw = false;
    // The worker may not have sent yet when a Pump returns, so pumping is repeated, but for no
    // longer than ten seconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!threw && std::chrono::steady_clock::now() < until)
    {
        try
        {
            Pump();
        }
        catch (const std::runtime_error&)
        {
            // The exception surfaces in the thread that pumps, not in the one that sent the
            // message.
            threw = true;
        }
        std::this_thread::yield();
    }
    // Returns only once the worker's SendMessage has returned, so this join is what checks the
    // release.
    t.join();
    EXPECT_TRUE(threw);
    w.DestroyWindow();
}
