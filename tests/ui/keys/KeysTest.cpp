// Front-panel keys on a view: dispatch by power state, soft keys, key commands, the view's
// own keys (arrows, run/hold, zero) and every key-command code.
#include "ui/keys/KeysFixture.h"

#include "platform/fs/FileSystem.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace keystest;

namespace
{
// Registered during static initialisation, before the tests run. The pointer only serves to run
// the initialiser; GoogleTest owns and deletes the environment.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new KeysEnvironment);
} // namespace

TEST_F(KeysTest, AKeyThatWakesTheInstrumentDoesNothingElse)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "Go", Cmd("MATHDISP", 0, 5)) +
                           KeyPress('M', Cmd("MATHDISP", 0, 6)));
    ASSERT_NE(v, nullptr);
    for (int asleep : {PWR_MGMT_OFF, PWR_MGMT_DIMMED, PWR_MGMT_ASLEEP})
    {
        DM()->SetPwrMgmtState(static_cast<T_PWR_MGMT_STATE>(asleep));
        Press(v, VK_F1);
        // The first key has just woken the instrument, so it is put back to sleep; otherwise the
        // second key would run its command.
        DM()->SetPwrMgmtState(static_cast<T_PWR_MGMT_STATE>(asleep));
        Press(v, 'M');
        EXPECT_EQ(MathDisp(), 0) << "state " << asleep;
    }
    DM()->SetPwrMgmtState(PWR_MGMT_ON);
    v = m_frame->GetCurrentView();
    // The same two keys now set 5 and 6, which proves they were bound and that only the power
    // state held them back.
    Press(v, VK_F1);
    EXPECT_EQ(MathDisp(), 5);
    Press(v, 'M');
    EXPECT_EQ(MathDisp(), 6);
}

TEST_F(KeysTest, FunctionKeyRunsTheFirstEnabledSoftKeyWithItsCurrentStateList)
{
    CPMView* v =
        StartWith(SoftKey(30, VK_F2, "A", Cmd("MATHDISP", 0, 1) + Cmd("MATHDISP", 0, 11, true)) +
                  SoftKey(31, VK_F2, "B", Cmd("MATHDISP", 0, 2)) +
                  SoftKey(32, VK_F3, "C", Cmd("MATHDISP", 0, 3), 0, 16));
    ASSERT_NE(v, nullptr);
    Press(v, VK_F2);
    EXPECT_EQ(MathDisp(), 1); // only the first of the two
    // State 1 selects the list built with state TRUE, so the same key now sets 11 where it set 1
    // before.
    Key(v, 30)->SetState(1, FALSE);
    Press(v, VK_F2);
    EXPECT_EQ(MathDisp(), 11);
    Key(v, 30)->SetEnabled(FALSE);
    Press(v, VK_F2);
    EXPECT_EQ(MathDisp(), 2); // the disabled one is passed over
    Press(v, VK_F3);
    EXPECT_EQ(MathDisp(), 2); // option 16: created disabled
}

// Both entries for 'M' must run. The final 6 comes from the second entry, while the swapped
// channel can only come from the first; the 9 under 'N' must not appear.
TEST_F(KeysTest, EveryKeyCommandOfTheKeyRunsInListOrder)
{
    CPMView* v =
        StartWith(KeyPress('M', Cmd("MATHDISP", 0, 5) + Cmd("SWAPCHAN", 0, 0)) +
                  KeyPress('M', Cmd("MATHDISP", 0, 6)) + KeyPress('N', Cmd("MATHDISP", 0, 9)));
    ASSERT_NE(v, nullptr);
    Press(v, 'M');
    EXPECT_EQ(MathDisp(), 6);
    EXPECT_EQ(DM()->GetChannel(3), 1);
}

