// The measurement menus over a loaded view: what each lists for the channel's state, and
// the lines a key sequence sends on the front panel's source, with their effect.
#include "SettingMenuFixture.h"

#include "datamap/ModeUnitTables.h"
#include "instrument/DetectorData.h"
#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/controls/menus/MeasurementMenus.h"

#include <array>

using namespace menutest;

namespace
{
// Runs during static initialisation, because googletest wants its environments registered before
// RUN_ALL_TESTS. The framework owns the object; the pointer exists only so that the call can stand
// at namespace scope, and must not be deleted.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new NotingExecutiveEnvironment);

using Lines = std::vector<std::string>;
using Texts = std::vector<std::string>;

// One row of the mode menu test. Channel counts from 0 while the PM:CHAN line counts from 1, so
// channel 1 is expected as "PM:CHAN 2".
struct ModeCase
{
    const char* name;
    int channel;
    // Decides the list: 1 offers six modes, 2 the three CW modes, 3 the two pulse modes, and 0
    // leaves only "Invalid".
    int detectorType;
    enumModes mode;
    const char* keys;
    Texts items;
    Lines lines;
    // The stored enum value, which is one above the number in the PM:MODE line: "PM:MODE 1" leaves
    // 2 here.
    int modeAfter;
};
// Must stay above kModeCases, whose rows copy it during initialisation; within one source file
// that runs in order of definition.
const Texts kType1Modes = {"CW Continuous",    "CW Single",    "CW Integrate",
                           "Pk-Pk Continuous", "Pk-Pk Single", "RMS"};
// The expected numbers come from the item's code, not its place in the list. Up from "CW
// Continuous" wraps to "RMS" at index 5, yet the line is "PM:MODE 7" and the stored mode 8. For
// the pulse head, index 1 gives "PM:MODE 6". Rows with empty lines also check that the stored mode
// stays as it was.
const ModeCase kModeCases[] = {
    {"DownSendsTheNextMode",
     0,
     1,
     MODE_CW_CONTINUOUS,
     "DE",
     kType1Modes,
     {"PM:CHAN 1", "PM:MODE 1"},
     2},
    {"UpWrapsToRms", 0, 1, MODE_CW_CONTINUOUS, "UE", kType1Modes, {"PM:CHAN 1", "PM:MODE 7"}, 8},
    {"PulseHeadListsItsTwoModes",
     0,
     3,
     MODE_PULSE_CONTINUOUS,
     "DE",
     {"Pulse Continuous", "Pulse Single"},
     {"PM:CHAN 1", "PM:MODE 6"},
     7},
    {"ChannelBIsChannelTwo",
     1,
     2,
     MODE_CW_CONTINUOUS,
     "DDE",
     {"CW Continuous", "CW Single", "CW Integrate"},
     {"PM:CHAN 2", "PM:MODE 2"},
     3},
    {"InvalidSendsNothing", 0, 0, MODE_NONE, "E", {"Invalid"}, {}, 0},
    {"AModeTheHeadLacksIsNotSelectedAndNothingIsSent",
     0,
     3,
     MODE_CW_CONTINUOUS,
     "E",
     {"Pulse Continuous", "Pulse Single"},
     {},
     1},
    {"EscSendsNothing", 0, 1, MODE_CW_CONTINUOUS, "DX", kType1Modes, {}, 1},
};
// Uses WithParamInterface rather than TestWithParam, since SettingMenuTest already brings in
// testing::Test and a second copy of that base would be ambiguous.
class ModeMenuTest : public SettingMenuTest, public ::testing::WithParamInterface<ModeCase>
{
};
} // namespace

