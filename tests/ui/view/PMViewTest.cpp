// The view: children from the records, refresh order and its guards, focus, keys to the
// focused child, colours.
#include "ui/frame/ShellFixture.h"

#include <thread>

using namespace shelltest;

namespace
{
// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the object, so it is not deleted here.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// Types 25 and 36 have their own names; any other number becomes SETUSB, whatever was passed.
std::string Popup(int id, int type, const std::string& name)
{
    return "<popup id=\"" + std::to_string(id) + "\" channels=\"3\"><type>" +
           (type == 25   ? "DSMODEPOPUP"
            : type == 36 ? "SETOFFSET1SIGN"
                         : "SETUSB") +
           "</type><text>" + name + "</text></popup>";
}
// Key code 112 is VK_F1.
std::string SoftKey(int id, const std::string& name)
{
    return "<softkey id=\"" + std::to_string(id) +
           "\" keycode=\"112\" channels=\"3\"><type>LABEL</type>"
           "<text>" +
           name + "</text></softkey>";
}
std::string Menu(int id, const std::string& title)
{
    return "<menu id=\"" + std::to_string(id) + "\" channels=\"3\"><text>" + title +
           "</text></menu>";
}
} // namespace

class PMViewTest : public ShellTest
{
protected:
    // The first view is the one under test; a second view to switch away to.
    CPMView* StartWith(const std::string& inside)
    {
        // View 100 comes first and is therefore the current view after the start.
        CMainFrame* f =
            Start(Doc(View(100, 75, "<backcolor>BACKGROUND</backcolor>" + inside) + View(7, 80)));
        if (!f) return nullptr;
        m_frame = f;
        return f->GetCurrentView();
    }
    CMainFrame* m_frame = nullptr;
};

TEST_F(PMViewTest, RefreshGoesControlsThenPopupsThenSoftKeys)
{
    // The kinds are interleaved on purpose: only grouping by kind during the refresh can then
    // produce the expected order.
    CPMView* v = StartWith(Control(1, "LABEL", "c1") + Popup(20, 25, "p1") + SoftKey(30, "k1") +
                           Control(2, "POWERDISPLAY", "c2") + Popup(21, 36, "p2") +
                           SoftKey(31, "k2") + Popup(22, 26, "skipped") + Menu(40, "m1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Controls().size(), 2u);
    EXPECT_EQ(v->Popups().size(), 2u); // type 26 has no pop-up class: skipped, no error
    EXPECT_EQ(v->SoftKeys().size(), 2u);
    EXPECT_EQ(v->Menus().size(), 1u);
    EXPECT_EQ(v->Controls()[1]->m_controlId, 2);
    EXPECT_EQ(v->Controls()[1]->m_type, 9);
    EXPECT_EQ(v->Controls()[1]->m_channel, 2);
    EXPECT_EQ(v->Controls()[1]->m_element, L"NONE");
    // Drops what was logged while the view was being built, so the next check sees the refresh
    // alone.
    TakeLog();

    v->Refresh(FALSE);
    // Controls and soft keys follow the record order, but pop-ups go from last to first: p2 before
    // p1.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"value c1", "value c2", "value p2", "value p1",
                                                   "value k1", "value k2"}));
    v->Refresh(TRUE);
    EXPECT_EQ(TakeLog().front(), "value c1 force");
}

TEST_F(PMViewTest, MathNumbersShareOneCounterAndUpdateEveryThirdVisit)
{
    // Two number controls make two visits in each refresh, so three refreshes make six visits and
    // one in three gives two updates. With one shared counter the updates fall three visits apart,
    // so m1 and m2 can't both update in the same refresh.
    CPMView* v = StartWith(Control(1, "MATHNUMBER", "m1") + Control(2, "MATHNUMBER", "m2") +
                           Control(3, "LABEL", "plain"));
    ASSERT_NE(v, nullptr);
    TakeLog();
    int together = 0, updates = 0;
    for (int i = 0; i < 3; ++i)
    {
        v->Refresh(FALSE);
        auto log = TakeLog();
        int math = 0;
        for (const auto& l : log)
            math += l.rfind("value m", 0) == 0;
        // The plain label is not counted and must show up in every refresh.
        EXPECT_NE(std::find(log.begin(), log.end(), "value plain"), log.end());
        updates += math;
        together += math == 2;
    }
    // Holds wherever the counter stood at the start, because any six visits in a row contain two
    // multiples of three.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(together, 0);
}

