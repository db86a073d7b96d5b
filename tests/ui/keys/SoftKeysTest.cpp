// Soft keys: creation from the record, states, groups and pages, the keys that follow the
// data map, the edit-focus message, and the keypad lights.
#include "ui/controls/SoftKeys.h"
#include "support/ShippedFiles.h"
#include "ui/controls/ButtonManager.h"
#include "ui/keys/KeysFixture.h"

#include "instrument/I2CInterface.h"
#include <fstream>
#include <sstream>

using namespace keystest;

namespace
{
// Builds four keys on F1 to F4 with consecutive ids. Each one's command carries its own id, so
// MathDisp() after a press tells which key ran: in Page(40, 2, "b"), F2 belongs to key 41,
// labelled b2.
std::string Page(int firstId, int group, const std::string& tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += SoftKey(firstId + i, VK_F1 + i, tag + std::to_string(i + 1),
                     Cmd("MATHDISP", 0, firstId + i), group);
    return s;
}
} // namespace

class SoftKeysTest : public KeysTest
{
protected:
    // Which of the ids are enabled, as a string of 1s and 0s.
    static std::string Enabled(CPMView* v, std::initializer_list<int> ids)
    {
        // The keys are not checked for null, so each id must belong to a soft key in the view.
        std::string s;
        for (int id : ids)
            s += Key(v, id)->IsEnabled() ? '1' : '0';
        return s;
    }
};

TEST_F(SoftKeysTest, RecordGivesKeyCodeGroupOptionsAndColours)
{
    // The argument after the group holds the option bits checked below: 8 starts the key in state
    // 1, 16 starts it disabled and 32 makes it an edit key.
    CPMView* v =
        StartWith(SoftKey(30, VK_F5, "Plain", "", 3) + SoftKey(31, VK_F6, "Lit", "", 0, 8) +
                  SoftKey(32, VK_F7, "Off", "", 0, 16) + SoftKey(33, VK_F8, "Edit", "", 0, 32));
    ASSERT_NE(v, nullptr);
    CSoftKey* plain = Key(v, 30);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetKeyCode(), static_cast<int>(VK_F5));
    // The key code is held by the key and by its command list, and the two must agree.
    EXPECT_EQ(plain->GetCommands()->GetKeyCode(), static_cast<int>(VK_F5));
    EXPECT_EQ(plain->GetGroup(), 3);
    EXPECT_EQ(plain->GetText(), L"Plain");
    // Colour 5 is the background in state 0, and colour 6 the one in state 1.
    EXPECT_EQ(plain->GetBkColor(), v->GetColor(5));
    EXPECT_EQ(plain->GetState(), 0);
    EXPECT_FALSE(plain->IsEditKey());

    EXPECT_EQ(Key(v, 31)->GetState(), 1);
    EXPECT_EQ(Key(v, 31)->GetBkColor(), v->GetColor(6));
    EXPECT_FALSE(Key(v, 32)->IsEnabled());
    // A disabled key shows a single space but keeps its label, which is what lets it come back
    // with the right text.
    EXPECT_EQ(Key(v, 32)->GetText(), L" ");
    EXPECT_EQ(Key(v, 32)->GetLabel(), L"Off");
    EXPECT_TRUE(Key(v, 33)->IsEditKey());
}

