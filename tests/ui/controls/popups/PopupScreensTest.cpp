// The shipped field views: reached from the system setup view, each leading to the others
// and home, every field showing its setting; the pictures go to the build's screens folder.
#include "PopupFixture.h"
#include "ui/controls/menus/SettingMenuFixture.h"

#include "ui/controls/popups/ChoicePopups.h"
#include "ui/controls/popups/MenuPopups.h"
#include "ui/controls/popups/ValueEditors.h"

#include <fstream>
#include <sstream>

namespace probe = platform::gui::probe;
using keystest::DM;

namespace
{
// Runs the shipped views from their XML file with the program's own control and pop-up makers. The
// set-up gives channel 0 a detector type, mode and unit; StartShipped then swaps the makers,
// starts the frame and goes to the setup view. After that the tests send keys or switch views and
// read a field's text by its ID in the current view. The helpers use the frame directly, so
// StartShipped has to succeed first.
class PopupScreensTest : public menutest::SettingMenuTest
{
protected:
    void SetUp() override
    {
        SettingMenuTest::SetUp();
        DM()->SetAnalogChan(2);
        DM()->SetDetectorType(0, 2);
        DM()->SetMode(0, MODE_CW_CONTINUOUS);
        DM()->SetUnits(0, UNITS_WATTS);
        // View 100 is where the tests expect Esc to end.
        DM()->SetMeasView(100);
    }
    void TearDown() override
    {
        // The data map outlives the frame, so type and mode are put back for the tests that
        // follow.
        DM()->SetDetectorType(0, 0);
        DM()->SetMode(0, MODE_NONE);
        SettingMenuTest::TearDown();
    }
    CMainFrame* StartShipped()
    {
        // Both loops must run before Start, or the views would be built with the test makers'
        // controls.
        for (int type : shelltest::TestMakers::kControlTypes)
            view_factory::OverrideControlMaker(type, m_makers.Original(type));
        for (int type : shelltest::TestMakers::kPopupTypes)
            view_factory::OverridePopupMaker(type, m_makers.OriginalPopup(type));
        // Binary mode passes the bytes on without any change to line ends.
        std::ifstream in(std::string(ZE_SOURCE_DIR) + "/data/Flash/XMLFile1.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        m_frame = Start(text.str());
        // The key steps of the tests begin at view 101. A null frame is returned as it is, for the
        // caller's ASSERT_NE to report.
        if (m_frame) m_frame->SwitchView(101);
        platform::gui::PumpMessages();
        return m_frame;
    }
    int Shown() const { return m_frame->GetCurrentView()->GetViewID(); }
    void Picture(const std::string& name)
    {
        // Painting is forced first so that the picture holds the latest state.
        platform::gui::PaintNow();
        probe::SavePng(edittest::ScreenPath(name));
    }
    CString TextOf(int id)
    {
        // A missing ID and a control of another class both give "(none)", so the comparison fails
        // with a readable text instead of a crash.
        auto* c = dynamic_cast<CClrStatic*>(m_frame->GetCurrentView()->GetDlgItem(id));
        return c ? c->GetText() : CString(L"(none)");
    }
};
} // namespace

TEST_F(PopupScreensTest, FieldViewsAreReachedFromSetupAndLeadOnAndHome)
{
    ASSERT_NE(StartShipped(), nullptr);
    struct Step
    {
        const char* keys;
        int view;
        const char* picture;
    };
    // Each row starts in the view the row before it reached, so the order matters: from 101, "3"
    // leads to 140, "4" to 143 and "1" to 150.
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
        // Stops at the first wrong view, as the remaining keys would mean something else there.
        ASSERT_EQ(Shown(), s.view);
        if (s.picture) Picture(s.picture);
    }
}

TEST_F(PopupScreensTest, FieldsShowTheirSettings)
{
    // The settings are in place before the frame starts, and none of them is a value the end of
    // this test puts back.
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
        // The text is read after a refresh, which brings the settings into the fields.
        m_frame->GetCurrentView()->Refresh(TRUE);
        EXPECT_EQ(TextOf(s.id), s.text);
    }
    DM()->SetStoreContinuous(0, 0);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
    DM()->SetTrigStart(0, TRIGGER_START_NONE);
    DM()->SetTriggerHoldoff(0, 0.0f);
    DM()->SetMultiplier1(0, 1.0f);
}

TEST_F(PopupScreensTest, AChoiceByKeysOnTheTriggerView)
{
    // "Falling" is the first row, so a single Down reaches "Rising".
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
    ASSERT_NE(StartShipped(), nullptr);
    ASSERT_EQ(m_frame->SwitchView(153), 153);
    platform::gui::PumpMessages();
    // The first field has the focus: Enter opens its list, Down and Enter take "Rising".
    Keys("ED");
    // Taken while the list is open, before the second Enter applies the row.
    Picture("fields-trigger-open.png");
    Keys("E");
    EXPECT_EQ(DM()->GetTriggerEdge(0), TRIGGER_EDGE_RISING);
    m_frame->GetCurrentView()->Refresh(FALSE);
    EXPECT_EQ(TextOf(40), L"Rising");
    // Down moves to the next field; Esc there goes home.
    Keys("DX");
    EXPECT_EQ(Shown(), 100);
    DM()->SetTriggerEdge(0, TRIGGER_EDGE_FALLING);
}