TEST_P(ModeMenuTest, KeysSendTheChosenMode)
{
    const ModeCase& c = GetParam();
    // Channel, head and mode are set before the view is loaded, so that the list and its selection
    // are already right when first examined.
    DM()->SetCurrentChannel(c.channel);
    DM()->SetDetectorType(c.channel, c.detectorType);
    DM()->SetMode(c.channel, c.mode);
    CPMView* v = StartWith(MenuRecord("SETMODE", "Mode"));
    ASSERT_NE(v, nullptr);
    auto* m = MenuOf<CModeMenu>(v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ItemTexts(*m), c.items);
    // A mode the head does not offer has no item, so the selection is -1 and its code is -1 as
    // well. Enter then has nothing to send, as in the row with a CW mode on a pulse head.
    EXPECT_EQ(m->GetItemCode(m->GetCurSel()),
              IsModeOffered(c.detectorType, c.mode) ? static_cast<int>(c.mode) : -1);
    Keys(c.keys);
    EXPECT_EQ(TakeLines(), c.lines);
    EXPECT_EQ(DM()->GetMode(c.channel), c.modeAfter);
    // The data manager is shared by the tests, so the head and mode set here are taken back.
    DM()->SetDetectorType(c.channel, 0);
    DM()->SetMode(c.channel, MODE_NONE);
}
// Googletest accepts only letters, digits and underscores in a parameter name and wants each one
// unique, which is why the case names are run together.
INSTANTIATE_TEST_SUITE_P(Modes, ModeMenuTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SettingMenuTest, ModeMenuShortNamesAndANewHeadRebuildTheList)
{
    DM()->SetDetectorType(0, 1);
    DM()->SetMode(0, MODE_PKPK_CONTINUOUS);
    CPMView* v = StartWith(MenuRecord("SETMODE", "Mode"));
    ASSERT_NE(v, nullptr);
    auto* m = MenuOf<CModeMenu>(v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetItemText(m->GetCurSel()), L"Pk-Pk Continuous");
    // Switching to short names rebuilds the list at once; no SetValue is needed for it.
    m->SetShortNames(TRUE);
    EXPECT_EQ(ItemTexts(*m),
              (Texts{"CW Cont.", "CW Single", "CW Integ.", "Pk-Pk Cont.", "Pk-Pk Single", "RMS"}));
    // Another head: the next forced refresh lists its modes; the window shrinks with them.
    DM()->SetDetectorType(0, 3);
    DM()->SetMode(0, MODE_PULSE_SINGLE);
    // TRUE forces the refresh that picks up the new head. The short names chosen earlier must
    // survive it.
    m->SetValue(TRUE);
    EXPECT_EQ(ItemTexts(*m), (Texts{"Pulse Cont.", "Pulse Single"}));
    EXPECT_EQ(m->GetCurSel(), 1);
    CRect r;
    m->GetWindowRect(&r);
    // 19 pixels down to the first item, two rows of 18 and 1 for the lower frame: 56 in all, down
    // from 128 with six modes.
    EXPECT_EQ(r.Height(), 19 + 2 * 18 + 1);
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
}

namespace
{
// One row of the range menu test. The amplifier sets the length of the list, and the last item is
// "Auto" rather than a range.
struct RangeCase
{
    const char* name;
    T_I2C_AMP_MODE amp;
    enumRangeMode rangeMode;
    unsigned short range;
    const char* keys;
    // Counts "Auto" too: 7 items mean ranges 0 to 5 with "Auto" at index 6.
    int items;
    Lines lines;
    int rangeAfter;
    int rangeModeAfter;
};
// In the first row the selection starts on "Auto" at 6, and four Ups reach 2. Picking a range
// sends "PM:AUTO 0" ahead of the range; picking "Auto" sends no range, and the stored 7 remains.
// In the R key row Down goes from 3 to 4 and R sends just as Enter would. In the last row range 7
// has no item among seven, so neither Enter nor R sends.
const RangeCase kRangeCases[] = {
    {"ThirdLabelOfTheVoltageAmplifier",
     I2C_AMP_VOLTAGE,
     RANGEMODE_AUTO,
     0,
     "UUUUE",
     7,
     {"PM:CHAN 1", "PM:AUTO 0", "PM:RANGE 2"},
     2,
     0},
    {"AutoOnTheCurrentAmplifier",
     I2C_AMP_CURRENT,
     RANGEMODE_MANUAL,
     7,
     "DE",
     9,
     {"PM:CHAN 1", "PM:AUTO 1"},
     7,
     1},
    {"TheRKeySendsToo",
     I2C_AMP_CURRENT,
     RANGEMODE_MANUAL,
     3,
     "Dr",
     9,
     {"PM:CHAN 1", "PM:AUTO 0", "PM:RANGE 4"},
     4,
     0},
    {"MovingAloneSendsNothing", I2C_AMP_CURRENT, RANGEMODE_MANUAL, 3, "DDU", 9, {}, 3, 0},
    {"ARangeBeyondTheListIsNotSelectedAndNothingIsSent",
     I2C_AMP_VOLTAGE,
     RANGEMODE_MANUAL,
     7,
     "Er",
     7,
     {},
     7,
     0},
};
class RangeMenuTest : public SettingMenuTest, public ::testing::WithParamInterface<RangeCase>
{
};
} // namespace