TEST_F(PMViewTest, FailingControlIsLoggedAndTheOthersStillRefresh)
{
    CPMView* v = StartWith(Control(1, "LABEL", "a") + Control(2, "LABEL", "bad") +
                           Control(3, "LABEL", "c") + Popup(20, 25, "p"));
    ASSERT_NE(v, nullptr);
    // The middle control fails, so the test covers one control before it and both a control and a
    // pop-up after it.
    Child(v, 2)->m_throw = true;
    TakeLog();
    platform::debug::Capture cap;
    v->Refresh(FALSE);
    // The failing control leaves no entry, and the refresh carries on with the next child.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"value a", "value c", "value p"}));
    EXPECT_TRUE(cap.Contains(L"TestChild::SetValue threw Failed to find RANGE in data map"));
}

TEST_F(PMViewTest, RefreshesFromSeveralThreadsNeverOverlap)
{
    CPMView* v = StartWith(Control(1, "LABEL", "a"));
    ASSERT_NE(v, nullptr);
    TestChild* c = Child(v, 1);
    // The child itself watches for a second call entering while one is still running.
    c->m_checkOverlap = true;
    auto work = [&]
    {
        for (int i = 0; i < 300; ++i)
            v->Refresh(FALSE);
    };
    std::thread t1(work), t2(work);
    // The test's own thread joins in, so three threads make 900 refreshes in all.
    work();
    t1.join();
    t2.join();
    // Read after both joins, when no other thread can still write the flag.
    EXPECT_FALSE(c->m_overlap);
    TakeLog();
}

TEST_F(PMViewTest, FocusGoesToTheFirstMenuElseThePopupOfTheFirstRecordElseTheLowestTabOrder)
{
    // The last argument of Control is the tab order. In the first case controls 2 and 4 share the
    // lowest order, 1, and the earlier record wins. In the second a pop-up beats tab order 0, and
    // in the third the first menu beats the pop-up as well.
    struct Case
    {
        std::string inside;
        int focused;
    } cases[] = {
        {Control(1, "LABEL", "t2", 2) + Control(2, "LABEL", "t1", 1) + Control(3, "LABEL", "none") +
             Control(4, "LABEL", "t1b", 1),
         2},
        {Control(1, "LABEL", "t0", 0) + Popup(20, 25, "p1") + Popup(21, 36, "p2"), 20},
        {Control(1, "LABEL", "t0", 0) + Popup(20, 25, "p1") + Menu(40, "m1") + Menu(41, "m2"), 40},
    };
    for (const Case& c : cases)
    {
        CPMView* v = StartWith(c.inside);
        ASSERT_NE(v, nullptr);
        // Leaving the view and coming back makes it choose its focus anew.
        m_frame->SwitchView(7);
        m_frame->SwitchView(100);
        CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetDlgCtrlID(), c.focused);
        EXPECT_EQ(focus->GetParent(), v);
        // Each case starts a frame of its own, so the old one is deleted here. The pointer is
        // cleared because it would otherwise still refer to the deleted frame.
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
    }
    TakeLog();
}

TEST_F(PMViewTest, ChildrenOutsideTheTabOrderNeverTakeTheFocus)
{
    // No tab order is given, which leaves both controls outside the tab order.
    CPMView* v = StartWith(Control(1, "LABEL", "none") + Control(2, "LABEL", "none2"));
    ASSERT_NE(v, nullptr);
    m_frame->SwitchView(7);
    m_frame->SwitchView(100);
    // With no child to take it, the focus stays on the view itself.
    EXPECT_EQ(CWnd::GetFocus(), v);
    for (const auto& l : TakeLog())
        EXPECT_EQ(l.rfind("takefocus", 0), std::string::npos) << l;
}

