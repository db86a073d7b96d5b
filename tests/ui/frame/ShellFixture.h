/*
 * Starts the application on screen XML built in memory and records how the views treat their
 * children. A test composes a description with Doc, View and Control and passes it to
 * ShellTest::Start, which writes it into a temporary folder and runs InitInstance. For the types
 * that TestMakers replaces, the view factory then calls the makers here, so those children are
 * TestChild windows. Their calls, and the application's housekeeping step, go to one log that
 * TakeLog empties. Extra files such as the identity file must be written before Start. TearDown
 * deletes the frame and compares the window count with the one taken in SetUp.
 */
#pragma once
// Shared by the frame and view tests: one simulated board for the program, a data folder
// holding the screen description under test, an application object whose last start-up
// step is recorded, and a control class that logs what the view does to it.
#include "board/Board.h"
#include "support/ShippedFiles.h"
#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/FPGAInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/Gui.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "platform/registry/Registry.h"
#include "support/Probe.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"
#include "ui/shell/RorOdaApp.h"
#include "ui/shell/ViewFactory.h"
#include "ui/shell/XMLRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest
{
class BoardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The clock is switched before the board is built and attached, and the board is attached
        // before the first use of the FPGA interface here.
        platform::clock::SetSimulated(true);
        // A function-local static, so the board is built on the first SetUp and lives until the
        // process ends, outlasting the tests that use it.
        static board::Board theBoard;
        theBoard.Attach();
        CFPGAInterface::GetInstance();
    }
};

// What happened, in order, across the test's controls and the app.
inline std::mutex g_logLock;
// Guarded by g_logLock. Being inline, it is one log for all the sources that include this header.
inline std::vector<std::string> g_log;
inline void Log(const std::string& s)
{
    std::lock_guard<std::mutex> lk(g_logLock);
    g_log.push_back(s);
}
// Copies and clears under one lock, so a line logged by another thread lands either in this result
// or in the next one and is not lost between the two.
inline std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> lk(g_logLock);
    auto out = g_log;
    g_log.clear();
    return out;
}

// A child of every kind the factory makes: logs refreshes, focus, keys and colours.
class TestChild : public CWnd, public PMControl
{
public:
    explicit TestChild(std::string tag) : m_tag(std::move(tag)) {}
    void SetValue(BOOL bForce) override
    {
        // Throws before anything is logged or counted, so a failed refresh leaves no trace in
        // g_log or m_refreshes.
        if (m_throw)
            throw CQuorException(L"TestChild", L"SetValue", L"Failed to find RANGE in data map");
        if (m_checkOverlap)
        {
            // exchange returns the previous value: true means another call is still between here
            // and the reset below. m_overlap is never cleared in this class, so one overlap stays
            // visible until the test looks.
            if (m_inside.exchange(true)) m_overlap = true;
            // Yielding many times keeps this call inside long enough for a second thread to run
            // into it.
            for (int i = 0; i < 200; ++i)
                std::this_thread::yield();
            m_inside = false;
        }
        Log("value " + m_tag + (bForce ? " force" : ""));
        ++m_refreshes;
    }
    // Does nothing: a refresh through a data object is neither logged nor counted.
    void SetValue(CDataObject*) override {}
    CWnd* TakeFocus() override
    {
        Log("takefocus " + m_tag);
        // Read before SetFocus, so it shows the measurement priority already in force when the
        // view hands over the focus.
        m_priorityAtFocus = CDataManager::GetInstance()->GetMeasPriority();
        return SetFocus();
    }
    void ApplyColorScheme(const CPMView& view) override
    {
        // An index outside 0 to kSchemeColors - 1 leaves m_fore as it was, which is CLR_INVALID
        // for a child never coloured.
        if (m_foreColor >= 0 && m_foreColor < kSchemeColors) m_fore = view.GetColor(m_foreColor);
        // Recorded even when no colour was taken, so a test can check which thread did the
        // colouring.
        m_colouredOn = std::this_thread::get_id();
    }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT) override
    {
        m_keys.push_back(nChar);
        m_lastRepeat = nRepCnt;
    }
    void OnSetFocus(CWnd*) override { Log("setfocus " + m_tag); }

    std::string m_tag;
    bool m_throw = false;
    bool m_checkOverlap = false;
    // Atomic, like the two members below, because SetValue may be entered by two threads at once
    // when overlap is being checked.
    std::atomic<bool> m_inside{false};
    std::atomic<bool> m_overlap{false};
    std::atomic<int> m_refreshes{0};
    // Stays -1 until TakeFocus is called.
    int m_priorityAtFocus = -1;
    COLORREF m_fore = CLR_INVALID;
    std::thread::id m_colouredOn;
    std::vector<UINT> m_keys;
    UINT m_lastRepeat = 0;
};

// The id given to Create is the one ShellTest::Child later looks up. The object is created with
// new and not freed here; TearDown's window count reveals a child window that outlives its frame.
inline TestChild* MakeWindow(CPMView& view, const std::string& tag, int id, const CRect& r)
{
    auto* c = new TestChild(tag);
    c->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, &view, static_cast<UINT>(id));
    return c;
}