TEST_P(RangeMenuTest, KeysSendTheRangeOrAuto)
{
    const RangeCase& c = GetParam();
    // The amplifier has to be known before the menu is built, as it fixes both the number of
    // ranges and their labels.
    DM()->SetAmpMode(0, c.amp);
    DM()->SetRangeMode(0, c.rangeMode);
    DM()->SetRange(0, c.range);
    CPMView* v = StartWith(MenuRecord("SETRANGE", "Range"));
    ASSERT_NE(v, nullptr);
    auto* m = MenuOf<CRangeMenu>(v);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetCount(), c.items);
    EXPECT_EQ(m->GetItemText(c.items - 1), L"Auto");
    // Stops before the last item, which is "Auto" and has no full scale to format.
    for (int r = 0; r < c.items - 1; ++r)
    {
        CString label;
        DM()->FormatRangeFullScale(label, 0, r);
        EXPECT_EQ(m->GetItemText(r), label) << r;
    }
    // The index the state calls for, which may lie outside the ranges. A manual range 7 in a list
    // of 7 gives 7, which is not below 6, so the next check expects -1. In auto mode it is the
    // last index and is expected as it stands.
    const int shown = c.rangeMode == RANGEMODE_AUTO ? c.items - 1 : c.range;
    EXPECT_EQ(m->GetCurSel(), shown < c.items - 1 || c.rangeMode == RANGEMODE_AUTO ? shown : -1);
    Keys(c.keys);
    EXPECT_EQ(TakeLines(), c.lines);
    EXPECT_EQ(DM()->GetRange(0), c.rangeAfter);
    EXPECT_EQ(DM()->GetRangeMode(0), c.rangeModeAfter);
    DM()->SetAmpMode(0, I2C_AMP_CURRENT);
    DM()->SetRangeMode(0, RANGEMODE_MANUAL);
}
INSTANTIATE_TEST_SUITE_P(Ranges, RangeMenuTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SettingMenuTest, UnitsMenuListsWhatTheHeadOffersInItsMode)
{
    struct Case
    {
        int type;
        enumModes mode;
        enumUnitType units;
        const char* keys;
        Texts items;
        Lines lines;
        enumUnitType after;
    };
    // Detector type and mode together choose the list. In the first row Down goes from "Watts" to
    // the item after it; in the second, "Sun" is last and Down wraps to "Volts". In the third, Up
    // moves the selection but Esc leaves the units alone and sends nothing.
    const Case cases[] = {
        {1,
         MODE_CW_CONTINUOUS,
         UNITS_WATTS,
         "DE",
         {"Amps", "Watts", "Watts/cm\u00B2", "dBm"},
         {"PM:CHAN 1", "PM:UNITS 3"},
         UNITS_WATTS_CM2},
        {2,
         MODE_CW_SINGLE,
         UNITS_SUN,
         "DE",
         {"Volts", "Watts", "Watts/cm\u00B2", "dBm", "Sun"},
         {"PM:CHAN 1", "PM:UNITS 1"},
         UNITS_VOLTS},
        {3,
         MODE_PULSE_CONTINUOUS,
         UNITS_JOULES,
         "UX",
         {"Volts", "Joules", "Joules/cm\u00B2"},
         {},
         UNITS_JOULES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        DM()->SetDetectorType(0, c.type);
        DM()->SetMode(0, c.mode);
        DM()->SetUnits(0, c.units);
        CPMView* v = StartWith(MenuRecord("SETUNITS", "Units"));
        ASSERT_NE(v, nullptr);
        auto* m = MenuOf<CUnitsMenu>(v);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ItemTexts(*m), c.items);
        // Compared by code because a position means different units in different lists: index 1 is
        // "Watts" for types 1 and 2 but "Joules" for type 3.
        EXPECT_EQ(m->GetItemCode(m->GetCurSel()), static_cast<int>(c.units));
        Keys(c.keys);
        EXPECT_EQ(TakeLines(), c.lines);
        EXPECT_EQ(DM()->GetUnits(0), c.after);
        // The next case needs a menu built for another head, so this frame is destroyed and its
        // messages are drained first.
        delete m_app.m_pMainWnd;
        m_app.m_pMainWnd = nullptr;
        platform::gui::PumpMessages();
    }
    DM()->SetDetectorType(0, 0);
    DM()->SetMode(0, MODE_NONE);
    DM()->SetUnits(0, UNITS_WATTS);
}