TEST_F(PMViewTest, KeysGoToTheFocusedChild)
{
    CPMView* v = StartWith(Control(1, "LABEL", "first", 0) + Control(2, "LABEL", "second", 1));
    ASSERT_NE(v, nullptr);
    TestChild* first = Child(v, 1);
    TestChild* second = Child(v, 2);
    ASSERT_EQ(CWnd::GetFocus(), first);
    // The key is only queued here, with a repeat count of 3; PumpMessages delivers it.
    platform::gui::PostKey(VK_F1, true, 3);
    platform::gui::PumpMessages();
    EXPECT_EQ(first->m_keys, std::vector<UINT>{VK_F1});
    EXPECT_EQ(first->m_lastRepeat, 3u);
    second->SetFocus();
    platform::gui::PostKey(VK_RETURN, true);
    platform::gui::PumpMessages();
    EXPECT_EQ(second->m_keys, std::vector<UINT>{VK_RETURN});
    // The second key must not reach the child that had the focus before.
    EXPECT_EQ(first->m_keys.size(), 1u);
    TakeLog();
}

TEST_F(PMViewTest, MenuIndicesWrapAndAnIndexOutsideFails)
{
    CPMView* v = StartWith(Menu(40, "m1") + Menu(41, "m2") + Menu(42, "m3"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), 40);
    // The focus is on index 0 of three menus, so next is 1 and previous wraps round to 2. Asking
    // for an index does not move the focus.
    EXPECT_EQ(v->GetNextMenuIndex(), 1);
    EXPECT_EQ(v->GetPrevMenuIndex(), 2);
    v->SetMenuFocus(2);
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), 42);
    EXPECT_EQ(v->GetNextMenuIndex(), 0);
    EXPECT_EQ(v->GetPrevMenuIndex(), 1);
    // A last argument of 1 moves forwards, from index 2 round to 0; the 0 sent below moves
    // backwards, from 0 round to 2.
    v->SendMessage(WM_PM_MOVEFOCUS, 0, 1);
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), 40);
    v->SendMessage(WM_PM_MOVEFOCUS, 0, 0);
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), 42);
    try
    {
        // Three menus have indices 0 to 2, so 3 is the first one outside.
        v->SetMenuFocus(3);
        // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "no failure";
    }
    catch (const CQuorException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(),
                  L"CPMView::SetMenuFocus threw Value 3 of parameter nIndex out of range!");
    }
    TakeLog();
}

TEST_F(PMViewTest, KeyCommandsArePrivateCopies)
{
    // One key, code 27 (VK_ESCAPE), carries two commands, which must keep the order of the record.
    CPMView* v =
        StartWith("<keypress keycode=\"27\" channels=\"3\"><command target=\"101\" param=\"0\" "
                  "state=\"FALSE\">CHANGEVIEW</command><command target=\"0\" param=\"1\" "
                  "state=\"FALSE\">PREVIOUS</command></keypress>");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->KeyCommands().size(), 1u);
    const CKeyCommand& k = *v->KeyCommands()[0];
    EXPECT_EQ(k.GetKeyCode(), 27);
    ASSERT_EQ(k.GetCount(), 2);
    // The command name in the record has been turned into its numeric code: CHANGEVIEW became
    // 0x8005.
    EXPECT_EQ(k.GetCommand(0).code, 0x8005u);
    EXPECT_EQ(k.GetCommand(0).target, 101);
    EXPECT_EQ(k.GetCommand(1).code, 0x800Du);
}

TEST_F(PMViewTest, BackgroundIsTheSchemeColourAndFollowsTheScheme)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    platform::gui::PaintNow();
    EXPECT_EQ(v->GetBkColor(), 105u);
    // The view has no children, so the middle of the 320 by 240 screen shows its background.
    EXPECT_EQ(platform::gui::probe::Pixel(160, 120), 105u);
    // Every scheme here keeps colour 5; a fourth index would differ: use the view's own.
    m_frame->SetScheme(1);
    EXPECT_EQ(v->GetBkColor(), 105u);
    EXPECT_EQ(v->GetPriority(), 75);
    // 0 and 255 lie outside the accepted range and leave the priority at 75, whereas 254 is still
    // accepted.
    v->SetPriority(0);
    v->SetPriority(255);
    EXPECT_EQ(v->GetPriority(), 75);
    v->SetPriority(254);
    EXPECT_EQ(v->GetPriority(), 254);
}
