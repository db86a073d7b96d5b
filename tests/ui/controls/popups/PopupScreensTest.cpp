// The shipped field views: reached from the system setup view, each leading to the others
// and home, every field showing its setting; the pictures go to the build's screens folder.
#include "PopupFixture.h"
#include "support/ShippedFiles.h"
#include "ui/controls/menus/SettingMenuFixture.h"

#include "ui/controls/popups/ChoicePopups.h"
#include "ui/controls/popups/MenuPopups.h"
#include "ui/controls/popups/ValueEditors.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace probe = platform::gui::probe;
using keystest::DM;

namespace
{
// Runs the shipped screens with the program's own control and pop-up makers, drives them by keys
// and reads back the view shown, the field texts and the data map. StartShipped has to succeed
// first: it sets m_frame, which Shown and TextOf use without a check, so the tests assert on its
// result before going on.
class PopupScreensTest : public menutest::SettingMenuTest
{
protected:
    // The base set-up goes first, then channel 0 gets a known state. View 100 becomes the
    // measurement view, which is where the tests expect Esc to land.
    void SetUp() override
    {
        SettingMenuTest::SetUp();
        DM()->SetAnalogChan(2);
        DM()->SetDetectorType(0, 2);
        DM()->SetMode(0, MODE_CW_CONTINUOUS);
        DM()->SetUnits(0, UNITS_WATTS);
        DM()->SetMeasView(100);
    }
    // The data map keeps its values from one test to the next, so detector type and mode are put
    // back here, before the base takes the rest down.
    void TearDown() override
    {
        DM()->SetDetectorType(0, 0);
        DM()->SetMode(0, MODE_NONE);
        SettingMenuTest::TearDown();
    }
    CMainFrame* StartShipped()
    {
        // The originals have to be back in place before Start, because the frame makes its views
        // with whatever makers are registered at that moment.
        for (int type : shelltest::TestMakers::kControlTypes)
            view_factory::OverrideControlMaker(type, m_makers.Original(type));
        for (int type : shelltest::TestMakers::kPopupTypes)
            view_factory::OverridePopupMaker(type, m_makers.OriginalPopup(type));
        m_frame = Start(testsupport::ShippedScreens());
        // View 101 is the setup view from which the first test counts its keys: "3" there leads to
        // 140.
        if (m_frame) m_frame->SwitchView(101);
        platform::gui::PumpMessages();
        return m_frame;
    }
    int Shown() const { return m_frame->GetCurrentView()->GetViewID(); }
    void Picture(const std::string& name)
    {
        // Painting at once brings pending changes, such as a list just opened, into the picture
        // before it is saved.
        platform::gui::PaintNow();
        probe::SavePng(edittest::ScreenPath(name));
    }
    // A missing ID and a control that is no CClrStatic both end in a null cast, so either gives
    // "(none)" and a failed comparison instead of a crash.
    CString TextOf(int id)
    {
        auto* c = dynamic_cast<CClrStatic*>(m_frame->GetCurrentView()->GetDlgItem(id));
        return c ? c->GetText() : CString(L"(none)");
    }
};
} // namespace

// The steps form one walk: the keys of a step are pressed on the view where the step before it
// ended, so their order matters.
TEST_F(PopupScreensTest, FieldViewsAreReachedFromSetupAndLeadOnAndHome)
{
    ASSERT_NE(StartShipped(), nullptr);
    struct Step
    {
        // Keys sends the characters one by one and pumps messages after each, so "42" can pass
        // through a page in between; the view is checked after the last key.
        const char* keys;
        int view;
        // A null name means no picture is taken of that step.
        const char* picture;
    };
    const Step steps[] = {
        {"3", 140, nullptr},
        {"4", 143, nullptr},
        {"1", 150, "fields-store.png"},
        {"1", 151, "fields-scaling.png"},
        {"2", 152, "fields-reference.png"},
        {"3", 153, "fields-trigger.png"},
        {"42", 154, "fields-measure.png"}, // More, then Measure
        {"X", 100, nullptr},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.keys);
        Keys(s.keys);
        // A wrong view ends the test, since the remaining keys would otherwise be pressed on a
        // view they are not meant for.
        ASSERT_EQ(Shown(), s.view);
        if (s.picture) Picture(s.picture);
    }
}