TEST_F(KeysTest, ArrowKeysMoveTheFocusThroughTabStops)
{
    CPMView* v = StartWith(Control(1, "LABEL", "a", 0) + Control(2, "LABEL", "b", 1) +
                           Control(3, "LABEL", "c", 2));
    ASSERT_NE(v, nullptr);
    // The walk starts at the first stop. Right and Down go forward through 1, 2, 3 and back to 1;
    // Up and Left go backward from there to 3 and 2.
    v->GetDlgItem(1)->SetFocus();
    Press(v, VK_RIGHT);
    EXPECT_EQ(CWnd::GetFocus(), v->GetDlgItem(2));
    Press(v, VK_DOWN);
    EXPECT_EQ(CWnd::GetFocus(), v->GetDlgItem(3));
    Press(v, VK_DOWN);
    EXPECT_EQ(CWnd::GetFocus(), v->GetDlgItem(1)); // wraps
    Press(v, VK_UP);
    EXPECT_EQ(CWnd::GetFocus(), v->GetDlgItem(3));
    Press(v, VK_LEFT);
    EXPECT_EQ(CWnd::GetFocus(), v->GetDlgItem(2));
}

TEST_F(KeysTest, RunHoldKeyTogglesRunThroughTheFrontPanel)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    // Starts from a known value, because the run flag may still hold what an earlier test left: 1
    // goes to 0, then back to 1.
    DM()->SetRun(1);
    Press(v, 'H');
    EXPECT_EQ(DM()->GetRun(), 0);
    Press(v, 'H');
    EXPECT_EQ(DM()->GetRun(), 1);
}

TEST_F(KeysTest, EndKeyHandsOverToTheSystemShellAndQuits)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    // The lambda below captures nothing, so it needs a static to report through. It is cleared
    // next because a repeated run of the test would find the old text.
    static std::wstring started;
    started.clear();
    auto old = CPMView::SetShellStarter(
        [](const wchar_t* p) -> BOOL
        {
            started = p;
            return TRUE;
        });
    // Calls the view directly instead of through Press, which would pump the queue before
    // RunMessageLoop gets to see the quit message.
    v->OnKeyDown(VK_END, 1, 0);
    // Put back before the checks, so a failing one cannot leave the test's starter in place for
    // later tests.
    CPMView::SetShellStarter(old);
    EXPECT_EQ(started, L"explorer.exe");
    // The quit message ends a message loop with code 0.
    EXPECT_EQ(platform::gui::RunMessageLoop(), 0);
}

// ---- the zero key

struct ZeroCase
{
    const char* name;
    // The fields up to units are set before the key press; the three ending in "After" are what
    // the data map must hold once the key has been handled.
    int enabledBefore;
    int detPresent;
    int detType;
    float lmv, lmvbu;
    enumUnitType units;
    int enabledAfter;
    float offsetAfter;
    enumUnitType offsetUnitsAfter;
};

