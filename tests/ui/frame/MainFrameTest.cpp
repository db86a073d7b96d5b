// The application's start-up, the main frame's view switching, colour schemes and its
// display-update thread.
#include "ShellFixture.h"
#include "support/ShippedFiles.h"
#include "support/Eventually.h"

#include "instrument/FlashInterface.h"
#include "ui/shell/ViewMessages.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

using namespace shelltest;

using testsupport::Eventually;

namespace
{
// Starts the application inside the test process on small screen descriptions and checks what it
// leaves behind: windows, focus, data map values, registry entries, message boxes and debug
// output. Start returns the frame, or null when start-up fails; the tests then switch views or
// schemes on it directly, by message or from a second thread. Test controls note their colour,
// refreshes and the priority at focus, and a shared log keeps the order of events. The test's own
// thread is the user interface thread, so requests from other threads complete while it pumps
// messages. The last test runs on the installed description instead.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new BoardEnvironment);

// Gives a marker text instead of failing, so a missing key and a missing value can be told apart
// in the comparison that uses the result. The key is closed before returning wherever it was
// opened.
std::wstring IdentValue(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"<no key>";
    auto v = platform::registry::RegGetString(key, name);
    RegCloseKey(key);
    return v ? *v : L"<none>";
}

// A control maker that notes what start-up has done by the time views are built.
std::string g_atViewCreation;
// Control makers are plain function pointers, so the findings go to a global instead of captured
// state. It runs once for each control of the overridden type, and a later one overwrites the
// text. Handing on to MakeControl gives the view a control as usual.
PMControl* NoteStartup(CPMView& view, const CXMLControl& rec, const CRect& r)
{
    g_atViewCreation = "signalled=" + std::to_string(LastSignalledStart()) +
                       " name=" + CString(IdentValue(L"Name")).ToUtf8() +
                       " frame=" + (GetMainFrame() ? "1" : "0");
    Log("view " + std::to_string(view.GetViewID()));
    return MakeControl(view, rec, r);
}

// Runs work on a thread of its own while this, the user-interface thread, pumps its
// messages; true once the work has returned.
template <class Work> bool OnAnotherThreadWhilePumping(Work work)
{
    std::atomic<bool> done{false};
    std::thread other(
        [&]
        {
            work();
            done = true;
        });
    const bool finished = Eventually(
        [&]
        {
            platform::gui::PumpMessages();
            return done.load();
        });
    other.join();
    return finished;
}

// View 5 stands first and is therefore the start-up view. The second argument is the view's
// measurement priority (80, 75, 90, 60), which the switching tests expect in the data map. Each
// view has one control, with id 1, labelled with the view's number.
const std::string kFourViews = Doc(
    View(5, 80, Control(1, "LABEL", "a5", 0)) + View(100, 75, Control(1, "LABEL", "a100", 0)) +
    View(103, 90, Control(1, "LABEL", "a103", 0)) + View(109, 60, Control(1, "LABEL", "a109", 0)));
} // namespace

class StartupTest : public ShellTest
{
};