TEST_F(PopupScreensTest, FieldsShowTheirSettings)
{
    // These values differ from the ones put back at the end, so a field that ignores its setting
    // is noticed. "Watts" in the table comes from SetUp, and a hold-off of 2.5 has to read
    // "2.5000", with four decimals.
    DM()->SetStoreContinuous(0, 1);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_RISING);
    DM()->SetTrigStart(0, TRIGGER_START_SOFT_KEY);
    DM()->SetTriggerHoldoff(0, 2.5f);
    DM()->SetMultiplier1(0, 3.0f);
    DM()->SetAttSwitch(0, 0);
    ASSERT_NE(StartShipped(), nullptr);
    struct Shown
    {
        int view;
        int id;
        const wchar_t* text;
    };
    // Fields take IDs from 40 in the order of their rows.
    const Shown shown[] = {
        {150, 40, L"Continuous"}, {151, 40, L"3.0000"}, {151, 41, L"+"},      {153, 40, L"Rising"},
        {153, 41, L"Soft Key"},   {153, 42, L"None"},   {153, 43, L"2.5000"}, {154, 43, L"Watts"},
    };
    for (const Shown& s : shown)
    {
        SCOPED_TRACE(s.id);
        ASSERT_EQ(m_frame->SwitchView(s.view), s.view);
        platform::gui::PumpMessages();
        // A forced refresh makes the fields take up the settings before their texts are read.
        m_frame->GetCurrentView()->Refresh(TRUE);
        EXPECT_EQ(TextOf(s.id), s.text);
    }
    // Later tests share the data map, so the changed settings go back to neutral values.
    DM()->SetStoreContinuous(0, 0);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
    DM()->SetTrigStart(0, TRIGGER_START_NONE);
    DM()->SetTriggerHoldoff(0, 0.0f);
    DM()->SetMultiplier1(0, 1.0f);
}

TEST_F(PopupScreensTest, AChoiceByKeysOnTheTriggerView)
{
    // The start on the falling edge matters: the list opens on it, and one Down from there reaches
    // "Rising".
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
    ASSERT_NE(StartShipped(), nullptr);
    ASSERT_EQ(m_frame->SwitchView(153), 153);
    platform::gui::PumpMessages();
    // The first field has the focus: Enter opens its list, Down and Enter take "Rising".
    Keys("ED");
    Picture("fields-trigger-open.png");
    Keys("E");
    EXPECT_EQ(DM()->GetTriggerEdge(0), TRIGGER_EDGE_RISING);
    m_frame->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(TextOf(40), L"Rising");
    // Down moves to the next field; Esc there goes home.
    Keys("DX");
    // With the list closed, Down moves the focus and Esc leaves the view. With a list open, Down
    // moves within it and Esc closes just the list, which the next test relies on.
    EXPECT_EQ(Shown(), 100);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
}

