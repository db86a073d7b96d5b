// A walk through the shipped screen description by the keys each view binds, from the
// home view: every view is reached, shows without an error, and has a key back toward
// home. And every type of the factory's tables is used by the file.
#include "SettingMenuFixture.h"
#include "support/ShippedFiles.h"

#include "instrument/PowerManagement.h"
#include "platform/kernel/Debug.h"
#include "ui/controls/menus/DisplayMenus.h"
#include "ui/shell/ScreenTables.h"
#include "ui/shell/XMLReader.h"

#include <chrono>
#include <map>
#include <queue>
#include <set>
#include <thread>

using namespace menutest;

namespace
{
unsigned int CommandCode(const std::wstring& tag)
{
    for (const CommandTag& t : kCommandTags)
        if (tag == t.tag) return t.code;
    return 0;
}

// Views the program switches to by itself, never by a key of another view.
struct ProgramView
{
    int view;
    const char* why;
    bool leftByEscape; // Escape leads back to the view shown before
};
constexpr ProgramView kProgramViews[] = {
    {1, "start-up, until housekeeping shows the home view", false},
    {110, "firmware download question, on a new program file on the USB drive", true},
    {114, "operating-system download question", true},
    {118, "boot-loader download question", true},
};
const ProgramView* ProgramViewOf(int view)
{
    for (const ProgramView& p : kProgramViews)
        if (p.view == view) return &p;
    return nullptr;
}

// A step of the walk: keys pressed one after the other.
using Move = std::vector<UINT>;

std::string Describe(const Move& m)
{
    std::string s;
    for (UINT k : m)
    {
        if (!s.empty()) s += ' ';
        if (k >= VK_F1 && k <= VK_F12)
            s += "F" + std::to_string(k - VK_F1 + 1);
        else if (k == VK_ESCAPE)
            s += "Esc";
        else if (k == VK_RETURN)
            s += "Enter";
        else if (k == VK_DOWN)
            s += "Down";
        else if (k >= 'A' && k <= 'Z')
            s += static_cast<char>(k);
        else
            s += std::to_string(k);
    }
    return s;
}

// True when a key's commands change the view: a view number, the one before, standby,
// or the No of a download question.
bool Navigates(const CKeyCommand& list)
{
    static const unsigned int change = CommandCode(L"CHANGEVI");
    static const unsigned int previous = CommandCode(L"PREVIOUS");
    static const unsigned int standby = CommandCode(L"STANDBY");
    static const unsigned int download = CommandCode(L"DOWNLOAD");
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const VCmdStruct step = list.GetCommand(i);
        if (step.code == change || step.code == previous || step.code == standby) return true;
        if (step.code == download && step.param == 0) return true;
    }
    return false;
}