TEST_F(SettingMenuTest, FilterMenusSendOnTheirOwnEnterAndOnTheViews)
{
    DM()->SetAnalogFilter(0, I2C_FILTER_NONE);
    DM()->SetDigitalFilter(0, 0);
    CPMView* v = StartWith(MenuRecord("SETANALOGFILTER", "Analog", 30) +
                           MenuRecord("SETDIGITALFILTER", "Digital", 31));
    ASSERT_NE(v, nullptr);
    auto* analog = MenuOf<CAnalogFilterMenu>(v, 0);
    auto* digital = MenuOf<CDigitalFilterMenu>(v, 1);
    ASSERT_NE(analog, nullptr);
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(ItemTexts(*analog), (Texts{"Off", "250 kHz", "12.5 kHz", "1 kHz", "5 Hz"}));
    EXPECT_EQ(ItemTexts(*digital), (Texts{"Off", "10", "100", "1000", "10000"}));
    EXPECT_EQ(analog->GetCurSel(), 0);
    EXPECT_EQ(digital->GetCurSel(), 0);

    // Analog: its own Enter, then the view's Enter applies both menus once more.
    Keys("DDE");
    // Three pairs, each led by its own channel line. The analog line carries the item's index, 2
    // for "12.5 kHz", while the digital menu sends 0 for "Off" because nothing was chosen there
    // yet.
    EXPECT_EQ(TakeLines(), (Lines{"PM:CHAN 1", "PM:ANALOGFILTER 2", "PM:CHAN 1",
                                  "PM:ANALOGFILTER 2", "PM:CHAN 1", "PM:DIGITALFILTER 0"}));
    EXPECT_EQ(DM()->GetAnalogFilter(0), I2C_FILTER_12_5KHZ);

    // Right to the digital menu; the third item's window is sent as it is shown.
    Keys("R");
    ASSERT_EQ(CWnd::GetFocus(), digital);
    Keys("DDE");
    const Lines lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "PM:CHAN 1");
    // Unlike the analog menu, this one sends the window itself and not the index: item 2 reads
    // "100", so the line ends in 100 and the stored filter is 100. Only the first pair is compared
    // here.
    EXPECT_EQ(lines[1], "PM:DIGITALFILTER " + digital->GetItemText(2).ToUtf8());
    EXPECT_EQ(DM()->GetDigitalFilter(0), 100u);
    DM()->SetAnalogFilter(0, I2C_FILTER_NONE);
    DM()->SetDigitalFilter(0, 0);
}