TEST_F(KeysTest, ZeroKeyTable)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    dm->SetRange(0, 2);
    // Gives range 2 a full scale of 0.02, the offset expected when the reading is at plus or minus
    // FLT_MAX.
    dm->SetRangeFullScale(0, 2, 0.02f);
    // Each row gives LMV and LMVBU different values where the choice matters: with 0.25 and 0.75,
    // type 2 must store 0.25 and type 1 must store 0.75. In the dBm row the number 3 is kept as it
    // is and only the unit changes to watts.
    const ZeroCase cases[] = {
        {"zero on: off, even without a detector", 1, 0, 2, 1.0f, 1.0f, UNITS_WATTS, 0, 0.0f,
         UNITS_VOLTS},
        {"no detector: nothing", 0, 0, 2, 1.0f, 1.0f, UNITS_WATTS, 0, 0.5f, UNITS_VOLTS},
        {"type 2 takes LMV", 0, 1, 2, 0.25f, 0.75f, UNITS_WATTS, 1, 0.25f, UNITS_WATTS},
        {"other types take LMVBU", 0, 1, 1, 0.25f, 0.75f, UNITS_JOULES, 1, 0.75f, UNITS_JOULES},
        {"over range takes full scale", 0, 1, 2, FLT_MAX, 0.0f, UNITS_WATTS, 1, 0.02f, UNITS_WATTS},
        {"below -max takes full scale", 0, 1, 1, 0.0f, -FLT_MAX, UNITS_WATTS, 1, 0.02f,
         UNITS_WATTS},
        {"dBm is stored as W", 0, 1, 2, 3.0f, 0.0f, UNITS_DBM, 1, 3.0f, UNITS_WATTS},
    };
    for (const ZeroCase& c : cases)
    {
        dm->LookupAs<int>(0, L"ZEROOFFSETENABLE")->SetValue(c.enabledBefore);
        // An offset of 0.5 volts matches no stored result, so a row that should change nothing
        // shows it by keeping both, while switching zero off must bring the offset to 0.
        dm->LookupAs<float>(0, L"ZEROOFFSET")->SetValue(0.5f);
        dm->SetOffsetUnits(0, UNITS_VOLTS);
        dm->LookupAs<int>(0, L"DETPRESENT")->SetValue(c.detPresent);
        dm->SetDetectorType(0, c.detType);
        dm->LookupAs<float>(0, L"LMV")->SetValue(c.lmv);
        dm->LookupAs<float>(0, L"LMVBU")->SetValue(c.lmvbu);
        dm->SetUnits(0, c.units);
        // Differs from the view's 75, so the check at the end shows that the key sets the priority
        // back even when it changes no offset.
        dm->SetMeasPriority(10);
        Press(v, 'Z');
        EXPECT_EQ(dm->GetZeroOffsetEnable(0), c.enabledAfter) << c.name;
        EXPECT_FLOAT_EQ(dm->GetZeroOffset(0), c.offsetAfter) << c.name;
        EXPECT_EQ(dm->GetOffsetUnits(0), c.offsetUnitsAfter) << c.name;
        EXPECT_EQ(dm->GetMeasPriority(), 75) << c.name; // the shown view's
    }
}

// ---- store reference

TEST_F(KeysTest, StoreReferenceScalesToAPrefix)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    // The code picks the channel: 0x801A stores channel 0 and 0x801B channel 1. Index 5 means no
    // scaling and each step is a factor of 1000, so 0.00042 W becomes 420 at index 3 and 5000000 W
    // becomes 5 at index 7. A dBm value is not scaled, and an over-range reading is stored as 0.
    struct
    {
        unsigned int code;
        int ch;
        float lmv;
        enumUnitType units;
        float value, scaled;
        int prefix;
    } cases[] = {
        {0x801A, 0, 0.00042f, UNITS_WATTS, 0.00042f, 420.0f, 3},
        {0x801B, 1, 5000000.0f, UNITS_WATTS, 5000000.0f, 5.0f, 7},
        {0x801A, 0, -12.5f, UNITS_DBM, -12.5f, -12.5f, 5},
        {0x801A, 0, FLT_MAX, UNITS_WATTS, 0.0f, 0.0f, 5},
        {0x801B, 1, 2e-20f, UNITS_WATTS, 2e-20f, 2e-20f * 1e12f, 1}, // stops at index 1
    };
    for (const auto& c : cases)
    {
        dm->LookupAs<float>(c.ch, L"LMV")->SetValue(c.lmv);
        dm->SetUnits(c.ch, c.units);
        // Unlike the zero key, storing a reference must leave the priority alone, hence a value
        // that differs from the view's 75.
        dm->SetMeasPriority(33);
        Run(v, c.code, 0, 0);
        EXPECT_FLOAT_EQ(dm->GetRefValue(c.ch), c.value);
        // The tolerance is relative, because the scaled values run from about 2e-8 to 420. For the
        // row that expects 0 it is 0 too, so the match must be exact.
        EXPECT_NEAR(dm->GetRefValueScaled(c.ch), c.scaled, std::fabs(c.scaled) * 1e-5f);
        EXPECT_EQ(dm->GetRefUnitPrefixIndex(c.ch), c.prefix);
        EXPECT_EQ(dm->GetRefUnits(c.ch), c.units);
        EXPECT_EQ(dm->GetMeasPriority(), 33);
    }
}

// ---- the codes