TEST_F(SoftKeysTest, EnableShowsTheLabelAndStateRepaintsOnlyOnChangeOrForce)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "Go", Cmd("MATHDISP", 0, 5)));
    ASSERT_NE(v, nullptr);
    CSoftKey* key = Key(v, 30);
    key->SetEnabled(FALSE);
    EXPECT_EQ(key->GetText(), L" ");
    // Changes the label while the key is disabled; the new text comes to light when the key is
    // enabled again.
    key->SetText(L"Went");
    EXPECT_EQ(key->GetText(), L" "); // still disabled
    // The key's command would set the value to 5, so 0 shows that a disabled key ignores its key
    // code.
    Press(v, VK_F1);
    EXPECT_EQ(MathDisp(), 0);
    key->SetEnabled(TRUE);
    EXPECT_EQ(key->GetText(), L"Went");

    key->SetState(1, FALSE);
    EXPECT_EQ(key->GetBkColor(), v->GetColor(6));
    // A marker colour that is in neither state's scheme entry: it survives until something
    // repaints the key, which makes a repaint visible.
    key->SetBkColor(RGB(1, 2, 3));
    key->SetState(1, FALSE);
    EXPECT_EQ(key->GetBkColor(), RGB(1, 2, 3)) << "unchanged state: no repaint";
    key->SetState(1, TRUE);
    EXPECT_EQ(key->GetBkColor(), v->GetColor(6));
    key->SetState(0, FALSE);
    EXPECT_EQ(key->GetBkColor(), v->GetColor(5));
}

TEST_F(SoftKeysTest, EditFocusMessageSwitchesOnlyEditKeys)
{
    // Key 30 carries both option bits, 32 and 16, so it begins as a disabled edit key and the
    // first message has something to change.
    CPMView* v =
        StartWith(SoftKey(30, VK_F1, "Edit", "", 0, 32 | 16) + SoftKey(31, VK_F2, "Other", ""));
    ASSERT_NE(v, nullptr);
    v->SendMessage(WM_PM_EDITFOCUS, 99, 1);
    EXPECT_EQ(Enabled(v, {30, 31}), "11");
    EXPECT_EQ(Key(v, 30)->GetText(), L"Edit");
    // A last argument of 0 disables the edit key again, as 1 enabled it. Key 31 is no edit key and
    // stays enabled throughout.
    v->SendMessage(WM_PM_EDITFOCUS, 99, 0);
    EXPECT_EQ(Enabled(v, {30, 31}), "01");
}

TEST_F(SoftKeysTest, GroupShowsItsFirstFourKeysAndPagesTurnRound)
{
    // Group 2 has eight keys, two pages that share F1 to F4. The G key asks for group 2 by number,
    // while P passes 0, which turns the page of the group being shown.
    CPMView* v = StartWith(Page(30, 1, "a") + Page(40, 2, "b") + Page(44, 2, "c") +
                           KeyPress('G', Cmd("GROUP", 40, 2)) + KeyPress('P', Cmd("GROUP", 40, 0)));
    ASSERT_NE(v, nullptr);
    // In the strings below, the first four places are group 1, the next four the first page of
    // group 2 and the last four its second page.
    const auto all = {30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47};
    EXPECT_EQ(Enabled(v, all), "111111111111");

    Press(v, 'G');
    EXPECT_EQ(Enabled(v, all), "000011110000");
    // GW_HWNDLAST gives the sibling at the bottom of the window order. Key 47 is the last of the
    // keys just disabled.
    EXPECT_EQ(v->GetWindow(GW_CHILD)->GetWindow(GW_HWNDLAST), Key(v, 47)) << "lowered";
    // Keys 31, 41 and 45 all have the F2 code; being enabled is what decides that 41 answers.
    Press(v, VK_F2);
    EXPECT_EQ(MathDisp(), 41);

    // Group 2 again: nothing, not even a key disabled by hand comes back.
    Key(v, 40)->SetEnabled(FALSE);
    // Selecting the group already shown changes nothing, so key 40 has to be enabled by hand
    // afterwards for the page checks to hold.
    v->SelectSoftKeyGroup(2);
    EXPECT_FALSE(Key(v, 40)->IsEnabled());
    Key(v, 40)->SetEnabled(TRUE);

    Press(v, 'P');
    EXPECT_EQ(Enabled(v, all), "000000001111");
    Press(v, VK_F2);
    EXPECT_EQ(MathDisp(), 45);
    // Turning on from the last page leads back to the first.
    Press(v, 'P');
    EXPECT_EQ(Enabled(v, all), "000011110000");
    // Leaves the second page showing, so that the check after the return to group 2 can tell a
    // remembered page from a fresh start at the first.
    Press(v, 'P');

    // Another group and back: the page that was shown comes back.
    v->SelectSoftKeyGroup(1);
    EXPECT_EQ(Enabled(v, all), "111100000000");
    v->SelectSoftKeyGroup(2);
    EXPECT_EQ(Enabled(v, all), "000000001111");
}