TEST_F(StartupTest, RunsInOrderAndShowsTheFirstViewBeforeHousekeeping)
{
    ControlMaker old = view_factory::OverrideControlMaker(0, &NoteStartup);
    CMainFrame* f = Start(Doc(View(7, 80, Control(1, "LABEL", "first", 0)) + View(100, 75)), L"42");
    // Restored before the ASSERT, because a failed one returns from the test at once and would
    // skip this line.
    view_factory::OverrideControlMaker(0, old);
    ASSERT_NE(f, nullptr);

    // Launch acknowledged and identity written before the frame; the frame is the main
    // window while its views are built; housekeeping comes last, with the frame shown.
    EXPECT_EQ(g_atViewCreation, "signalled=42 name=QUORVEX frame=1");
    EXPECT_EQ(IdentValue(L"Desc"), L"Quorvex Optical Power Meter");
    auto log = TakeLog();
    // front and back need a filled log. View 100 holds no control, so NoteStartup adds no entry
    // for it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "view 7");
    EXPECT_EQ(log.back(), "housekeeping shown=1");
    EXPECT_EQ(m_app.m_registryKey, L"Quorvex Power Meter");

    CString title;
    f->GetWindowText(title);
    EXPECT_EQ(title, L"VA6174App");
    ASSERT_EQ(f->Views().size(), 2u);
    EXPECT_EQ(f->GetCurrentView()->GetViewID(), 7);
    // The shown view carries the pane ID, by which a frame window finds the view that fills its
    // client area.
    EXPECT_EQ(f->GetDlgItem(AFX_IDW_PANE_FIRST), f->GetCurrentView());
    CRect r;
    f->GetCurrentView()->GetClientRect(&r);
    EXPECT_EQ(r.Width(), 320);
    // -1 means that no view has been shown before this one.
    EXPECT_EQ(f->GetPreviousViewNumber(), -1);
    // The first view took the focus and went to its first tab-order control.
    EXPECT_EQ(CWnd::GetFocus(), Child(f->GetCurrentView(), 1));
    EXPECT_EQ(CurrentViewNumber(), 7);
}

TEST_F(StartupTest, IdentityFileGivesTheChannelCount)
{
    struct Case
    {
        const char* file;
        int chans;
    } cases[] = {
        {"Model:\t6174-19\r\n", 1},
        {"Model:\t6174\r\nOther:\t19\r\n", 2}, // "19" after the line's end
        {"Model:\t6174-19", 2},                // no carriage return after "Model:"
        {nullptr, 2},
    };
    for (const Case& c : cases)
    {
        // Removes what the case before wrote, so that the null case really runs without a file.
        std::filesystem::remove(m_dir / "Flash" / "UsrCfg0.txt");
        if (c.file) std::ofstream(m_dir / "Flash" / "UsrCfg0.txt", std::ios::binary) << c.file;
        // Start-up has to set the count itself: with 0 here, an expected 2 cannot be left over
        // from an earlier case.
        CDataManager::GetInstance()->SetAnalogChan(0);
        ASSERT_NE(Start(Doc(View(100, 75))), nullptr);
        EXPECT_EQ(CDataManager::GetInstance()->GetAnalogChan(), c.chans)
            << (c.file ? c.file : "none");
        // The next case starts the application again and makes a new frame, so this one goes first
        // and the pointer to it is cleared.
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
    }
}

TEST_F(StartupTest, BannerGoesToTheDebugOutput)
{
    // Has to exist before Start, because the banner is written during start-up.
    platform::debug::Capture cap;
    ASSERT_NE(Start(Doc(View(100, 75))), nullptr);
    EXPECT_TRUE(cap.Contains(L" x174 App Version:1.3.4.0 "));
    EXPECT_TRUE(cap.Contains(std::wstring(50, L'_')));
}

