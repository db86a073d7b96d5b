// The shipped screen description's setup views: reached from the home view's Setup key,
// each with its menus, a way back on Esc, and a setting changed by keys alone. The
// pictures go to the build's screens folder.
#include "SettingMenuFixture.h"
#include "support/ShippedFiles.h"

#include "ui/controls/edit/EditFixture.h"
#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/controls/menus/DisplayMenus.h"
#include "ui/controls/menus/MeasurementMenus.h"
#include "ui/controls/menus/SystemSetupMenu.h"

using namespace menutest;
namespace probe = platform::gui::probe;

namespace
{
class SetupScreensTest : public SettingMenuTest
{
protected:
    CMainFrame* StartShipped()
    {
        for (int type : TestMakers::kControlTypes) // the program's own labels and readings
            view_factory::OverrideControlMaker(type, m_makers.Original(type));
        m_frame = Start(testsupport::ShippedScreens());
        if (m_frame) m_frame->SwitchView(101);
        platform::gui::PumpMessages();
        TakeLines();
        return m_frame;
    }
    int Shown() const { return m_frame->GetCurrentView()->GetViewID(); }
    void Picture(const std::string& name)
    {
        platform::gui::PaintNow();
        probe::SavePng(edittest::ScreenPath(name));
    }
};
} // namespace

TEST_F(SetupScreensTest, EverySetupViewIsReachedFromHomeAndLeadsBack)
{
    DM()->SetDetectorType(0, 1);
    DM()->SetMode(0, MODE_CW_CONTINUOUS);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetMeasView(100);
    ASSERT_NE(StartShipped(), nullptr);
    ASSERT_EQ(Shown(), 100);

    // Key on the home view, then the view it leads to, and the view Esc returns to.
    struct Step
    {
        const char* keys;
        int view;
        const char* picture;
    };
    const Step steps[] = {
        {"3", 140, "setup.png"}, {"1", 144, "setup-units.png"},
        {"X", 140, nullptr},     {"2", 141, "setup-display.png"},
        {"X", 140, nullptr},     {"3", 142, "setup-math.png"},
        {"4", 140, nullptr},     {"4", 143, "setup-system.png"},
        {"X", 140, nullptr},     {"X", 100, nullptr},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.keys);
        Keys(s.keys);
        ASSERT_EQ(Shown(), s.view);
        if (s.picture) Picture(s.picture);
    }
    EXPECT_TRUE(TakeLines().empty());
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
}

TEST_F(SetupScreensTest, SettingsChangeByKeysOnTheShippedViews)
{
    DM()->SetDetectorType(0, 1);
    DM()->SetMode(0, MODE_CW_CONTINUOUS);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetRangeMode(0, RANGEMODE_MANUAL);
    DM()->SetRange(0, 0);
    DM()->SetAddress(1);
    DM()->SetMeasView(100);
    ASSERT_NE(StartShipped(), nullptr);

    // Mode: CW Single. Range: the second, from the range menu to the right.
    Keys("3DE");
    EXPECT_EQ(DM()->GetMode(0), MODE_CW_SINGLE);
    Keys("RDE");
    EXPECT_EQ(DM()->GetRange(0), 1);
    // Units: Watts/cm².
    Keys("1DE");
    EXPECT_EQ(DM()->GetUnits(0), UNITS_WATTS_CM2);
    Picture("setup-units-set.png");
    // The address from the system view.
    Keys("X4RUUE");
    EXPECT_EQ(DM()->GetAddress(), 3);
    Picture("setup-system-address.png");
    // The display mode: the needle, and home is now that view.
    Keys("X2DDE");
    EXPECT_EQ(DM()->GetMeasView(), 103);
    EXPECT_EQ(Shown(), 103);
    const std::vector<std::string> lines = TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PM:MODE 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PM:RANGE 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PM:UNITS 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ADDRESS 3"), lines.end());
    DM()->SetMeasView(100);
    DM()->SetAddress(1);
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
}