TEST_F(SoftKeysTest, NextPageBeforeAnyGroupTakesTheFirstEnabledKeysGroup)
{
    // Group 1 has five keys here, but option 16 disables key 50 from the start.
    CPMView* v =
        StartWith(Page(30, 1, "a") + SoftKey(50, VK_F1, "x", "", 1, 16) + Page(40, 2, "b"));
    ASSERT_NE(v, nullptr);
    // No group has been chosen yet, so the first enabled key, 30, decides for group 1. Its four
    // listed keys fill one page, and they are still the ones showing after the turn.
    v->SelectSoftKeyGroup(0);
    // Group 1 is kept and group 2 disabled; the disabled key 50 was never listed.
    EXPECT_EQ(Enabled(v, {30, 31, 32, 33, 50, 40, 41, 42, 43}), "111100000");
    EXPECT_TRUE(Key(v, 30)->IsShownInGroup());
}

TEST_F(SoftKeysTest, GroupStepNeedsASoftKeyTarget)
{
    CPMView* v = StartWith(Control(1, "LABEL", "a") + Page(30, 1, "a") + Page(40, 2, "b"));
    ASSERT_NE(v, nullptr);
    Run(v, 0x801E, 1, 2);  // a label
    Run(v, 0x801E, 77, 2); // nothing
    EXPECT_EQ(Enabled(v, {30, 40}), "11");
    // The target just has to be a soft key; the group comes from the last argument. Key 30 belongs
    // to group 1, yet group 2 is what gets selected.
    Run(v, 0x801E, 30, 2);
    EXPECT_EQ(Enabled(v, {30, 40}), "01");
}

// ---- keys that follow the data map

TEST_F(SoftKeysTest, FilterKeysHighlightTheirFilterState)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "D", "", 0, 0, "DIGFILTKEY") +
                           SoftKey(31, VK_F2, "A", "", 0, 0, "ANALFILTKEY") +
                           SoftKey(32, VK_F3, "AD", "", 0, 0, "ANPLUSDIGKEY"));
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    const struct
    {
        unsigned digital;
        int analog;
        // One digit for each of keys 30, 31 and 32. With both filters on, the combined key lights
        // alone: 8 and 1 give 001, not 111.
        const char* states;
    } cases[] = {{0, 0, "000"}, {8, 0, "100"}, {0, 1, "010"}, {8, 1, "001"}};
    for (const auto& c : cases)
    {
        dm->SetDigitalFilter(0, c.digital);
        dm->SetAnalogFilter(0, static_cast<T_I2C_ANALOG_FILTER>(c.analog));
        // An unforced refresh is enough, as the filter settings differ from row to row.
        v->Refresh(FALSE);
        std::string s;
        for (int id : {30, 31, 32})
            s += Key(v, id)->GetState() ? '1' : '0';
        EXPECT_EQ(s, c.states) << c.digital << " " << c.analog;
    }
}

TEST_F(SoftKeysTest, RangeModeKeyFollowsChangesOrForce)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "R", "", 0, 0, "RANGEMODEKEY"));
    ASSERT_NE(v, nullptr);
    CSoftKey* key = Key(v, 30);
    // The key names the mode a press would lead to, not the current one: manual mode shows Auto
    // and lights the key, automatic mode shows Manual and does not.
    DM()->SetRangeMode(0, RANGEMODE_MANUAL);
    v->Refresh(TRUE);
    EXPECT_EQ(key->GetText(), L"Auto");
    EXPECT_EQ(key->GetState(), 1);
    // A marker text: if the next refresh wrote the label again, R would be gone.
    key->SetText(L"R");
    v->Refresh(FALSE);
    EXPECT_EQ(key->GetText(), L"R") << "unchanged and not forced: nothing";
    DM()->SetRangeMode(0, RANGEMODE_AUTO);
    v->Refresh(FALSE);
    EXPECT_EQ(key->GetText(), L"Manual");
    EXPECT_EQ(key->GetState(), 0);
}