TEST_F(KeysTest, ShowEnablesSoftKeysAndShowsOtherChildren)
{
    CPMView* v = StartWith(Control(1, "LABEL", "a") + SoftKey(30, VK_F1, "Go", ""));
    ASSERT_NE(v, nullptr);
    CSoftKey* key = Key(v, 30);
    // For a soft key, showing with 0 does not hide the window: it is disabled, its text is blanked
    // and it drops to the bottom of the stacking order.
    Run(v, 0x8001, 30, 0);
    EXPECT_FALSE(key->IsEnabled());
    EXPECT_EQ(key->GetText(), L" ");
    // GW_CHILD gives the topmost child and GW_HWNDLAST the lowest of its siblings.
    EXPECT_EQ(v->GetWindow(GW_CHILD)->GetWindow(GW_HWNDLAST), key) << "lowered to the bottom";
    Run(v, 0x8001, 30, 1);
    EXPECT_TRUE(key->IsEnabled());
    EXPECT_EQ(key->GetText(), L"Go");
    EXPECT_EQ(v->GetWindow(GW_CHILD), key) << "raised to the top";

    // A child that is not a soft key is really hidden and shown.
    Run(v, 0x8001, 1, 0);
    EXPECT_FALSE(v->GetDlgItem(1)->IsWindowVisible());
    // The message takes the child id and a flag; 5 shows the child, so the flag need not be
    // exactly 1.
    v->SendMessage(WM_PM_SHOW, 1, 5);
    EXPECT_TRUE(v->GetDlgItem(1)->IsWindowVisible());
    // An unknown id is passed over and still counts as handled.
    EXPECT_TRUE(Run(v, 0x8001, 99, 0)); // no such child
}

TEST_F(KeysTest, HighlightAndStateColourTheBackground)
{
    view_factory::OverrideControlMaker(0, m_makers.Original(0)); // the real text control
    CPMView* v = StartWith(Control(1, "LABEL", "a", -1,
                                   "<backcolor>BUFFER</backcolor><hilightc>SECONDARY</hilightc>") +
                           SoftKey(30, VK_F1, "Go", ""));
    ASSERT_NE(v, nullptr);
    // The cast succeeds only because the program's maker was put back above; with the test maker
    // the child would be a TestChild.
    auto* label = dynamic_cast<CClrStatic*>(v->GetDlgItem(1));
    ASSERT_NE(label, nullptr);
    Run(v, 0x8003, 1, 1);
    // The control was given BUFFER and SECONDARY, which are colours 7 and 8 in the list in Doc, so
    // highlighting moves it from 7 to 8 and back.
    EXPECT_EQ(label->GetBkColor(), v->GetColor(8));
    Run(v, 0x8003, 1, 0);
    EXPECT_EQ(label->GetBkColor(), v->GetColor(7));

    CSoftKey* key = Key(v, 30);
    Run(v, 0x8009, 30, 1);
    EXPECT_EQ(key->GetState(), 1);
    // The soft key's own pair is BACKGROUND and HIGHLIGHT, colours 5 and 6. State 1 shows the
    // highlight colour.
    EXPECT_EQ(key->GetBkColor(), v->GetColor(6));
    Run(v, 0x8009, 30, 0);
    EXPECT_EQ(key->GetBkColor(), v->GetColor(5));
    Run(v, 0x8009, 1, 1); // not a soft key: nothing
    EXPECT_EQ(label->GetBkColor(), v->GetColor(7));
}

TEST_F(KeysTest, ViewCodesSwitchViewsAndChannels)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    Run(v, 0x8005, 7, 0);
    platform::gui::PumpMessages();
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 7);
    // The current view is fetched anew for each step, because the previous command has changed it.
    // After 100, 7 and 8, code 0x800D must lead back to 7.
    Run(m_frame->GetCurrentView(), 0x8005, 8, 0);
    Run(m_frame->GetCurrentView(), 0x800D, 0, 0);
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 7);

    DM()->SetHintText(L"Downloading");
    // With parameter 0 this code blanks the hint and returns to the view shown before, which is 8
    // after the step back to 7.
    Run(m_frame->GetCurrentView(), 0x8011, 0, 0);
    EXPECT_EQ(DM()->GetHintText(), L" ");
    EXPECT_EQ(m_frame->GetCurrentView()->GetViewID(), 8);

    // Cleared first, so the 1 found afterwards must come from the channel swap.
    DM()->SetSettingsChanged(0);
    Run(m_frame->GetCurrentView(), 0x8006, 0, 0);
    EXPECT_EQ(DM()->GetChannel(3), 1);
    EXPECT_EQ(DM()->GetSettingsChanged(), 1);
    Run(m_frame->GetCurrentView(), 0x8006, 0, 0);
    EXPECT_EQ(DM()->GetChannel(3), 0);
}