// A screen description that cannot be used: the "ERROR" box with the failure's text, the
// same text on the debug output, no frame and no windows left; the application ends.
TEST_F(StartupTest, BrokenScreenDescriptionEndsStartUpWithTheError)
{
    struct Case
    {
        std::string xml;
        std::wstring text;
    } cases[] = {
        {Doc(View(100, 75, Control(1, "NOSUCH", "x"))),
         L"CXMLReader::BStrToControlType threw Invalid type parameter:  NOSUCH"},
        {"<root><screens/></root>",
         L"CXMLReader::LoadXML threw Failed to find <colors> in XML document! Return code 0."},
        // A valid type whose class has no maker (the strip chart's, taken away below), and
        // one the table does not list.
        {Doc(View(100, 75, Control(1, "PUSHGRAPH", "x"))),
         L"CPMView::Create threw Invalid Control Type"},
        {Doc(View(100, 75, Control(1, "DSMODEPOPUP", "x"))),
         L"CPMView::Create threw Invalid Control Type"},
        {Doc(View(100, 75,
                  "<softkey id=\"2\" keycode=\"112\" "
                  "channels=\"3\"><type>POWERDISPLAY</type></softkey>")),
         L"CPMView::Create threw Invalid Softkey Type - m_type"},
        {Doc(""), L"CMainFrame::OnCreate threw No view in the screen description"},
    };
    struct NoChartMaker
    {
        // The maker for type 58 is taken away when the object is made, and the destructor puts it
        // back on leaving the test, also when an ASSERT returns early.
        ControlMaker kept = view_factory::OverrideControlMaker(58, nullptr);
        ~NoChartMaker() { view_factory::OverrideControlMaker(58, kept); }
    } noChart;
    for (const Case& c : cases)
    {
        // Cleared for each case, so that the count of exactly one box below belongs to this start
        // alone.
        platform::gui::probe::ClearMessageBoxes();
        platform::debug::Capture cap;
        EXPECT_EQ(Start(c.xml), nullptr);
        EXPECT_FALSE(m_started);
        EXPECT_EQ(m_app.m_pMainWnd, nullptr);
        auto boxes = platform::gui::probe::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << CString(c.text).ToUtf8();
        EXPECT_EQ(boxes[0].caption, L"ERROR");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
        EXPECT_TRUE(cap.Contains(c.text));
        // Some cases fail after the frame or a view has been created. The count must be back at
        // the fixture's number, which shows that the half-built windows were destroyed.
        EXPECT_EQ(platform::gui::WindowCount(), m_windows);
        TakeLog();
    }
}

TEST_F(StartupTest, MissingScreenDescriptionIsAnError)
{
    // Start takes a screen description as its argument, so this test calls InitInstance itself.
    m_app.m_lpCmdLine = L"0";
    EXPECT_FALSE(m_app.InitInstance());
    auto boxes = platform::gui::probe::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"ERROR");
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
}

class SwitchViewTest : public ShellTest
{
protected:
    // A fatal failure here keeps the test body from running, so the tests use m_f without checking
    // it. They begin on view 5 with no previous view. The channel count is set after Start because
    // start-up writes it too.
    void SetUp() override
    {
        ShellTest::SetUp();
        m_f = Start(kFourViews);
        ASSERT_NE(m_f, nullptr);
        m_dm = CDataManager::GetInstance();
        m_dm->SetAnalogChan(2);
    }
    // Exactly the shown view holds the pane ID and fills the frame; every other view
    // carries its own number.
    void ExpectBookkeeping()
    {
        CPMView* cur = m_f->GetCurrentView();
        EXPECT_EQ(m_f->GetDlgItem(AFX_IDW_PANE_FIRST), cur);
        for (CPMView* v : m_f->Views())
        {
            if (v == cur) continue;
            // GetDlgItem returns the first child with a matching ID. If a second view kept the
            // pane ID, the frame could find the wrong one, so a view that is replaced must get its
            // own number back.
            EXPECT_EQ(v->GetDlgCtrlID(), v->GetViewID());
            // Never shown views keep their empty rectangle; the others are hidden.
            CRect r;
            v->GetClientRect(&r);
            EXPECT_TRUE(!v->IsWindowVisible() || r.IsRectEmpty()) << v->GetViewID();
        }
        EXPECT_TRUE(cur->IsWindowVisible());
    }
    CMainFrame* m_f = nullptr;
    CDataManager* m_dm = nullptr;
};

TEST_F(SwitchViewTest, HintTextsByViewNumberAndChannels)
{
    struct Case
    {
        int view;
        int chans;
        const wchar_t* hint;
    } cases[] = {
        {101, 2, L"Hint:Press left/right arrow key to switch channels"},
        {101, 1, L"Hint: Press Setup to enter measurement setup"},
        {101, 0, L"Hint:No analog boards found"},
        {110, 2, L"New firmware detected. Download?"},
        {111, 2, L"Hint: Press Store A or Store B to use the latest reading"},
        {111, 1, L"Hint: Press Store A to use the latest reading"},
        {112, 2, L"Hint: Press Start Stats to clear and start statistics"},
        {116, 2, L"Hint: Use arrow keys to select wavelength"},
        {100, 2, L" "},
        {777, 2, L" "},
    };
    for (const Case& c : cases)
    {
        m_dm->SetAnalogChan(c.chans);
        m_dm->SetHintText(L"old");
        m_f->SwitchView(c.view);
        EXPECT_EQ(m_dm->GetHintText(), c.hint) << c.view << " " << c.chans;
    }
}

