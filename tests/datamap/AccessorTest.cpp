// Accessors that do more than store a value: checks, flags, copies, side effects.
#include "datamap/DataManager.h"
#include "datamap/DigitalFilter.h"
#include "board/Board.h"
#include "instrument/DetectorData.h"
#include "instrument/I2CInterface.h"
#include "instrument/PWMInterface.h"
#include "ui/controls/ButtonManager.h"

#include <gtest/gtest.h>


namespace
{
// Each test gets its own data manager, so the starting values that the checks name hold whatever
// other tests have stored.
class AccessorTest : public ::testing::Test
{
protected:
    std::unique_ptr<CDataManager> dm = CDataManager::CreateDetached();
};

using PrefixSetter = void (CDataManager::*)(int, int);
// The name is also what the exception must report as its function, and the key finds the stored
// element, so the setter is checked against the store and not against its own getter.
struct PrefixCase
{
    PrefixSetter set;
    const wchar_t* name;
    const wchar_t* key;
};

TEST_F(AccessorTest, CheckedPrefixSettersThrowOutsideZeroToNine)
{
    const PrefixCase cases[] = {
        {&CDataManager::SetUnitPrefixIndex, L"SetUnitPrefixIndex", L"UNITPREFIX"},
        {&CDataManager::SetPMaxUnitPrefixIndex, L"SetPMaxUnitPrefixIndex", L"PMAXUNITPREFIX"},
        {&CDataManager::SetPMinUnitPrefixIndex, L"SetPMinUnitPrefixIndex", L"PMINUNITPREFIX"},
        {&CDataManager::SetPRgeUnitPrefixIndex, L"SetPRgeUnitPrefixIndex", L"PRGEUNITPREFIX"},
        {&CDataManager::SetPMeanUnitPrefixIndex, L"SetPMeanUnitPrefixIndex", L"PMEANUNITPREFIX"},
        {&CDataManager::SetPStDevUnitPrefixIndex, L"SetPStDevUnitPrefixIndex", L"PSTDEVUNITPREFIX"},
        {&CDataManager::SetFreqUnitPrefixIndex, L"SetFreqUnitPrefixIndex", L"FREQUNITPREFIX"},
        {&CDataManager::SetRefUnitPrefixIndex, L"SetRefUnitPrefixIndex", L"REFUNITPREFIX"},
    };
    for (const PrefixCase& c : cases)
    {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        auto* element = dm->LookupAs<int>(1, c.key);
        // An assertion and not an expectation, because the pointer is dereferenced below and a
        // wrong key has to end the test here.
        ASSERT_NE(element, nullptr);
        for (int bad : {10, -1})
        {
            try
            {
                // The index is checked first, even for a channel that is ignored.
                (dm.get()->*c.set)(bad == 10 ? 1 : 2, bad);
                // Reached only when the setter returned normally. The value 10 goes to channel 1
                // and -1 to channel 2, so both ends of the range and an ignored channel are tried.
                ADD_FAILURE() << "no throw for " << bad;
            }
            catch (const CQuorException& e)
            {
                EXPECT_EQ(e.GetClassName(), L"CDataManager");
                EXPECT_EQ(e.GetFunctionName(), c.name);
                EXPECT_EQ(e.GetMessage(),
                          CString::Formatted(L"Invalid nIndex parameter:  %d", bad));
            }
            // A refused index leaves the starting value 5 in place. Afterwards 9 and 0, the two
            // ends of the allowed range, are stored, and channel 0 keeps its 5 throughout.
            EXPECT_EQ(element->GetValue(), 5);
        }
        (dm.get()->*c.set)(1, 9);
        EXPECT_EQ(element->GetValue(), 9);
        (dm.get()->*c.set)(1, 0);
        EXPECT_EQ(element->GetValue(), 0);
        EXPECT_EQ(dm->LookupAs<int>(0, c.key)->GetValue(), 5);
    }
    // Unchecked prefix setters store anything.
    dm->SetLDMVUnitPrefixIndex(0, 12);
    // This setter takes no channel. Such values are kept under index 2, next to the two channels 0
    // and 1, which is where the lookup below finds it.
    dm->SetStatPrefix(-3);
    EXPECT_EQ(dm->GetLDMVUnitPrefixIndex(0), 12);
    EXPECT_EQ(dm->LookupAs<int>(2, L"STATPREFIX")->GetValue(), -3);
}

TEST_F(AccessorTest, ScalingFlagFollowsMultipliersAndOffsetAndMarksSettings)
{
    // Scaling is active while a multiplier differs from 1 or the offset from 0. Going back to the
    // neutral value switches it off again, and that counts as a changed setting too.
    dm->SetMultiplier1(0, 2.0f);
    EXPECT_EQ(dm->IsScalingActive(0), 1);
    EXPECT_EQ(dm->IsScalingActive(1), 0);
    // Asking for the mark also clears it, so each later check sees only what was changed since the
    // one before.
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    dm->SetMultiplier1(0, 1.0f);
    EXPECT_EQ(dm->IsScalingActive(0), 0);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    dm->SetOffset1(0, 0.5f);
    EXPECT_EQ(dm->IsScalingActive(0), 1);
    dm->SetOffset1(0, 0.0f);
    dm->SetMultiplier2(0, 3.0f);
    EXPECT_EQ(dm->IsScalingActive(0), 1);
    dm->SetMultiplier2(0, 1.0f);
    EXPECT_EQ(dm->IsScalingActive(0), 0);
    // Drops the marks left by the steps above. Otherwise the check after the prefix setter would
    // pass even if that setter marked nothing.
    dm->TestAndClearSettingsChanged();
    dm->SetOffset1Prefix(1, 3);
    EXPECT_EQ(dm->GetOffset1Prefix(1), 3);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    // Channel 2 is not a real channel for this setter, so the call is ignored and no change is
    // marked.
    dm->SetMultiplier1(2, 5.0f);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
}

TEST_F(AccessorTest, ChangeOnlySettersMarkSettingsOnAChange)
{
    // The first entry is 458 already and the last, number 7, is 1910, so storing the same values
    // again marks nothing. Number 8 lies past the end and is ignored.
    dm->SetCustomWavelength(0, 458);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    dm->SetCustomWavelength(7, 1910);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    dm->SetCustomWavelength(0, 532);
    EXPECT_EQ(dm->GetCustomWavelength(0), 532u);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    dm->SetCustomWavelength(8, 1);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);