TEST_F(SetupScreensTest, RangeMenuShowsTheFullScalesInUseWhenTheSetupViewOpens)
{
    DM()->SetDetectorType(0, 1);
    DM()->SetMode(0, MODE_CW_CONTINUOUS);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetRangeMode(0, RANGEMODE_MANUAL);
    DM()->SetRange(0, 2);
    DM()->SetMeasView(100);
    ASSERT_NE(StartShipped(), nullptr);

    // The head is found after the views were built: its full scales replace the map's.
    const int ranges = CRangeMenu::RangeCount(0);
    std::vector<float> saved;
    float scale = 2e-9f;
    for (int r = 0; r < ranges; ++r, scale *= 10.0f)
    {
        saved.push_back(DM()->GetRangeFullScale(0, r));
        DM()->SetRangeFullScale(0, r, scale);
    }
    Keys("3");
    ASSERT_EQ(Shown(), 140);
    CRangeMenu* range = nullptr;
    for (PMControl* m : m_frame->GetCurrentView()->Menus())
        if (!range) range = dynamic_cast<CRangeMenu*>(m);
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->GetCount(), ranges + 1);
    for (int r = 0; r < ranges; ++r)
    {
        CString expected;
        DM()->FormatRangeFullScale(expected, 0, r);
        EXPECT_EQ(range->GetItemText(r).str(), expected.str()) << r;
    }
    EXPECT_EQ(range->GetItemText(0).str(), L"2.000 nW");
    EXPECT_EQ(range->GetItemText(ranges).str(), L"Auto");
    EXPECT_EQ(range->GetCurSel(), 2);
    Picture("setup-ranges.png");

    for (int r = 0; r < ranges; ++r)
        DM()->SetRangeFullScale(0, r, saved[static_cast<size_t>(r)]);
    DM()->SetMeasView(100);
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
}

// The digital filter's windows stand clear of the column's frame, whichever digits they
// have, as listed, selected and while edited.
TEST_F(SetupScreensTest, DigitalFilterValuesStandClearOfTheColumnFrame)
{
    const unsigned int* presets = nullptr;
    const int count = DM()->GetDigitalFilterPresets(0, &presets);
    const std::vector<unsigned int> saved(presets, presets + count);
    const unsigned int savedWindow = DM()->GetDigitalFilter(0);
    DM()->SetDetectorType(0, 1);
    DM()->SetMode(0, MODE_CW_CONTINUOUS);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetDigitalFilter(0, 0);
    DM()->SetMeasView(100);
    ASSERT_NE(StartShipped(), nullptr);
    Keys("31");
    ASSERT_EQ(Shown(), 144);
    auto* menu = dynamic_cast<CDigitalFilterMenu*>(m_frame->GetCurrentView()->GetDlgItem(32));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetCount(), count + 1);
    CRect frame;
    menu->GetWindowRect(&frame);
    const int frameX = frame.right - 1;
    // The background pixels between an item's rightmost text pixel and the frame, or the
    // item's border when it has one.
    auto gap = [&](int i) {
        auto* item = dynamic_cast<CClrStatic*>(menu->GetItem(i));
        CRect r;
        item->GetWindowRect(&r);
        int limit = frameX;
        if (item->GetBorder())
        {
            r.DeflateRect(item->GetPenWidth(), item->GetPenWidth());
            limit = r.right;
        }
        const CRect ink = probe::InkBox(r, item->GetBkColor());
        EXPECT_FALSE(ink.IsRectEmpty()) << i;
        return limit - ink.right;
    };
    constexpr int kClear = 2;
    for (unsigned int d = 1; d <= 9; ++d)
    {
        SCOPED_TRACE(d);
        for (int i = 0; i < count; ++i)
            DM()->SetDigitalFilterPreset(0, i, d * 11111u);
        menu->SetValue(FALSE);
        platform::gui::PaintNow();
        ASSERT_EQ(menu->GetItemText(count), CString::Formatted(L"%u", d * 11111u));
        for (int i = 0; i <= count; ++i)
            EXPECT_GE(gap(i), kClear) << i;
    }
    Picture("setup-units-filter-widest.png");
    // Selected in the focused column, then edited.
    Keys("RRU");
    ASSERT_EQ(CWnd::GetFocus(), menu);
    ASSERT_EQ(menu->GetCurSel(), count);
    platform::gui::PaintNow();
    EXPECT_GE(gap(count), kClear);
    Keys("1");
    platform::gui::PaintNow();
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(menu->GetEditItem(count)));
    EXPECT_GE(gap(count), kClear);
    Picture("setup-units-filter-edit.png");
    Keys("X");
    for (int i = 0; i < count; ++i)
        DM()->SetDigitalFilterPreset(0, i, saved[static_cast<size_t>(i)]);
    DM()->SetDigitalFilter(0, savedWindow);
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
}