TEST_F(SwitchViewTest, HomeShowsTheMeasurementViewAndSetsItsPriority)
{
    // 101 is not a view of its own but a request for the measurement view, whose number comes from
    // the data map. SwitchView returns the number it ended on, here 103.
    m_dm->SetMeasView(103);
    EXPECT_EQ(m_f->SwitchView(101), 103);
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 103);
    EXPECT_EQ(m_dm->GetMeasPriority(), 90);
    EXPECT_EQ(m_f->GetPreviousViewNumber(), 5);
    // The new view took the focus while the measurement thread ran just above idle.
    TestChild* c = Child(m_f->GetCurrentView(), 1);
    EXPECT_EQ(CWnd::GetFocus(), c);
    // The control saw 254 when it took the focus, while the data map holds 90 once SwitchView has
    // returned. The view's own priority is therefore set after the focus has moved.
    EXPECT_EQ(c->m_priorityAtFocus, 254);
    ExpectBookkeeping();
    EXPECT_EQ(CurrentViewNumber(), 103);
}

TEST_F(SwitchViewTest, UnknownNumberKeepsTheScreenButNotTheRest)
{
    m_f->SwitchView(100);
    // No view here has priority 12, so the 75 below shows that the priority of view 100 was set
    // again although the view did not change.
    m_dm->SetMeasPriority(12);
    m_dm->SetHintText(L"old");
    EXPECT_EQ(m_f->SwitchView(4242), 100);
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 100);
    EXPECT_EQ(m_dm->GetHintText(), L" ");
    // The previous number becomes 100, the view still on the screen, where it was 5 before the
    // failed request.
    EXPECT_EQ(m_f->GetPreviousViewNumber(), 100);
    EXPECT_EQ(m_dm->GetMeasPriority(), 75);
    ExpectBookkeeping();
}

TEST_F(SwitchViewTest, View109KeepsThePriorityUntilItsOwnIsSet)
{
    m_dm->SetMeasPriority(33);
    m_f->SwitchView(109);
    // For 109 the priority is not lowered to 254 during the switch: the control still sees 33 at
    // focus, and 60 follows afterwards.
    EXPECT_EQ(Child(m_f->GetCurrentView(), 1)->m_priorityAtFocus, 33);
    EXPECT_EQ(m_dm->GetMeasPriority(), 60);
}

TEST_F(SwitchViewTest, PreviousRightAfterStartUpAsksForNoView)
{
    m_dm->SetMeasPriority(12);
    // The previous number is still -1 and matches no view, so view 5 stays and its priority 80
    // replaces the 12.
    m_f->SwitchToPreviousView();
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 5);
    EXPECT_EQ(m_dm->GetMeasPriority(), 80);
    ExpectBookkeeping();
}

TEST_F(SwitchViewTest, SwitchingToTheShownViewKeepsTheBookkeeping)
{
    m_f->SwitchView(100);
    TakeLog();
    m_dm->SetMeasPriority(12);
    m_dm->SetHintText(L"old");
    EXPECT_EQ(m_f->SwitchView(100), 100);
    EXPECT_EQ(m_dm->GetMeasPriority(), 75);
    EXPECT_EQ(m_dm->GetHintText(), L" ");
    EXPECT_EQ(m_f->GetPreviousViewNumber(), 5); // where 100 was reached from
    ExpectBookkeeping();

    // Later switches and the way back still find every view.
    EXPECT_EQ(m_f->SwitchView(103), 103);
    ExpectBookkeeping();
    // The requests were 100, 100 and 103, starting from 5. The repeated 100 left the previous
    // number at 5, and the switch to 103 made it 100.
    m_f->SwitchToPreviousView();
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 100);
    ExpectBookkeeping();
    EXPECT_EQ(m_f->SwitchView(5), 5);
    ExpectBookkeeping();
}