    // The brightness copy starts at 7, so the first 6 is a change.
    dm->SetDfltBrightness(6, 1);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
    dm->SetDfltBrightness(6, 1);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    // With 0 as the second argument the new brightness is stored but not marked, even though it
    // did change from 6 to 4.
    dm->SetDfltBrightness(4, 0);
    EXPECT_EQ(dm->GetDfltBrightness(), 4);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);

    dm->SetMeasView(100);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    dm->SetMeasView(104);
    EXPECT_EQ(dm->GetMeasView(), 104);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
}

TEST_F(AccessorTest, StoredFormsOfTextPercentAndRange)
{
    dm->SetHintText(L"");
    EXPECT_EQ(dm->GetHintText(), L" ");
    dm->SetHintText(L"USB Flash Drive Missing");
    EXPECT_EQ(dm->GetHintText(), L"USB Flash Drive Missing");
    // A negative percentage is stored as 0.
    dm->SetDownloadPercent(-3.0f);
    EXPECT_EQ(dm->GetDownloadPercent(), 0.0f);
    dm->SetDownloadPercent(42.5f);
    EXPECT_EQ(dm->GetDownloadPercent(), 42.5f);
    // Only the low byte is kept: 0x0103 becomes 3. The element is an unsigned short and could hold
    // the full value, so the cut is made by the setter.
    dm->SetRange(1, 0x0103);
    EXPECT_EQ(dm->GetRange(1), 3);
    EXPECT_EQ(dm->LookupAs<unsigned short>(1, L"RANGE")->GetValue(), 3);
}

TEST_F(AccessorTest, FilterStateAndWindow)
{
    EXPECT_EQ(dm->GetFilterState(0), 0);
    dm->SetAnalogFilter(0, I2C_FILTER_5HZ);
    // The state is made of two bits, 1 for the analog filter and 2 for the digital one. Both
    // together give 3, and taking the analog one away leaves 2.
    EXPECT_EQ(dm->GetFilterState(0), 1);
    dm->SetDigitalFilter(0, 100);
    EXPECT_EQ(dm->GetFilterState(0), 3);
    // Setting the digital filter also passes the window to the filter object of that channel,
    // while the other channel's object keeps 0.
    EXPECT_EQ(dm->GetDigitalFilterObject(0)->GetWindow(), 100u);
    EXPECT_EQ(dm->GetDigitalFilterObject(1)->GetWindow(), 0u);
    dm->SetAnalogFilter(0, I2C_FILTER_NONE);
    EXPECT_EQ(dm->GetFilterState(0), 2);
    EXPECT_EQ(dm->GetFilterState(2), 0);
}