// Whoever set a value last, a field's list opens on it: Enter on the unmoved list changes
// nothing. Each field is first left with its list moved and Esc, then a host changes the
// setting, then Enter opens and Enter accepts.
TEST_F(PopupScreensTest, ListsOpenOnTheSettingInForce)
{
    // The first digital filter case sends 10000 again. The setting then stays as it was, and a
    // list still standing where Down left it would show up as a changed value.
    DM()->SetDigitalFilter(0, 10000);
    DM()->SetRangeMode(0, RANGEMODE_AUTO);
    ASSERT_NE(StartShipped(), nullptr);
    struct Case
    {
        int view;
        int id;
        const wchar_t* host; // nullptr: the setting is changed in the data map
        // Empty in the rows with a host line. Calling an empty std::function throws, so the loop
        // picks by host which of the two to run.
        std::function<void()> set;
        // Gives the setting as one number. Where a choice sets two values they are combined: rate
        // units 2 with an interval of 5 give 2005, so a change of either one shows. For the offset
        // sign it is 1 for negative and 0 otherwise.
        std::function<int()> get;
    };
    // Returns a function that submits the line as if it had come in on COM1; the loop calls it at
    // once.
    auto host = [](const wchar_t* line) {
        return [line] { CCommandExecutive::GetInstance()->Submit(line, COMM_PORT_COM1); };
    };
    // Several settings appear twice with different values, so a list that opens on a fixed item
    // fails at least one of the two rows. The rows run in order and settings carry over: after
    // "PM:AUTO 0;PM:RANGE 3" auto-ranging stays off for the rows below.
    const Case cases[] = {
        {154, 40, L"PM:MODE 1", {}, [] { return DM()->GetMode(0); }},
        {154, 40, L"PM:MODE 0", {}, [] { return DM()->GetMode(0); }},
        {154, 41, L"PM:AUTO 0", {}, [] { return DM()->GetRangeMode(0); }},
        {154, 41, L"PM:AUTO 1", {}, [] { return DM()->GetRangeMode(0); }},
        // Auto-ranging stays on: the range list has no "Auto" item.
        {154, 42, L"PM:AUTO 1", {}, [] { return DM()->GetRangeMode(0); }},
        {154, 42, L"PM:AUTO 0;PM:RANGE 3", {}, [] { return DM()->GetRange(0); }},
        {154, 43, L"PM:UNITS 0", {}, [] { return DM()->GetUnits(0); }},
        {154, 43, L"PM:UNITS 2", {}, [] { return DM()->GetUnits(0); }},
        // Not a user wavelength: the list has no item of it.
        {154, 44, L"PM:LAMBDA 633", {}, [] { return DM()->GetWL(0); }},
        {154, 45, L"PM:ATT 1", {}, [] { return DM()->GetAttenuator(0); }},
        {154, 45, L"PM:ATT 0", {}, [] { return DM()->GetAttenuator(0); }},
        {154, 46, L"PM:ANALOGFILTER 2", {}, [] { return DM()->GetAnalogFilter(0); }},
        {154, 46, L"PM:ANALOGFILTER 0", {}, [] { return DM()->GetAnalogFilter(0); }},
        {154, 47, L"PM:DIGITALFILTER 10000", {}, [] { return int(DM()->GetDigitalFilter(0)); }},
        {154, 47, L"PM:DIGITALFILTER 100", {}, [] { return int(DM()->GetDigitalFilter(0)); }},
        // No preset holds it: the list starts on "Off", which is no choice.
        {154, 47, L"PM:DIGITALFILTER 25", {}, [] { return int(DM()->GetDigitalFilter(0)); }},
        {150, 40, nullptr, [] { DM()->SetStoreContinuous(0, 1); },
         [] { return DM()->IsStoreContinuous(0); }},
        {150, 40, nullptr, [] { DM()->SetStoreContinuous(0, 0); },
         [] { return DM()->IsStoreContinuous(0); }},
        {150, 43, nullptr, [] { DM()->SetStoreRateUnits(0, 2); },
         [] { return int(DM()->GetStoreRateUnits(0) * 1000 + DM()->GetStoreInterval(0)); }},
        {150, 45, nullptr, [] { DM()->SetStoreTimeUnits(0, 1); },
         [] { return int(DM()->GetStoreTimeUnits(0) * 1000000 + DM()->GetStoreSize(0)); }},
        {151, 41, nullptr, [] { DM()->SetOffset1(0, -2.0f), DM()->SetOffset1Scaled(0, -2.0f); },
         [] { return DM()->GetOffset1Scaled(0) < 0.0f ? 1 : 0; }},
        {151, 43, nullptr, [] { DM()->SetOffset1Prefix(0, 4); },
         [] { return DM()->GetOffset1Prefix(0); }},
        {151, 45, nullptr, [] { DM()->SetDisplayPrecision(0, 5); },
         [] { return DM()->GetDisplayPrecision(0); }},
        {152, 41, nullptr, [] { DM()->SetRefUnitPrefixIndex(0, 3); },
         [] { return DM()->GetRefUnitPrefixIndex(0); }},
        {153, 40, L"PM:TRIG:EDGE 1", {}, [] { return int(DM()->GetTriggerEdge(0)); }},
        {153, 41, L"PM:TRIG:START 2", {}, [] { return int(DM()->GetTrigStart(0)); }},
        {153, 42, L"PM:TRIG:STOP 3", {}, [] { return int(DM()->GetTrigStop(0)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host ? CString(c.host).ToUtf8() : std::to_string(c.id));
        ASSERT_EQ(m_frame->SwitchView(c.view), c.view);
        platform::gui::PumpMessages();
        CWnd* field = m_frame->GetCurrentView()->GetDlgItem(c.id);
        ASSERT_NE(field, nullptr);
        m_frame->GetCurrentView()->Refresh(TRUE);
        field->SetFocus();
        // Enter opens the list, Down moves it off the setting and Esc gives up. This leaves behind
        // the stale position that the next opening must not use.
        Keys("EDX");
        if (c.host)
            host(c.host)();
        else
            c.set();
        // The field has to take up the new setting before its text is kept for the comparison.
        m_frame->GetCurrentView()->Refresh(FALSE);
        // Read after the change, so the comparison below covers just the two Enter keys.
        const int before = c.get();
        const CString shown = TextOf(c.id);
        field->SetFocus();
        // The first Enter opens the list and the second accepts the item it stands on. Had the
        // list opened on another item, that item would now be the setting.
        Keys("EE");
        EXPECT_EQ(c.get(), before);
        m_frame->GetCurrentView()->Refresh(FALSE);
        EXPECT_EQ(TextOf(c.id), shown);
    }
    DM()->SetStoreContinuous(0, 0);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
    DM()->SetTrigStart(0, TRIGGER_START_NONE);
    DM()->SetTrigStop(0, TRIGGER_STOP_NONE);
    DM()->SetAttSwitch(0, 0);
    DM()->SetStoreRateUnits(0, 0);
    DM()->SetStoreTimeUnits(0, 0);
    DM()->SetOffset1(0, 0.0f);
    DM()->SetOffset1Scaled(0, 0.0f);
    DM()->SetOffset1Prefix(0, 5);
    DM()->SetDisplayPrecision(0, 4);
    DM()->SetRefUnitPrefixIndex(0, 5);
}

// The expected order comes from the window positions on the screen, so it checks the tab order of
// the shipped views without repeating it.
TEST_F(PopupScreensTest, ArrowsGoThroughTheFieldsInScreenOrder)
{
    ASSERT_NE(StartShipped(), nullptr);
    // Pairs compare by top first and by left second, so sorting them gives rows from top to bottom
    // and fields from left to right. Fields of one row need the same top for this.
    auto where = [](CWnd* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        return std::make_pair(r.top, r.left);
    };
    for (int view : {150, 151, 152, 153, 154})
    {
        SCOPED_TRACE(view);
        ASSERT_EQ(m_frame->SwitchView(view), view);
        platform::gui::PumpMessages();
        // The fields, top to bottom and left to right on each row.
        std::vector<std::pair<int, int>> fields;
        CPMView* v = m_frame->GetCurrentView();
        for (CWnd* c = v->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowVisible()) fields.push_back(where(c));
        std::sort(fields.begin(), fields.end());
        // With a single field the arrows would have nowhere to go and the loops would prove
        // nothing.
        ASSERT_GE(fields.size(), 2u);
        CWnd* first = CWnd::GetFocus();
        ASSERT_NE(first, nullptr);
        // If the focused window is not among the fields, find returns the end and the index equals
        // the size, which the next check rejects.
        const auto start = std::find(fields.begin(), fields.end(), where(first)) - fields.begin();
        ASSERT_LT(start, static_cast<long>(fields.size()));
        const size_t n = fields.size();
        // As many presses as there are fields go once round, past the last field to the first.
        // With 4 fields and start 2, Down leads to 3, 0, 1 and back to 2, so the Up loop begins at
        // the same start.
        for (size_t k = 1; k <= n; ++k)
        {
            Keys("D");
            ASSERT_NE(CWnd::GetFocus(), nullptr);
            EXPECT_EQ(where(CWnd::GetFocus()), fields[(start + k) % n]) << "Down " << k;
        }
        // Adding n before taking k away keeps the unsigned sum from wrapping below zero: with
        // start 0, n 4 and k 1 the index is 3, the last field.
        for (size_t k = 1; k <= n; ++k)
        {
            Keys("U");
            ASSERT_NE(CWnd::GetFocus(), nullptr);
            EXPECT_EQ(where(CWnd::GetFocus()), fields[(start + n - k) % n]) << "Up " << k;
        }
    }
}