TEST_F(KeysTest, MeasurementCodesChangeTheDataMap)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    Run(v, 0x8014, 0, 4);
    EXPECT_EQ(MathDisp(), 4);

    dm->SetTrigState(0, TRIGGER_STATE_ARMED);
    // The code toggles between armed and triggered; a channel in the third state stays there.
    Run(v, 0x8018, 0, 0);
    EXPECT_EQ(dm->GetTrigState(0), TRIGGER_STATE_TRIGGERED);
    Run(v, 0x8018, 0, 0);
    EXPECT_EQ(dm->GetTrigState(0), TRIGGER_STATE_ARMED);
    dm->SetTrigState(0, TRIGGER_STATE_2);
    Run(v, 0x8018, 0, 0);
    EXPECT_EQ(dm->GetTrigState(0), TRIGGER_STATE_2);

    dm->SetCurrentChannel(1);
    // The target is 0 but the mode of channel 1 changes, so the range code follows the current
    // channel and not its target.
    Run(v, 0x8013, 0, 1);
    EXPECT_EQ(dm->GetRangeMode(1), RANGEMODE_AUTO);
    Run(v, 0x8013, 0, 0);
    EXPECT_EQ(dm->GetRangeMode(1), RANGEMODE_MANUAL);

    // Codes that do nothing as steps, and codes outside the table.
    dm->SetMathDisp(4);
    // Each of these returns TRUE. The parameter of 1 would show up in the math display, set to 4
    // above, if a code were taken for the one that sets it, and the last check would catch an
    // unwanted channel swap.
    for (unsigned int code : {0x8002u, 0x8004u, 0x8008u, 0x800Au, 0x800Cu, 0x800Eu, 0x8010u,
                              0x8015u, 0x8016u, 0x8000u, 0x801Fu, 0u})
        EXPECT_TRUE(Run(v, code, 0, 1));
    EXPECT_EQ(MathDisp(), 4);
    EXPECT_EQ(dm->GetChannel(3), 1);
}

TEST_F(KeysTest, ClearStatsStopsAPartlyFilledStoreElseRestartsIt)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    CDetectorData head{0, 0, FALSE};
    // The data manager is given the address of a local variable, so it must be detached again
    // before the test returns.
    dm->SetDetectorData(0, &head);
    CDataStore* store = dm->GetDataStore(0);
    store->SetContinuous(0);
    store->SetSize(10);
    store->SetRecording(1);
    store->Clear();
    store->AddSample(1.0f);
    store->AddSample(2.0f);
    ASSERT_TRUE(store->IsPartlyFilled());
    // Two of ten samples are in, so the first run stops the store: the samples stay and the
    // capacity shrinks to 2, which makes it full.
    Run(v, 0x8019, 0, 0);
    EXPECT_EQ(store->GetCount(), 2u);
    EXPECT_EQ(store->GetCapacity(), 2u); // stopped: full
    // The store is no longer partly filled, so the same command now empties it, keeps recording on
    // and brings the capacity back to 10.
    Run(v, 0x8019, 0, 0);
    EXPECT_EQ(store->GetCount(), 0u);
    EXPECT_EQ(store->IsRecording(), 1);
    EXPECT_EQ(store->GetCapacity(), 10u);
    // The store belongs to the data manager singleton, so recording is switched off for the tests
    // that follow.
    store->SetRecording(0);
    dm->SetDetectorData(0, nullptr);
}