TEST_F(SwitchViewTest, MessageFromAnotherThreadWaitsForTheSwitch)
{
    ASSERT_TRUE(OnAnotherThreadWhilePumping([] { SendSwitchView(103); }));
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 103);

    PostSwitchView(100);
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 103); // posted: not yet
    platform::gui::PumpMessages();
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 100);

    // 0 does nothing.
    SendSwitchView(0);
    EXPECT_EQ(m_f->GetCurrentView()->GetViewID(), 100);
    ExpectBookkeeping();
}

TEST_F(SwitchViewTest, PrioritySeamFollowsTheShownView)
{
    m_f->SwitchView(103);
    EXPECT_EQ(CurrentViewPriority(), 90);
}

class SchemeTest : public ShellTest
{
};

TEST_F(SchemeTest, SetSchemeRecoloursEveryViewAndMarksTheSettings)
{
    CMainFrame* f = Start(kFourViews);
    ASSERT_NE(f, nullptr);
    std::vector<CString> names;
    f->GetSchemeNames(names);
    EXPECT_EQ(names, (std::vector<CString>{L"First", L"Second", L"Third"}));
    EXPECT_EQ(f->GetSchemeColor(0), 100u);
    EXPECT_EQ(f->GetSchemeColor(16), 116u);
    CPMView* hidden = ViewNumbered(f, 103);
    EXPECT_EQ(Child(hidden, 1)->m_fore, 100u);

    CDataManager* dm = CDataManager::GetInstance();
    dm->SetSettingsChanged(0);
    f->SetScheme(2);
    EXPECT_EQ(f->GetSchemeIndex(), 2);
    EXPECT_EQ(f->GetSchemeColor(0), 9u);
    EXPECT_EQ(f->GetSchemeColor(1), 101u); // inherited
    for (CPMView* v : f->Views())
        EXPECT_EQ(Child(v, 1)->m_fore, 9u) << v->GetViewID();
    EXPECT_EQ(dm->GetSettingsChanged(), 1);

    // Through the setter other threads use too.
    f->SetColorScheme(1);
    EXPECT_EQ(f->GetSchemeIndex(), 1);
    EXPECT_EQ(Child(hidden, 1)->m_fore, 7u);
}

TEST_F(SchemeTest, SchemeFromAnotherThreadRecoloursOnTheUserInterfaceThread)
{
    CMainFrame* f = Start(kFourViews);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(OnAnotherThreadWhilePumping([f] { f->SetColorScheme(2); }));
    EXPECT_EQ(f->GetSchemeIndex(), 2);
    for (CPMView* v : f->Views())
    {
        EXPECT_EQ(Child(v, 1)->m_fore, 9u) << v->GetViewID();
        EXPECT_EQ(Child(v, 1)->m_colouredOn, std::this_thread::get_id()) << v->GetViewID();
    }
}

// A settings bin keeps the frame's scheme; restored on the settings code's thread, it
// recolours the frame and refreshes the shown view once, forced.
TEST_F(SchemeTest, ABinKeepsTheSchemeAndItsRestoreRefreshesTheShownView)
{
    CMainFrame* f = Start(kFourViews);
    ASSERT_NE(f, nullptr);
    CFlashInterface* fi = CFlashInterface::GetInstance();
    f->SetScheme(2);
    ASSERT_TRUE(fi->SaveSettings(4));
    f->SetScheme(1);
    TestChild* shown = Child(f->GetCurrentView(), 1);
    const int before = shown->m_refreshes;
    TakeLog();
    BOOL restored = FALSE;
    ASSERT_TRUE(OnAnotherThreadWhilePumping([&] { restored = fi->RestoreSettings(4); }));
    EXPECT_TRUE(restored);
    EXPECT_EQ(f->GetSchemeIndex(), 2);
    EXPECT_EQ(Child(f->GetCurrentView(), 1)->m_fore, 9u);
    EXPECT_EQ(shown->m_refreshes, before + 1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"value " + shown->m_tag + " force"});
}