inline PMControl* MakeControl(CPMView& view, const CXMLControl& rec, const CRect& r)
{
    return MakeWindow(view, rec.name.ToUtf8(), rec.GetId(), r);
}
inline PMControl* MakeSoftKey(CPMView& view, const CXMLSoftKey& rec)
{
    // This maker receives no rectangle, so right and bottom are worked out from the record: x 10
    // and width 50 give a right edge of 60.
    TestChild* c = MakeWindow(view, rec.text.ToUtf8(), rec.GetId(),
                              CRect(rec.x, rec.y, rec.x + rec.width, rec.y + rec.height));
    CPMView::FillInterface(*c, rec);
    return c;
}
inline PMControl* MakeMenu(CPMView& view, const CXMLMenu& rec, const CRect& r)
{
    TestChild* c = MakeWindow(view, rec.title.ToUtf8(), rec.GetId(), r);
    // The colour index and id are copied by hand here, where the soft key and popup makers pass
    // their record to FillInterface.
    c->m_foreColor = rec.foreColor;
    c->m_controlId = rec.GetId();
    return c;
}
inline PMControl* MakePopup(CPMView& view, const CXMLPopup& rec, const CRect& r)
{
    TestChild* c = MakeWindow(view, rec.text.ToUtf8(), rec.GetId(), r);
    CPMView::FillInterface(*c, rec);
    return c;
}

// Test makers for a few types of each table while the fixture lives.
class TestMakers
{
public:
    static constexpr int kControlTypes[] = {0, 9, 43};
    static constexpr int kSoftKeyTypes[] = {0};
    static constexpr int kPopupTypes[] = {25, 36};
    // Each override call returns the maker it replaces. Those are kept by type, so that the
    // destructor can put them back and tests can still reach them.
    TestMakers()
    {
        for (int t : kControlTypes)
            m_controls[t] = view_factory::OverrideControlMaker(t, &MakeControl);
        for (int t : kSoftKeyTypes)
            m_softKeys[t] = view_factory::OverrideSoftKeyMaker(t, &MakeSoftKey);
        for (int t : kPopupTypes)
            m_popups[t] = view_factory::OverridePopupMaker(t, &MakePopup);
        m_menu = view_factory::OverrideMenuMaker(-1, &MakeMenu);
    }
    // The factory's tables outlive this object, so without this step later tests would go on
    // getting TestChild windows.
    ~TestMakers()
    {
        for (auto& [t, m] : m_controls)
            view_factory::OverrideControlMaker(t, m);
        for (auto& [t, m] : m_softKeys)
            view_factory::OverrideSoftKeyMaker(t, m);
        for (auto& [t, m] : m_popups)
            view_factory::OverridePopupMaker(t, m);
        view_factory::OverrideMenuMaker(-1, m_menu);
    }

    // The program's own maker of a type replaced here.
    ControlMaker Original(int type) const { return m_controls.at(type); }
    // The program's own makers of every type replaced here, until the fixture ends.
    void UseProgramMakers() const
    {
        // The saved makers stay in the maps, so the destructor simply installs the same ones
        // again.
        for (const auto& [t, m] : m_controls)
            view_factory::OverrideControlMaker(t, m);
        for (const auto& [t, m] : m_softKeys)
            view_factory::OverrideSoftKeyMaker(t, m);
        for (const auto& [t, m] : m_popups)
            view_factory::OverridePopupMaker(t, m);
        view_factory::OverrideMenuMaker(-1, m_menu);
    }
    MenuMaker OriginalMenu() const { return m_menu; }
    // at throws std::out_of_range for a type not listed in kPopupTypes.
    PopupMaker OriginalPopup(int type) const { return m_popups.at(type); }

private:
    std::map<int, ControlMaker> m_controls;
    std::map<int, SoftKeyMaker> m_softKeys;
    std::map<int, PopupMaker> m_popups;
    MenuMaker m_menu = nullptr;
};

// Three schemes: the first sets colour i to 100 + i, the second changes colour 0 to 7,
// the third colour 0 to 9.
inline std::string Doc(const std::string& screens)
{
    // The position in this list is the colour index: MEASURE_COLOR is 0 and gets 100,
    // MENU_DISABLED is 16 and gets 116. Moving a name changes the value that tests expect for it.
    const char* tags[] = {"MEASURE_COLOR", "BAR_FILL",       "PEAK_FILL",    "FUNCTION",
                          "PARAMETER",     "BACKGROUND",     "HIGHLIGHT",    "BUFFER",
                          "SECONDARY",     "PRIMARY_COLOR",  "MATH_CHANNEL", "BAR_BACK",
                          "MENU_BACK",     "MENU_HIGHLIGHT", "MENU_TITLE",   "MENU_TEXT",
                          "MENU_DISABLED"};
    std::string c = "<colors><colorscheme name=\"First\">";
    int i = 0;
    for (const char* t : tags)
        c += std::string("<") + t + ">" + std::to_string(100 + i++) + "</" + t + ">";
    // These two schemes name just one colour and rely on the reader to take the other sixteen from
    // the scheme before.
    c += "</colorscheme><colorscheme name=\"Second\"><MEASURE_COLOR>7</MEASURE_COLOR></colorscheme>"
         "<colorscheme name=\"Third\"><MEASURE_COLOR>9</MEASURE_COLOR></colorscheme></colors>";
    return "<root>" + c + "<screens>" + screens + "</screens></root>";
}