class ScreenWalkTest : public SettingMenuTest
{
protected:
    void SetUp() override
    {
        SettingMenuTest::SetUp();
        DM()->SetDetectorType(0, 1);
        DM()->SetMode(0, MODE_CW_CONTINUOUS);
        DM()->SetUnits(0, UNITS_WATTS);
        DM()->SetMeasView(100);
    }
    void TearDown() override
    {
        DM()->SetMeasView(100);
        DM()->SetDetectorType(0, 0);
        DM()->SetMode(0, MODE_NONE);
        SettingMenuTest::TearDown();
    }
    // The shipped file on an instrument of the given channels (the identity file's model).
    CMainFrame* StartShipped(int channels = 2)
    {
        if (channels == 1) WriteOneChannelIdentity();
        m_makers.UseProgramMakers();
        m_frame = Start(testsupport::ShippedScreens());
        if (m_frame) m_frame->SwitchView(101);
        platform::gui::PumpMessages();
        TakeLines();
        return m_frame;
    }
    int Shown() const { return m_frame->GetCurrentView()->GetViewID(); }
    // The shipped file on two channels, just started, showing view id; null when not shown.
    CPMView* ShippedViewFromHome(int id)
    {
        if (!StartShipped()) return nullptr;
        m_frame->SwitchView(id);
        platform::gui::PumpMessages();
        return Shown() == id ? m_frame->GetCurrentView() : nullptr;
    }
    // A key as the front panel delivers it: to the window with the focus.
    void Press(UINT vk)
    {
        platform::gui::PostKey(vk, true);
        platform::gui::PostKey(vk, false);
        platform::gui::PumpMessages();
    }
    // The home view, as after start-up (every view on its first page of keys), then the moves.
    void Replay(const std::vector<Move>& path)
    {
        for (CPMView* v : m_frame->Views())
            if (!PageGroups(v).empty()) v->SelectSoftKeyGroup(1);
        DM()->SetMeasView(100);
        DM()->SetCurrentChannel(0);
        if (DM()->GetPwrMgmtState() != PWR_MGMT_ON) Press(VK_ESCAPE); // wakes from standby
        m_frame->SwitchView(101);
        platform::gui::PumpMessages();
        for (const Move& m : path)
            for (UINT k : m)
                Press(k);
    }
    // One refresh and paint of the shown view: a read-out that throws logs it.
    void ShowFully()
    {
        m_frame->GetCurrentView()->Refresh(TRUE);
        platform::gui::PaintNow();
    }
    static std::vector<CSoftKey*> Keys(CPMView* v)
    {
        std::vector<CSoftKey*> out;
        for (PMControl* c : v->SoftKeys())
            if (auto* key = dynamic_cast<CSoftKey*>(c)) out.push_back(key);
        return out;
    }
    // The groups a view's keys turn to (GROUP steps), with the key that turns to each.
    static std::map<int, CSoftKey*> PageGroups(CPMView* v)
    {
        static const unsigned int group = CommandCode(L"GROUP");
        std::map<int, CSoftKey*> out;
        for (CSoftKey* key : Keys(v))
        {
            const CKeyCommand& list = *key->GetCommands();
            for (int i = 0; i < list.GetCount(); ++i)
                if (const VCmdStruct step = list.GetCommand(i);
                    step.code == group && step.param >= 1 && key->GetGroup() != step.param)
                    out.emplace(step.param, key);
        }
        return out;
    }
    // The keys of a view that change the view (on another page of keys: the key that turns
    // to that page first), and the display-mode choices of its menus.
    static std::vector<Move> Moves(CPMView* v)
    {
        std::vector<Move> out;
        for (CSoftKey* key : Keys(v))
            if (key->IsEnabled() && Navigates(*key->GetCommands()))
                out.push_back({static_cast<UINT>(key->GetKeyCode())});
        for (const auto& [group, turner] : PageGroups(v))
            if (turner->IsEnabled())
                for (CSoftKey* key : Keys(v))
                    if (key->GetGroup() == group && Navigates(*key->GetCommands()))
                        out.push_back({static_cast<UINT>(turner->GetKeyCode()),
                                       static_cast<UINT>(key->GetKeyCode())});
        for (const auto& kc : v->KeyCommands())
            if (Navigates(*kc)) out.push_back({static_cast<UINT>(kc->GetKeyCode())});
        if (v->GetViewID() == CPowerManagement::kStandbyView)
            out.push_back({VK_ESCAPE}); // any key wakes the instrument
        for (PMControl* c : v->Menus())
            if (dynamic_cast<CDisplayModeMenu*>(c))
                for (int i = 1; CDisplayModeMenu::ViewOfItem(i) != 0; ++i)
                {
                    Move m(static_cast<size_t>(i), VK_DOWN);
                    m.push_back(VK_RETURN);
                    out.push_back(m);
                }
        return out;
    }
    static bool IsWayBack(const Move& m)
    {
        return m.size() == 1 && (m[0] == VK_ESCAPE || (m[0] >= VK_F1 && m[0] <= VK_F12));
    }
};