TEST_F(SettingMenuTest, DigitalPresetEditedBeyondTheLargestWindowIsOnlyAPreset)
{
    DM()->SetDigitalFilter(0, 0);
    CPMView* v = StartWith(MenuRecord("SETDIGITALFILTER", "Digital"));
    ASSERT_NE(v, nullptr);
    auto* m = MenuOf<CDigitalFilterMenu>(v);
    ASSERT_NE(m, nullptr);
    struct Case
    {
        int item;
        int value;
        unsigned int preset;
        unsigned int window;
    };
    // The rows build on each other. 20000 is kept as a preset but the window stays 0; 5000 becomes
    // both preset and window; the last row selects "Off", and the 5000 from the row before must
    // still be there.
    const Case cases[] = {{4, 20000, 20000, 0}, {2, 5000, 5000, 5000}, {0, 7, 0, 5000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        m->SetCurSel(c.item);
        // An item that cannot be edited gives null, so its value in the table is simply not used.
        if (COwnIntEdit* e = m->GetEditItem(c.item))
        {
            // The field is widened before the value is set, since item 2 starts as "100" and has
            // to take a four-digit number.
            e->SetNumDigits(5);
            e->SetIntValue(c.value);
        }
        // Applying with MENU_CANCEL still stores the edited preset, and the window if it fits, but
        // sends no line, as the check after the loop confirms.
        m->Apply(MENU_CANCEL);
        const unsigned int* presets = nullptr;
        DM()->GetDigitalFilterPresets(0, &presets);
        if (c.item > 0)
        {
            // Presets leave out "Off", so item 1 is preset 0. The test on the item above keeps
            // "Off" from reading index -1.
            EXPECT_EQ(presets[c.item - 1], c.preset);
        }
        EXPECT_EQ(DM()->GetDigitalFilter(0), c.window);
    }
    EXPECT_TRUE(TakeLines().empty());
    // Presets outlive the menu in the data manager, so the four usual values are put back for
    // later tests.
    for (int i = 0; i < 4; ++i)
        DM()->SetDigitalFilterPreset(0, i, std::array<unsigned, 4>{10, 100, 1000, 10000}[i]);
    DM()->SetDigitalFilter(0, 0);
}

TEST_F(SettingMenuTest, AttenuatorMenuOffersOnOnlyWithAnAttenuatorAndSendsOnlyAChoice)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    // The data manager is handed a pointer to this local object, and the menu's changes are read
    // back from it. The pointer has to be cleared before the test returns.
    CDetectorData head{0, 0, FALSE};
    DM()->SetDetPresent(0, 1);
    struct Case
    {
        const char* name;
        bool withHead;
        int attPresent;
        Texts items;
        int select; // before Apply; -1 none
        Lines lines;
        int stateAfter;
    };
    // Without head data "On" is offered and sent, but there is no head to record it, so the state
    // stays 0. With head data the list follows the attenuator flag, and sending "On" sets the
    // state to 1. With no selection, Apply sends nothing.
    const Case cases[] = {
        {"NoHeadDataOffersBoth", false, 0, {"Off", "On"}, 1, {"PM:CHAN 1", "PM:ATT 1"}, 0},
        {"HeadWithoutAttenuator", true, 0, {"Off"}, 0, {"PM:CHAN 1", "PM:ATT 0"}, 0},
        {"HeadWithAttenuator", true, 1, {"Off", "On"}, 1, {"PM:CHAN 1", "PM:ATT 1"}, 1},
        {"NoSelectionSendsNothing", true, 1, {"Off", "On"}, -1, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        head.SetAttPresent(c.attPresent, FALSE);
        // The same head serves all the rows, so the "On" left by one must not pass for the result
        // of the next.
        head.SetAttStatus(0, FALSE);
        DM()->SetDetectorData(0, c.withHead ? &head : nullptr);
        CAttenMenu m;
        ASSERT_TRUE(m.Create(L"Attenuator", CRect(10, 10, 110, 30), v, 60));
        // Straight after Create the list holds only "Off"; the forced SetValue then reads the head
        // and adds "On" where it applies.
        EXPECT_EQ(ItemTexts(m), (Texts{"Off"}));
        m.SetValue(TRUE);
        EXPECT_EQ(ItemTexts(m), c.items);
        m.SetCurSel(c.select);
        m.Apply(MENU_ACCEPT);
        // Any reason other than accepting must send nothing, so the lines below hold at most one
        // pair.
        m.Apply(MENU_OTHER);
        EXPECT_EQ(TakeLines(), c.lines);
        EXPECT_EQ(head.GetAttStatus(), c.stateAfter);
    }
    DM()->SetDetectorData(0, nullptr);
    DM()->SetDetPresent(0, 0);
}

TEST_F(SettingMenuTest, RangeModeMenuSendsAutoOnEnter)
{
    CPMView* v = StartWith("");
    ASSERT_NE(v, nullptr);
    DM()->SetRangeMode(0, RANGEMODE_AUTO);
    CRangeModeMenu m;
    ASSERT_TRUE(m.Create(nullptr, CRect(10, 10, 110, 30), v, 60));
    EXPECT_EQ(ItemTexts(m), (Texts{"Manual", "Auto"}));
    EXPECT_EQ(m.GetCurSel(), 1);
    // This menu was created by hand on the view, so it takes the focus itself for the keys to
    // reach it.
    m.SetFocus();
    // Down from "Auto" at index 1 wraps to "Manual" at 0, which sends "PM:AUTO 0" and no range
    // line.
    Keys("DE");
    EXPECT_EQ(TakeLines(), (Lines{"PM:CHAN 1", "PM:AUTO 0"}));
    EXPECT_EQ(DM()->GetRangeMode(0), RANGEMODE_MANUAL);
}