TEST_F(SoftKeysTest, StoreKeysFollowTheDataStore)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "S", "", 0, 0, "SAVEBUFFERKEY") +
                           SoftKey(31, VK_F2, "E", "", 0, 0, "DSENSTATEKEY") +
                           SoftKey(32, VK_F3, "T", "", 0, 0, "STATSKEY"));
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    CDetectorData head{0, 0, FALSE};
    // head is a local variable, so the data map is given a null pointer at the end of the test,
    // before head goes out of scope.
    dm->SetDetectorData(0, &head);
    CDataStore* store = dm->GetDataStore(0);
    // Two samples fill a store of size 2. Later the size is 10 with one sample, which leaves it
    // partly filled.
    store->SetSize(2);
    store->SetContinuous(1);
    store->SetRecording(1);
    store->Clear();
    store->AddSample(1.0f);
    store->AddSample(2.0f);
    v->Refresh(FALSE);
    EXPECT_FALSE(Key(v, 30)->IsEnabled()) << "continuous and full: not savable";
    EXPECT_TRUE(Key(v, 31)->IsEnabled());
    EXPECT_EQ(Key(v, 31)->GetText(), L"Hold");
    Key(v, 31)->SetText(L"E");
    v->Refresh(FALSE);
    EXPECT_EQ(Key(v, 31)->GetText(), L"E") << "recording unchanged: label kept";

    // Full and no longer continuous, the store can be saved, so key 30 comes on. Key 31 goes off,
    // and its Run is read through GetLabel because the text of a disabled key is blank.
    store->SetRecording(0);
    store->SetContinuous(0);
    v->Refresh(FALSE);
    EXPECT_TRUE(Key(v, 30)->IsEnabled());
    EXPECT_FALSE(Key(v, 31)->IsEnabled());
    EXPECT_EQ(Key(v, 31)->GetLabel(), L"Run");

    store->SetSize(10);
    store->SetRecording(1);
    store->Clear();
    store->AddSample(1.0f);
    v->Refresh(FALSE);
    // One sample of ten: the store is not full, so there is nothing to save yet.
    EXPECT_FALSE(Key(v, 30)->IsEnabled());
    EXPECT_EQ(Key(v, 32)->GetText(), L"Stop Stats");
    EXPECT_EQ(Key(v, 31)->GetLabel(), L"Hold");
    store->Stop();
    v->Refresh(FALSE);
    EXPECT_EQ(Key(v, 32)->GetText(), L"Start Stats");
    // The store belongs to the data manager, which outlives this test, so recording is switched
    // off before leaving.
    store->SetRecording(0);
    dm->SetDetectorData(0, nullptr);
}

TEST_F(SoftKeysTest, TriggerKeyShowsStartOrStop)
{
    CPMView* v = StartWith(SoftKey(30, VK_F1, "T", "", 0, 0, "SOFTTRIGGERKEY") +
                           SoftKey(31, VK_F2, "N", "", 0, 0, "DONOTHINGKEY"));
    ASSERT_NE(v, nullptr);
    CDataManager* dm = DM();
    CSoftKey* key = Key(v, 30);
    const struct
    {
        // State 0 looks at the start setting and state 1 at the stop setting; a 2 there gives the
        // key its text and highlight. So {2, 2, 1} shows Trig-Stop, while {2, 0, 1} stays blank
        // although start is 2.
        int start, stop, state;
        const wchar_t* text;
        int hi;
    } cases[] = {
        {2, 0, 0, L"Trig-Start", 1}, {2, 2, 1, L"Trig-Stop", 1}, {0, 2, 1, L"Trig-Stop", 1},
        {0, 2, 0, L" ", 0},          {2, 0, 1, L" ", 0},
    };
    for (const auto& c : cases)
    {
        dm->SetTrigStart(0, static_cast<enumTriggerStart>(c.start));
        dm->SetTrigStop(0, static_cast<enumTriggerStop>(c.stop));
        dm->SetTrigState(0, static_cast<enumTriggerState>(c.state));
        v->Refresh(FALSE);
        EXPECT_EQ(key->GetText(), c.text) << c.start << c.stop << c.state;
        EXPECT_EQ(key->GetState(), c.hi);
    }
    key->SetEnabled(FALSE);
    dm->SetTrigStart(0, static_cast<enumTriggerStart>(2));
    dm->SetTrigState(0, TRIGGER_STATE_ARMED);
    // This is the first forced refresh in the test, and the do-nothing key checked below needs it,
    // while the disabled key is passed over. Its label is read because its text would be blank in
    // any case.
    v->Refresh(TRUE);
    EXPECT_EQ(key->GetLabel(), L" ") << "a disabled key is not refreshed";

    EXPECT_EQ(Key(v, 31)->GetText(), L" ") << "the do-nothing key blanks when forced";
}