class ScreenWalkByChannelsTest : public ScreenWalkTest, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P(ScreenWalkByChannelsTest, EveryViewIsReachedFromHomeByKeysAndHasAWayBack)
{
    ASSERT_NE(StartShipped(GetParam()), nullptr) << "a type of the file was refused";
    ASSERT_EQ(DM()->GetAnalogChan(), GetParam());
    platform::debug::Capture debug;
    ASSERT_EQ(Shown(), 100);

    struct Edge
    {
        Move move;
        int to;
    };
    std::map<int, std::vector<Move>> pathTo{{100, {}}};
    std::map<int, std::vector<Edge>> edges;
    std::queue<int> todo;
    todo.push(100);
    while (!todo.empty())
    {
        const int from = todo.front();
        todo.pop();
        Replay(pathTo[from]);
        ASSERT_EQ(Shown(), from) << "the path to a view no longer leads there";
        ShowFully();
        for (const Move& m : Moves(m_frame->GetCurrentView()))
        {
            Replay(pathTo[from]);
            for (UINT k : m)
                Press(k);
            const int to = Shown();
            edges[from].push_back({m, to});
            if (!pathTo.count(to))
            {
                pathTo[to] = pathTo[from];
                pathTo[to].push_back(m);
                todo.push(to);
            }
        }
    }

    std::vector<std::string> unreached, noWayBack;
    for (CPMView* v : m_frame->Views())
    {
        const int id = v->GetViewID();
        std::string path;
        if (!pathTo.count(id))
        {
            if (!ProgramViewOf(id)) unreached.push_back(std::to_string(id));
            continue;
        }
        for (const Move& m : pathTo[id])
            path += (path.empty() ? "" : ", ") + Describe(m);
        std::cout << "view " << id << ": " << (path.empty() ? "home" : path) << "\n";
        if (id == 100) continue;
        bool back = false;
        for (const Edge& e : edges[id])
            back = back || (IsWayBack(e.move) && pathTo.count(e.to) &&
                            pathTo[e.to].size() < pathTo[id].size());
        if (!back) noWayBack.push_back(std::to_string(id));
    }
    EXPECT_TRUE(unreached.empty())
        << "views no key leads to: " << ::testing::PrintToString(unreached);
    EXPECT_TRUE(noWayBack.empty())
        << "views without a way back: " << ::testing::PrintToString(noWayBack);

    // The views the program shows by itself: each shows, and Escape returns where it was.
    for (const ProgramView& p : kProgramViews)
    {
        SCOPED_TRACE(p.why);
        ASSERT_NE(ViewNumbered(m_frame, p.view), nullptr);
        Replay({});
        m_frame->SwitchView(p.view);
        platform::gui::PumpMessages();
        ASSERT_EQ(Shown(), p.view);
        ShowFully();
        if (!p.leftByEscape) continue;
        Press(VK_ESCAPE);
        EXPECT_EQ(Shown(), 100);
    }

    for (const std::wstring& line : debug.Lines())
        ADD_FAILURE() << "logged: " << CString(line.c_str()).ToUtf8();
}

TEST_F(ScreenWalkTest, StandbyKeyShowsTheStandbyViewAndAKeyWakesIt)
{
    ASSERT_NE(StartShipped(), nullptr);
    Replay({});
    Press(VK_F4); // Standby
    EXPECT_EQ(Shown(), CPowerManagement::kStandbyView);
    Press(VK_ESCAPE);
    EXPECT_EQ(Shown(), 100);
    EXPECT_EQ(DM()->GetPwrMgmtState(), PWR_MGMT_ON);
}