TEST_F(AccessorTest, PlainAccessorsReachTheirOwnKeys)
{
    dm->SetADCCount(1, 1234);
    dm->SetWL(0, 1064);
    dm->SetTrigStopTime(1, 55);
    dm->SetRMSWindow(0, 7);
    dm->SetTriggerExtEnable(1);
    dm->SetPwrMgmtState(PWR_MGMT_ASLEEP);
    dm->SetMathUnits(UNITS_DBM);
    dm->SetLMP(1, 2.5f);
    // Looking the value up by its key bypasses the getters, so a setter that writes to another key
    // or channel is caught. The 0 of the other channel in the next line covers the mix-up of
    // channels.
    EXPECT_EQ(dm->LookupAs<unsigned int>(1, L"ADCCOUNT")->GetValue(), 1234u);
    EXPECT_EQ(dm->LookupAs<unsigned int>(0, L"ADCCOUNT")->GetValue(), 0u);
    EXPECT_EQ(dm->LookupAs<unsigned short>(0, L"WL")->GetValue(), 1064);
    EXPECT_EQ(dm->GetTrigStopTime(1), 55);
    EXPECT_EQ(dm->GetTrigStopTime(0), 100);
    EXPECT_EQ(dm->LookupAs<unsigned int>(0, L"RMSWINDOW")->GetValue(), 7u);
    EXPECT_EQ(dm->LookupAs<unsigned char>(2, L"TRIGGEREXTENABLE")->GetValue(), 1);
    EXPECT_EQ(dm->GetPwrMgmtState(), PWR_MGMT_ASLEEP);
    EXPECT_EQ(dm->LookupAs<enumUnitType>(2, L"MATHUNITS")->GetValue(), UNITS_DBM);
    EXPECT_EQ(dm->LookupAs<float>(1, L"LMP")->GetValue(), 2.5f);
    EXPECT_EQ(dm->GetBatShutdown(), 3);
    EXPECT_EQ(dm->GetACShutdown(), 4);
}

// The brightness and backlight setters drive the board's devices: the backlight PWM,
// the keypad light driver and the FPGA's backlight power line.
TEST_F(AccessorTest, HardwareSettersDriveTheBoard)
{
    board::Board b;
    b.Attach();
    CI2CInterface::GetInstance()->ResetExpanders(0);
    dm->SetCurrBrightness(0x105);
    // The keypad takes the low byte (5), the PWM refuses 0x105 and keeps what it had.
    EXPECT_EQ(b.KeypadLights().Duty(0), CButtonManager::Duty(5));
    EXPECT_EQ(b.GetPwm(1).Duty(), 0u);
    dm->SetCurrBrightness(3);
    EXPECT_EQ(b.KeypadLights().Duty(0), CButtonManager::Duty(3));
    // The PWM duty comes from a table indexed by the brightness, which is why 3 is accepted where
    // 0x105 was refused. The keypad light is set from the same call through its own conversion.
    EXPECT_EQ(b.GetPwm(1).Duty(), CPWMInterface::kDuty[3]);
    EXPECT_EQ(b.GetPwm(1).Period(), 1023u);
    dm->SetBacklightOn(0);
    EXPECT_FALSE(b.GetFpga().BacklightPowered());
    dm->SetBacklightOn(1);
    EXPECT_TRUE(b.GetFpga().BacklightPowered());
    // Without the command executive there is no port to tell: the value is stored.
    dm->SetEcho(0);
    EXPECT_EQ(dm->GetCurrBrightness(), 3);
    EXPECT_EQ(dm->GetBacklightOn(), 1);
    EXPECT_EQ(dm->GetEcho(), 0);
    b.Detach();
}

TEST_F(AccessorTest, HeadSettingsPassToTheDetectorDataOnAChange)
{
    CDetectorData head(1, 0, FALSE);
    dm->SetDetectorData(1, &head);
    dm->SetDisplayPrecision(1, 6);
    // The value has to arrive in two places, the head object and the data manager's own copy, so
    // both are read back.
    EXPECT_EQ(head.GetDisplayPrecision(), 6);
    EXPECT_EQ(dm->GetDisplayPrecision(1), 6);
    dm->SetMeasTimeout(1, 2500);
    EXPECT_EQ(head.GetMeasTimeout(), 2500);
    dm->SetThermPredict(1, 0);
    EXPECT_EQ(head.GetThermPrediction(), 0);
    dm->SetThermAutoScale(1, 0);
    EXPECT_EQ(head.GetThermAutoscale(), 0);
    dm->SetSpotSize(1, 0.25f, FALSE);
    EXPECT_EQ(dm->GetSpotSize(1), 0.25f);
    dm->SetSatLevel(1, 3.0f, FALSE);
    EXPECT_EQ(dm->GetSatLevel(1), 3.0f);
    dm->SetAttenuator(1, 1, FALSE);
    EXPECT_EQ(dm->GetAttenuator(1), 1);
    // Without a head the values are only stored.
    dm->SetDisplayPrecision(0, 2);
    EXPECT_EQ(dm->GetDisplayPrecision(0), 2);
    // The head is a local object and is destroyed before the fixture's data manager. Taking the
    // pointer out first keeps the manager from holding one to an object that is gone.
    dm->SetDetectorData(1, nullptr);
}
} // namespace