TEST(KeyCommandTest, StepOutsideTheListThrows)
{
    CKeyCommand list;
    list.AddCommand(0x8014, 3, 4);
    EXPECT_EQ(list.GetCommand(0).param, 4);
    // The list holds one command, so -1 and 1 are the nearest indexes on either side of the valid
    // 0.
    for (int bad : {-1, 1})
    {
        try
        {
            list.GetCommand(bad);
            // Reached only when nothing was thrown, which would otherwise let the test pass
            // without checking anything.
            ADD_FAILURE() << bad;
        }
        catch (const CQuorException& e)
        {
            EXPECT_EQ(
                e.GetErrorMessage(),
                CString::Formatted(
                    L"CKeyCommand::GetCommand(int index) threw index %d parameter out of range:",
                    bad));
        }
    }
}

// A view under a window that records the keys posted to it.
class PostedKeysTest : public KeysTest
{
protected:
    struct Recorder : CWnd
    {
        // Notes the key and then passes the message on, so the window still behaves as a plain
        // CWnd.
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
        {
            if (msg == WM_KEYDOWN) keys.push_back({static_cast<UINT>(w), l});
            return CWnd::WindowProc(msg, w, l);
        }
        std::vector<std::pair<UINT, LPARAM>> keys;
    };
};

TEST_F(PostedKeysTest, ArrowsWhileOnStayInTheViewOtherKeysGoToTheParent)
{
    Recorder parent;
    ASSERT_TRUE(parent.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    CXMLView record(5);
    auto view = std::make_unique<CPMView>();
    ASSERT_TRUE(view->Create(&record, WS_CHILD | WS_VISIBLE, &parent, nullptr));

    view->OnKeyDown(VK_RIGHT, 1, 0);
    // The repeat count travels in the low word and the flags in the high word: 3 and 0x15 arrive
    // as 0x150003.
    view->OnKeyDown('A', 3, 0x15);
    DM()->SetPwrMgmtState(PWR_MGMT_ASLEEP);
    view->OnKeyDown(VK_LEFT, 1, 0); // wakes only, and goes on
    // Keys reach the parent as posted messages, so nothing is recorded until the queue is pumped.
    platform::gui::PumpMessages();
    // Exactly two keys arrive. The right arrow, pressed while the power was on, is missing, and
    // the left arrow is there only because it was the key that woke the instrument.
    ASSERT_EQ(parent.keys.size(), 2u);
    EXPECT_EQ(parent.keys[0].first, static_cast<UINT>('A'));
    EXPECT_EQ(parent.keys[0].second, static_cast<LPARAM>(3 | (0x15 << 16)));
    EXPECT_EQ(parent.keys[1].first, static_cast<UINT>(VK_LEFT));
    EXPECT_EQ(DM()->GetPwrMgmtState(), PWR_MGMT_ON);
    // The child view goes before the parent it was created under, and the pump clears the queue
    // before the fixture counts windows.
    view.reset();
    parent.DestroyWindow();
    platform::gui::PumpMessages();
}

TEST_F(KeysTest, DownloadOneInstallsTheProgramFromTheDrive)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    std::filesystem::create_directories(m_dir / "Hard Disk");
    std::ofstream(m_dir / "Hard Disk" / "ZE6173App.exe", std::ios::binary) << "new program";
    std::ofstream(m_dir / "Hard Disk" / "XMLFile1.xml", std::ios::binary) << "<root/>";
    DM()->SetInstrumentModel(L"QUORVEX 6174-C");
    // The success text could still be there from an earlier run, and the wait below would then end
    // at once.
    DM()->SetHintText(L" ");
    Run(v, 0x8011, 0, 1);
    // The download runs on its own thread; it reports only through the hint line.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Uses the real steady clock, since the program's own clock is simulated here. After 20
    // seconds the loop gives up, and the check below reports the hint it found.
    while (DM()->GetHintText() != L"Install successful. Unplug Flash drive and Reboot" &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(DM()->GetHintText(), L"Install successful. Unplug Flash drive and Reboot");
    // The program path with \Flash resolves under the data root, so this reads the copy in the
    // test's folder, not the source on the drive.
    auto program = platform::fs::ReadFile(L"\\Flash\\ZE6173App.exe");
    // Stops the test when there is no file, because the next line dereferences the optional.
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(*program, "new program");
}