// Every type of the factory's tables that has a class appears in the shipped file on a one-
// or a two-channel instrument.
TEST_F(ScreenWalkTest, EveryBuiltTypeOfTheFactoryIsUsedByTheShippedFile)
{
    m_makers.UseProgramMakers();
    std::set<int> controls, softKeys, menus, popups;
    for (int channels : {1, 2})
    {
        CXMLReader reader;
        reader.LoadText(testsupport::ShippedScreens(), channels);
        for (const auto& v : reader.GetViews())
        {
            for (const auto& c : v->controls)
                controls.insert(c->type);
            for (const auto& k : v->softKeys)
                softKeys.insert(k->type);
            for (const auto& m : v->menus)
                menus.insert(m->type);
            for (const auto& p : v->popups)
                popups.insert(p->type);
        }
    }
    std::set<int> codes; // every type a file can name
    for (const TypeName& t : kTypeNames)
        codes.insert(t.code);

    std::set<std::string> unused;
    for (int t : codes)
    {
        if (auto* r = view_factory::FindControl(t); r && r->make && !controls.count(t))
            unused.insert("control " + std::to_string(t) + " " + r->className);
        if (auto* r = view_factory::FindSoftKey(t); r && r->make && !softKeys.count(t))
            unused.insert("soft key " + std::to_string(t) + " " + r->className);
        if (auto* r = view_factory::FindMenu(t); r->type == t && r->make && !menus.count(t))
            unused.insert("menu " + std::to_string(t) + " " + r->className);
        if (auto* r = view_factory::FindPopup(t); r && r->make && !popups.count(t))
            unused.insert("pop-up " + std::to_string(t) + " " + r->className);
    }
    EXPECT_TRUE(unused.empty()) << "types the shipped file does not use: "
                                << ::testing::PrintToString(unused);
}

INSTANTIATE_TEST_SUITE_P(Channels, ScreenWalkByChannelsTest, ::testing::Values(1, 2));

// What only a second channel has: its read-outs, its head's data, its keys and labels.
constexpr int kChannelBTypes[] = {103, 104, 105}; // head B's model, serial number, cal date
const CString kChannelBTexts[] = {L"B", L"Detector B", L"Store B"};

TEST_F(ScreenWalkTest, OneChannelInstrumentShowsNoChannelBControl)
{
    ASSERT_NE(StartShipped(1), nullptr);
    ASSERT_EQ(DM()->GetAnalogChan(), 1);
    static const unsigned int storeB = CommandCode(L"STRREFB");
    for (CPMView* v : m_frame->Views())
    {
        const int id = v->GetViewID();
        SCOPED_TRACE("view " + std::to_string(id));
        if (id == CPowerManagement::kStandbyView) continue; // a picture only
        m_frame->SwitchView(id);
        platform::gui::PumpMessages();
        ASSERT_EQ(Shown(), id);
        ShowFully();
        platform::gui::probe::SavePng(
            edittest::ScreenPath("one-channel-view-" + std::to_string(id) + ".png"));
        for (PMControl* c : v->Controls())
        {
            EXPECT_NE(c->m_channel, 1) << "control " << c->m_controlId << " reads channel B";
            for (int t : kChannelBTypes)
                EXPECT_NE(c->m_type, t) << "control " << c->m_controlId;
        }
        for (PMControl* c : v->SoftKeys())
            if (auto* key = dynamic_cast<CSoftKey*>(c))
                for (int s : {1, 0}) // both command lists, the first state last
                {
                    key->SetState(s, FALSE);
                    CKeyCommand* list = key->GetCommands();
                    for (int i = 0; i < list->GetCount(); ++i)
                        EXPECT_NE(list->GetCommand(i).code, storeB)
                            << "soft key " << key->m_controlId;
                }
        for (const CString& t : kChannelBTexts)
            EXPECT_FALSE(platform::gui::probe::FindText(t)) << t.ToUtf8();
    }
}

namespace
{
CSoftKey* KeyNumbered(CPMView* v, int id)
{
    for (PMControl* c : v->SoftKeys())
        if (c->m_controlId == id) return dynamic_cast<CSoftKey*>(c);
    return nullptr;
}
std::string EnabledKeys(CPMView* v)
{
    std::string s;
    for (PMControl* c : v->SoftKeys())
        if (auto* k = dynamic_cast<CSoftKey*>(c); k && k->IsEnabled())
            s += (s.empty() ? "" : " ") + std::to_string(k->m_controlId);
    return s;
}
} // namespace