// The channel mask 3 lets the view load on one-channel and two-channel instruments alike. The
// inner XML is inserted as it stands, without escaping.
inline std::string View(int id, int priority, const std::string& inside = "")
{
    return "<view id=\"" + std::to_string(id) + "\" channels=\"3\" priority=\"" +
           std::to_string(priority) + "\"><name>V" + std::to_string(id) + "</name>" + inside +
           "</view>";
}

// A negative tab leaves the tabindex element out, so the record keeps its default; 0 is written.
// The text colour is MEASURE_COLOR, the one that differs between the three schemes of Doc.
inline std::string Control(int id, const std::string& type, const std::string& name, int tab = -1,
                           const std::string& extra = "")
{
    std::string s = "<control id=\"" + std::to_string(id) + "\" channels=\"3\"><type>" + type +
                    "</type><name>" + name + "</name><forecolor>MEASURE_COLOR</forecolor>" + extra;
    if (tab >= 0) s += "<tabindex>" + std::to_string(tab) + "</tabindex>";
    return s + "</control>";
}

class TestApp : public CRorOdaApp
{
protected:
    // Replaces the base step without calling it. A missing frame is logged as shown=0, the same as
    // a hidden one.
    void StartHousekeeping() override
    {
        auto* frame = GetMainFrame();
        Log(std::string("housekeeping shown=") + (frame && frame->IsWindowVisible() ? "1" : "0"));
    }
};

// A fresh data folder with the given screen description, on the UI thread.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::gui::SetUiThread();
        // Messages left by an earlier test are handled before the windows are counted, so they
        // cannot upset the comparison in TearDown.
        platform::gui::PumpMessages();
        platform::gui::probe::ClearMessageBoxes();
        m_windows = platform::gui::WindowCount();
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one.
        m_dir = std::filesystem::temp_directory_path() /
                ("ze-shell-" + std::to_string(::getpid()) + "-" + std::to_string(s_folder++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Flash");
        // The data root is moved before the registry is reloaded and before a test can start the
        // application.
        platform::fs::SetDataRoot(m_dir);
        platform::registry::Reload();
        // The data manager is a singleton that outlives a test, so the view number is set back to
        // a known one.
        CDataManager::GetInstance()->SetMeasView(100);
        // Drops whatever was logged before the test body begins.
        TakeLog();
    }
    void TearDown() override
    {
        // The frame goes before the windows are counted. With m_keepFrame set, both the deletion
        // and the count are skipped, and whoever set the flag has to deal with the frame.
        if (m_app.m_pMainWnd && !m_keepFrame) delete m_app.m_pMainWnd;
        // Cleared in both cases, so the application object is not left pointing at a deleted
        // frame.
        m_app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
        if (!m_keepFrame)
        {
            EXPECT_EQ(platform::gui::WindowCount(), m_windows) << "windows left behind";
        }
        // With an error code, remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // An identity file whose model makes a one-channel instrument.
    void WriteOneChannelIdentity()
    {
        // Binary mode keeps the line ends exactly as written. The temporary stream closes at the
        // end of the statement, so the file is complete when the function returns.
        std::ofstream(m_dir / "Flash" / "UsrCfg0.txt", std::ios::binary)
            << "[SYSTEM]\r\nModel:\t1919\r\nEnd of File\r\n";
    }
    void WriteScreens(const std::string& xml)
    {
        std::ofstream(m_dir / "Flash" / "XMLFile1.xml", std::ios::binary) << xml;
    }
    // Starts the application on the description; the frame, or null when start-up failed.
    CMainFrame* Start(const std::string& xml, const wchar_t* cmdLine = L"0")
    {
        WriteScreens(xml);
        m_app.m_lpCmdLine = cmdLine;
        m_started = m_app.InitInstance();
        // Pumped even after a failed start, so that messages posted on the way are handled before
        // the test looks at the result.
        platform::gui::PumpMessages();
        return m_started ? GetMainFrame() : nullptr;
    }
    static CPMView* ViewNumbered(CMainFrame* f, int number)
    {
        for (CPMView* v : f->Views())
            if (v->GetViewID() == number) return v;
        return nullptr;
    }
    static TestChild* Child(CPMView* v, int id)
    {
        // Gives null both for an unknown id and for a child that is not a TestChild, such as one
        // made after UseProgramMakers.
        return dynamic_cast<TestChild*>(v->GetDlgItem(id));
    }

    // Declared before m_app on purpose: members are destroyed in reverse order, so the replaced
    // makers are put back after the application object is gone.
    TestMakers m_makers;
    TestApp m_app;
    BOOL m_started = FALSE;
    bool m_keepFrame = false;
    std::filesystem::path m_dir;
    int m_windows = 0;
    static inline int s_folder = 0;
};
} // namespace shelltest
