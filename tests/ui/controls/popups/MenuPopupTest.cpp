// The pop-ups over setting menus: data map in, text shown; what opening selects; the
// offset unit taken back to no prefix for units without one; the data-store units closed
// without a sample time.
#include "PopupFixture.h"

#include "ui/controls/popups/MenuPopups.h"

#include <functional>
#include <memory>

using namespace popuptest;

namespace
{
// Compares the text that pop-ups over setting menus show with what the data map holds. The
// table-driven test writes a setting for channel 1, builds the field on that channel, refreshes it
// and reads its text back. The separate tests look at what a refresh writes back for the offset
// unit, at fields that refuse to open, and at the list row selected on opening. They share one
// data map that outlives a single test, so changed settings are put back at the end.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new keystest::KeysEnvironment);

struct TextCase
{
    const char* name;
    // A factory, not an instance: the table is initialised before main, thus before the global
    // environment is set up, and a window may be built only once its case runs.
    std::function<CPopup*()> make;
    std::function<void(int ch)> set; // on the field's channel B
    const wchar_t* shown;
};
// The attenuator state lives with the head.
void Attenuate(int ch, int on)
{
    // Head() hands out the same static object for a channel on each call, so an attenuator left on
    // would still be on when a later case attaches that head.
    DM()->SetDetectorData(ch, Head(ch));
    DM()->SetAttenuator(ch, on, FALSE);
}
template <class T> std::function<CPopup*()> New()
{
    // The caller owns the new field; the test puts it in a unique_ptr at once.
    return [] { return new T; };
}
// The casts reach values by number. Filter value 9 has no text and must give an empty field, not
// the text of a neighbour. The reference row joins prefix index 4 and watts to "mW".
const TextCase kTexts[] = {
    {"AttenuatorOn", New<CSetAttenPopup>(), [](int ch) { Attenuate(ch, 1); }, L"On"},
    {"AttenuatorOff", New<CSetAttenPopup>(), [](int ch) { Attenuate(ch, 0); }, L"Off"},
    {"AttenuatorWithoutHead", New<CSetAttenPopup>(), [](int) {}, L"Off"},
    {"AnalogFilterWide", New<CSetAnalogFilterPopup>(),
     [](int ch) { DM()->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(-1)); }, L"1 MHz"},
    {"AnalogFilter12k5", New<CSetAnalogFilterPopup>(),
     [](int ch) { DM()->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(2)); }, L"12.5 kHz"},
    {"AnalogFilterUnknown", New<CSetAnalogFilterPopup>(),
     [](int ch) { DM()->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(9)); }, L""},
    {"DigitalFilterOff", New<CSetDigitalFilterPopup>(),
     [](int ch) { DM()->SetDigitalFilter(ch, 0); }, L"Off"},
    {"DigitalFilterWindow", New<CSetDigitalFilterPopup>(),
     [](int ch) { DM()->SetDigitalFilter(ch, 25); }, L"25"},
    {"SignMinus", New<CSetOffset1SignPopup>(), [](int ch) { DM()->SetOffset1(ch, -1.0f); }, L"-"},
    {"SignPlus", New<CSetOffset1SignPopup>(), [](int ch) { DM()->SetOffset1(ch, 0.0f); }, L"+"},
    {"UnitsLongName", New<CSetUnitsPopup>(), [](int ch) { DM()->SetUnits(ch, UNITS_WATTS); },
     L"Watts"},
    {"RangeAuto", New<CSetRgeTypePopup>(),
     [](int ch) { DM()->SetRangeMode(ch, static_cast<enumRangeMode>(1)); }, L"Auto"},
    {"RangeManual", New<CSetRgeTypePopup>(),
     [](int ch) { DM()->SetRangeMode(ch, static_cast<enumRangeMode>(0)); }, L"Manual"},
    {"Wavelength", New<CSetWLPopup>(), [](int ch) { DM()->SetWL(ch, 633); }, L"633"},
    {"RateUnitsSeconds", New<CSetRateUnitsPopup>(), [](int ch) { DM()->SetStoreRateUnits(ch, 1); },
     L"sec"},
    {"RateUnitsWithoutSampleTime", New<CSetRateUnitsPopup>(),
     [](int ch) { SetSampleTime(ch, 0.0f); }, L"--"},
    {"TimeUnitsHours", New<CSetTimeUnitsPopup>(), [](int ch) { DM()->SetStoreTimeUnits(ch, 3); },
     L"hr"},
    {"ReferenceMilliwatts", [] { return new CSetRefValUnitsPopup(1152); },
     [](int ch)
     {
         DM()->SetRefUnits(ch, UNITS_WATTS);
         DM()->SetRefUnitPrefixIndex(ch, 4);
     },
     L"mW"},
};
class MenuPopupTextTest : public PopupTest, public ::testing::WithParamInterface<TextCase>
{
};
} // namespace