// View 154: More turns to the filter keys and back; each filter key is lit for its filter,
// sets it, and pressed while lit turns the filter off.
TEST_F(ScreenWalkTest, MeasurementFieldsTurnToTheFilterKeys)
{
    CPMView* v = ShippedViewFromHome(154);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(EnabledKeys(v), "20 21 22 23");
    ShowFully();
    EXPECT_TRUE(platform::gui::probe::FindText(L"Store")) << "the first page lies on top";
    EXPECT_FALSE(platform::gui::probe::FindText(L"Digital"));
    Press(VK_F4);
    EXPECT_EQ(EnabledKeys(v), "24 25 26 27");

    const struct
    {
        int analog;
        unsigned digital;
        UINT key;
        const char* line;
        int after; // filter state afterwards
    } cases[] = {
        {0, 0, VK_F1, "FILTER 1", 1},  {0, 0, VK_F2, "FILTER 2", 2},  {0, 0, VK_F3, "FILTER 3", 3},
        {1, 0, VK_F1, "FILTER 0", 0},  {1, 0, VK_F2, "FILTER 2", 2},  {0, 10, VK_F2, "FILTER 0", 0},
        {1, 10, VK_F3, "FILTER 0", 0}, {1, 10, VK_F1, "FILTER 1", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        DM()->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(c.analog));
        DM()->SetDigitalFilter(0, c.digital);
        v->Refresh(FALSE);
        const int state = DM()->GetFilterState(0);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(KeyNumbered(v, 23 + n)->GetState(), state == n ? 1 : 0) << "key for " << n;
        TakeLines();
        if (c.analog == 1 && c.digital == 0)
        {
            ShowFully();
            platform::gui::probe::SavePng(edittest::ScreenPath("view-154-filter-keys.png"));
        }
        Press(c.key);
        EXPECT_EQ(TakeLines(), (std::vector<std::string>{"PM:CHAN 1", c.line}));
        EXPECT_EQ(DM()->GetFilterState(0), c.after);
    }

    Press(VK_F4);
    EXPECT_EQ(EnabledKeys(v), "20 21 22 23");
    ShowFully();
    EXPECT_TRUE(platform::gui::probe::FindText(L"Store"));
    EXPECT_FALSE(platform::gui::probe::FindText(L"Digital"));
    Press(VK_F1);
    EXPECT_EQ(Shown(), 150);
}