// ---- keypad lights

TEST_F(SoftKeysTest, KeypadLightDutyFollowsTheLevel)
{
    CI2CInterface::GetInstance()->ResetExpanders(0); // the bus set up, as start-up does
    CButtonManager* bm = CButtonManager::GetInstance();
    const struct
    {
        // Up to level 7 the duty is (level + 1) * 32 - 1, so level 3 gives 127. Level 8 gives duty
        // 0, and higher levels are held at 8.
        int level, kept, duty;
    } cases[] = {{0, 0, 31}, {3, 3, 127}, {7, 7, 255}, {8, 8, 0}, {9, 8, 0}, {200, 8, 0}};
    for (const auto& c : cases)
    {
        bm->SetLevel(static_cast<BYTE>(c.level));
        EXPECT_EQ(bm->GetLevel(), c.kept) << c.level;
        EXPECT_EQ(TheBoard().KeypadLights().Duty(0), c.duty) << c.level;
        EXPECT_EQ(TheBoard().KeypadLights().Duty(1), c.duty) << c.level;
        // The selectors stay the same at each level, duty 0 included; the level shows in the duty
        // alone.
        EXPECT_EQ(TheBoard().KeypadLights().Selectors(), 0xAAAAAAAAu);
    }
}

TEST_F(SoftKeysTest, KeypadLightFollowsTheCurrentBrightness)
{
    CI2CInterface::GetInstance()->ResetExpanders(0);
    // Nothing here calls the button manager: setting the brightness in the data map has to reach
    // the lights by itself. Level 2 gives 3 * 32 - 1 = 95.
    DM()->SetCurrBrightness(2);
    EXPECT_EQ(TheBoard().KeypadLights().Duty(0), 95);
    DM()->SetCurrBrightness(5);
    EXPECT_EQ(TheBoard().KeypadLights().Duty(0), 191);
}

// ---- the shipped screens

TEST_F(SoftKeysTest, ShippedRangeModeKeyTogglesAutoRange)
{
    // Kept in m_frame by hand, since this test starts on the shipped description and does not go
    // through StartWith.
    m_frame = Start(testsupport::ShippedScreens());
    ASSERT_NE(m_frame, nullptr);
    ASSERT_EQ(m_frame->SwitchView(100), 100);
    CPMView* v = m_frame->GetCurrentView();
    CSoftKey* key = Key(v, 20);
    ASSERT_NE(key, nullptr);
    DM()->SetRangeMode(0, RANGEMODE_MANUAL);
    // Forced, because the mode may already have been manual and an unchanged mode would leave the
    // label alone.
    v->Refresh(TRUE);
    EXPECT_EQ(key->GetText(), L"Auto");
    // The press runs the command from the shipped description; the label follows at the next
    // refresh.
    Press(v, VK_F1);
    EXPECT_EQ(DM()->GetRangeMode(0), RANGEMODE_AUTO);
    v->Refresh(FALSE);
    EXPECT_EQ(key->GetText(), L"Manual");
    Press(v, VK_F1);
    EXPECT_EQ(DM()->GetRangeMode(0), RANGEMODE_MANUAL);
}