TEST_P(MenuPopupTextTest, ShowsTheSettingOfItsChannel)
{
    const TextCase& c = GetParam();
    // Channel 0 stays at unit 0, so a field that read the wrong channel could not show "sec" or
    // "hr".
    DM()->SetStoreRateUnits(0, 0);
    DM()->SetStoreTimeUnits(0, 0);
    // The setting goes in before the field exists, so the text can come only from the refresh
    // below.
    c.set(1);
    std::unique_ptr<CPopup> p(c.make());
    MakeOn(*p, CRect(100, 100, 200, 118), 60, 1);
    p->SetValue(TRUE);
    EXPECT_EQ(p->GetText(), c.shown);
    // A refresh must not bring up the menu.
    EXPECT_FALSE(p->GetMenu()->IsWindowVisible());
    // Back to what the other cases expect.
    if (DM()->GetDetectorData(1)) DM()->SetAttenuator(1, 0, FALSE);
    DM()->SetOffset1(1, 0.0f);
    DM()->SetDigitalFilter(1, 0);
    DM()->SetStoreRateUnits(1, 0);
    DM()->SetStoreTimeUnits(1, 0);
    // Index 5 stands for no prefix; the milliwatt row left 4 here.
    DM()->SetRefUnitPrefixIndex(1, 5);
    SetSampleTime(1, 1.0f);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Fields, MenuPopupTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupTest, OffsetUnitWithoutPrefixTakesTheOffsetOverUnscaled)
{
    struct Case
    {
        const char* name;
        enumUnitType units;
        int prefix;
        int prefixAfter;
        float scaledAfter;
        const wchar_t* shown;
    };
    // Prefix index 3 is micro. With dBm it goes to 5, and the scaled offset 7.0 is replaced by the
    // plain offset 2.0; a blank stands where the prefix letter would be. With watts both the index
    // and 7.0 stay.
    const Case cases[] = {
        {"DecibelsDropThePrefix", UNITS_DBM, 3, 5, 2.0f, L" dBm"},
        {"WattsKeepIt", UNITS_WATTS, 3, 3, 7.0f, L"µW"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DM()->SetUnits(0, c.units);
        DM()->SetOffset1Prefix(0, c.prefix);
        // 2.0 and 7.0 do not match under any prefix on purpose: the result then tells which of the
        // two was kept.
        DM()->SetOffset1(0, 2.0f);
        DM()->SetOffset1Scaled(0, 7.0f);
        CSetOffset1UnitsPopup p;
        MakeOn(p, CRect(100, 100, 200, 118), 61, 0);
        // The refresh alone makes the change; no key is sent.
        p.SetValue(FALSE);
        EXPECT_EQ(DM()->GetOffset1Prefix(0), c.prefixAfter);
        EXPECT_FLOAT_EQ(DM()->GetOffset1Scaled(0), c.scaledAfter);
        EXPECT_EQ(p.GetText(), c.shown);
    }
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetOffset1Prefix(0, 5);
    DM()->SetOffset1(0, 0.0f);
    DM()->SetOffset1Scaled(0, 0.0f);
}

TEST_F(PopupTest, StoreUnitsWithoutASampleTimeDoNotOpen)
{
    // The second pass, with a sample time, shows that the same keys do open both lists.
    for (float s : {0.0f, 1.0f})
    {
        SCOPED_TRACE(s);
        SetSampleTime(0, s);
        CSetRateUnitsPopup rate;
        CSetTimeUnitsPopup time;
        MakeOn(rate, CRect(100, 100, 200, 118), 62, 0);
        MakeOn(time, CRect(100, 130, 200, 148), 63, 0);
        for (CPopup* p : {static_cast<CPopup*>(&rate), static_cast<CPopup*>(&time)})
        {
            p->SetValue(FALSE);
            p->SetFocus();
            Keys("E");
            EXPECT_EQ(p->IsOpen() != FALSE, s > 0.0f);
            // Closes an open list before the next field takes the focus; on a closed field Esc
            // just goes to the parent.
            Keys("X");
        }
        EXPECT_EQ(rate.IsEnabled() != FALSE, s > 0.0f);
    }
}

TEST_F(PopupTest, OpeningSelectsTheCurrentSetting)
{
    // The user wavelength in use is selected.
    DM()->SetWL(0, static_cast<USHORT>(DM()->GetCustomWavelength(5)));
    CSetWLPopup wl;
    MakeOn(wl, CRect(100, 100, 200, 118), 64, 0);
    wl.SetValue(FALSE);
    wl.SetFocus();
    Keys("E");
    EXPECT_TRUE(wl.IsOpen());
    // Row 5 belongs to the custom wavelength of index 5, found through its value, as the data map
    // was given just the number.
    EXPECT_EQ(wl.List().GetCurSel(), 5);
    Keys("X");

    DM()->SetRangeMode(0, static_cast<enumRangeMode>(1));
    CSetRgeTypePopup mode;
    MakeOn(mode, CRect(100, 130, 200, 148), 65, 0);
    mode.SetValue(FALSE);
    mode.SetFocus();
    Keys("E");
    // No choice was made in this list: the row comes from range mode 1, set before the field was
    // built.
    EXPECT_EQ(mode.List().GetCurSel(), 1);
    EXPECT_EQ(mode.GetText(), L"Auto");
    Keys("X");
    DM()->SetRangeMode(0, static_cast<enumRangeMode>(0));
    DM()->SetWL(0, 633);
}