TEST_F(SchemeTest, OutOfRangeOrCurrentSchemeDoesNothing)
{
    CMainFrame* f = Start(kFourViews);
    ASSERT_NE(f, nullptr);
    CDataManager* dm = CDataManager::GetInstance();
    // There are three schemes, 0 to 2: -1 lies below them, 3 is the first number past the end, and
    // 0 is already in use. None of them may mark the settings as changed.
    for (int n : {-1, 3, 0})
    {
        dm->SetSettingsChanged(0);
        f->SetScheme(n);
        EXPECT_EQ(f->GetSchemeIndex(), 0) << n;
        EXPECT_EQ(dm->GetSettingsChanged(), 0) << n;
        EXPECT_EQ(Child(f->GetCurrentView(), 1)->m_fore, 100u);
    }
}

class DisplayThreadTest : public ShellTest
{
};

TEST_F(DisplayThreadTest, SignalRefreshesTheShownViewWithoutForce)
{
    CMainFrame* f = Start(kFourViews);
    ASSERT_NE(f, nullptr);
    // The thread keeps the frame for the life of the process.
    m_keepFrame = true;
    EXPECT_EQ(f->DisplayThread()->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    f->SwitchView(103);
    TestChild* shown = Child(f->GetCurrentView(), 1);
    TestChild* other = Child(ViewNumbered(f, 100), 1);
    // Counted after the switch, so that refreshes made while showing view 103 are not taken for
    // the signal's. The log is emptied for the same reason.
    int before = shown->m_refreshes, otherBefore = other->m_refreshes;
    TakeLog();
    f->SignalDisplayUpdate();
    ASSERT_TRUE(Eventually([&] { return shown->m_refreshes == before + 1; }));
    EXPECT_EQ(other->m_refreshes, otherBefore);
    // A single entry, from the control of view 103: the signal caused one refresh and reached no
    // other view.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"value a103"});
}

class ShippedScreensTest : public ShellTest
{
};

// The screen description installed with the program: it loads, starts on a view of its
// own, holds every view the program switches to by number, and shows its texts.
TEST_F(ShippedScreensTest, StartsAndHoldsEveryViewTheProgramSwitchesTo)
{
    view_factory::OverrideControlMaker(0, m_makers.Original(0));
    // The start-up view shows the splash picture that the program is installed with.
    std::filesystem::create_directories(m_dir / "Windows");
    std::filesystem::copy_file(std::string(ZE_SOURCE_DIR) + "/data/Windows/Splash.bmp",
                               m_dir / "Windows" / "Splash.bmp");
    CMainFrame* f = Start(testsupport::ShippedScreens());
    ASSERT_NE(f, nullptr) << (platform::gui::probe::MessageBoxes().empty()
                                  ? ""
                                  : platform::gui::probe::MessageBoxes()[0].text.ToUtf8());
    EXPECT_NE(f->GetCurrentView()->GetViewID(), 100);
    std::vector<CString> names;
    f->GetSchemeNames(names);
    EXPECT_GE(names.size(), 2u);
    for (int n : {99, 100, 102, 103, 110, 111, 112, 114, 115, 116, 118, 122})
        EXPECT_NE(ViewNumbered(f, n), nullptr) << n;
    EXPECT_EQ(ViewNumbered(f, 101), nullptr);
    EXPECT_EQ(ViewNumbered(f, 109), nullptr);

    platform::gui::PaintNow();
    if (const char* png = std::getenv("ZE_SCREEN_PNG")) platform::gui::probe::SavePng(png);
    EXPECT_FALSE(
        platform::gui::probe::InkBox(CRect(0, 60, 320, 160), f->GetCurrentView()->GetBkColor())
            .IsRectEmpty());

    CDataManager::GetInstance()->SetAnalogChan(2);
    EXPECT_EQ(f->SwitchView(101), 100);
    EXPECT_EQ(f->SwitchView(110), 110);
    platform::gui::PaintNow();
    if (const char* png = std::getenv("ZE_SCREEN_PNG2")) platform::gui::probe::SavePng(png);
}