// View 153's second page: the soft trigger key starts and stops a soft-key trigger, and
// does nothing while it is blank.
TEST_F(ScreenWalkTest, TriggerFieldsSoftTriggerKeyRunsOnlyWhileLit)
{
    CPMView* v = ShippedViewFromHome(153);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(EnabledKeys(v), "20 21 22 23");
    ShowFully();
    EXPECT_TRUE(platform::gui::probe::FindText(L"Store")) << "the first page lies on top";
    EXPECT_FALSE(platform::gui::probe::FindText(L"Measure"));
    Press(VK_F4);
    ASSERT_EQ(EnabledKeys(v), "24 25 26 27");
    ShowFully();
    EXPECT_TRUE(platform::gui::probe::FindText(L"Measure"));
    EXPECT_FALSE(platform::gui::probe::FindText(L"Store"));
    CSoftKey* trig = KeyNumbered(v, 24);

    const struct
    {
        int start, stop, state;
        const char* label;
        int stateAfter;
    } cases[] = {
        {0, 0, 1, " ", 1},          // no trigger: blank, pressing leaves the readings running
        {1, 0, 0, " ", 0},          // armed for the trigger input: not the key's
        {2, 0, 0, "Trig-Start", 1}, // soft-key start: starts
        {2, 2, 1, "Trig-Stop", 0},  // soft-key stop: stops
        {0, 2, 1, "Trig-Stop", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        DM()->SetTrigStart(0, static_cast<enumTriggerStart>(c.start));
        DM()->SetTrigStop(0, static_cast<enumTriggerStop>(c.stop));
        DM()->SetTrigState(0, static_cast<enumTriggerState>(c.state));
        ShowFully();
        if (c.start == 2 && c.stop == 0)
            platform::gui::probe::SavePng(edittest::ScreenPath("view-153-trigger-key.png"));
        EXPECT_EQ(trig->GetText(), CString(c.label));
        Press(VK_F1);
        EXPECT_EQ(static_cast<int>(DM()->GetTrigState(0)), c.stateAfter);
        EXPECT_EQ(Shown(), 153);
    }
    DM()->SetTrigStart(0, static_cast<enumTriggerStart>(0));
    DM()->SetTrigStop(0, static_cast<enumTriggerStop>(0));
    DM()->SetTrigState(0, static_cast<enumTriggerState>(1));
    Press(VK_F2);
    EXPECT_EQ(Shown(), 154);
}

// The operating-system and boot-loader questions are answered as the firmware question:
// F1 Yes starts the image writer, F4 No and Escape go back to the view shown before.
TEST_F(ScreenWalkTest, DownloadQuestionsAreAnsweredFromThePanel)
{
    ASSERT_NE(StartShipped(), nullptr);
    for (int question : {114, 118})
    {
        SCOPED_TRACE(question);
        for (UINT no : {VK_F4, VK_ESCAPE})
        {
            Replay({});
            DM()->SetHintText(L"Download OS Firmware?");
            m_frame->SwitchView(question);
            platform::gui::PumpMessages();
            ASSERT_EQ(Shown(), question);
            Press(no);
            EXPECT_EQ(Shown(), 100);
            EXPECT_EQ(DM()->GetHintText(), L" ");
        }
        m_frame->SwitchView(question);
        platform::gui::PumpMessages();
        DM()->SetHintText(L" ");
        Press(VK_F1);
        // No image on the drive: the writer that Yes started reports it on the hint line.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DM()->GetHintText() != L"An Error has occurred while downloading." &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(DM()->GetHintText(), L"An Error has occurred while downloading.");
    }
}

// A hint that names a key names it as the key's label reads on that view.
class HintKeysTest : public ScreenWalkTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HintKeysTest, HintsNameKeysAsTheirLabelsRead)
{
    ASSERT_NE(StartShipped(GetParam()), nullptr);
    int named = 0;
    for (CPMView* v : m_frame->Views())
    {
        m_frame->SwitchView(v->GetViewID());
        platform::gui::PumpMessages();
        v->Refresh(TRUE);
        const std::wstring hint = DM()->GetHintText().GetString();
        const auto press = hint.find(L"Press ");
        if (press == std::wstring::npos) continue;
        const std::wstring rest = hint.substr(press + 6);
        const std::wstring keys = rest.substr(0, rest.find(L" to "));
        // "A or B" names two keys.
        std::vector<std::wstring> names;
        for (size_t from = 0;;)
        {
            const size_t orAt = keys.find(L" or ", from);
            names.push_back(keys.substr(from, orAt - from));
            if (orAt == std::wstring::npos) break;
            from = orAt + 4;
        }
        std::set<std::wstring> labels;
        for (PMControl* c : v->SoftKeys())
            if (auto* key = dynamic_cast<CSoftKey*>(c); key && key->IsEnabled())
                labels.insert(key->GetLabel().GetString());
        for (const std::wstring& name : names)
        {
            if (name.find(L"arrow") != std::wstring::npos) continue; // not a soft key
            ++named;
            EXPECT_TRUE(labels.count(name))
                << "view " << v->GetViewID() << ": " << CString(hint.c_str()).ToUtf8();
        }
    }
    EXPECT_GE(named, 2);
}

INSTANTIATE_TEST_SUITE_P(Channels, HintKeysTest, ::testing::Values(1, 2));
