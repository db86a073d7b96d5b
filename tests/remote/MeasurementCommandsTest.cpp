/*
 * Sends PM: command lines to the remote executive and checks the replies, the queued error numbers
 * and the state left in the data manager; two plain tests probe the tables of offered modes and
 * units. A fixture test starts from Fit(0), calls Fit again if it needs a head, then feeds lines
 * through Expect or Run. The data manager and the executive outlive a test, so whatever SetUp does
 * not reset is carried into the next one. Stored mode numbers are one above those a port sends:
 * PM:MODE 5 is stored as 6.
 */
#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "board/HeadImage.h"
#include "datamap/DataManager.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/DetectorData.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/MeasurementCommands.h"

#include <cfloat>
#include <gtest/gtest.h>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

// A host on COM2 working on channel A, with a head of one family fitted (0: none).
class MeasurementCommands : public ::testing::Test
{
protected:
    // The board is attached for the suite alone, while the executive is a process-wide object that
    // stays after TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_board = new board::Board();
        s_board->Attach();
        Executive();
    }
    static void TearDownTestSuite()
    {
        s_board->Detach();
        delete s_board;
    }
    // Replies and errors left by an earlier test would be counted against the first line of this
    // one, so both are emptied before the channels are put back to index 0, which PM:CHAN? reports
    // as 1.
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        Executive()->SetChannel(COMM_PORT_COM2, 0);
        Executive()->SetChannel(COMM_PORT_LOCAL, 0);
        Fit(0);
    }

    // Fits a head of a family on channel A as the detector scan would leave it.
    void Fit(int family)
    {
        // Family 3 starts in mode 6 with unit 4, the other heads in mode 1 with unit 2, and no
        // head means mode 0. The record number is the family less one, so family 1 uses record 0.
        // For family 0 the function ends once the record pointer is cleared.
        CDataManager* dm = CDataManager::GetInstance();
        dm->SetAnalogChan(2);
        dm->SetDetPresent(0, family ? 1 : 0);
        dm->SetDetectorType(0, family);
        dm->SetMode(0, static_cast<enumModes>(family == 0 ? 0 : family == 3 ? 6 : 1));
        dm->SetUnits(0, static_cast<enumUnitType>(family == 3 ? 4 : 2));
        dm->SetAmpMode(0, static_cast<T_I2C_AMP_MODE>(0));
        dm->SetRangeMode(0, static_cast<enumRangeMode>(1));
        dm->SetAttSwitch(0, 0);
        dm->SetRun(1);
        dm->SetDetectorData(0, nullptr);
        if (!family) return;
        m_det = CDetectorData::CreateRecord(0, static_cast<BYTE>(family - 1));
        auto image = board::BuildHeadImage(board::DefaultHead(family));
        // ASSERT macros return without a value, so Fit has to be void and hands the record over
        // through m_det.
        ASSERT_TRUE(m_det->DecodeImage(image.data(), static_cast<UINT>(image.size())));
        dm->SetDetectorData(0, m_det);
        // Clears the mark so that IsDirty in a test tells only of changes made after the head was
        // fitted.
        m_det->TestAndClearDirty();
    }

    // Returns the replies of the source's own sink and the whole error queue, emptying both. A
    // line from COMM_PORT_LOCAL has no sink, so its effect has to be read from the data manager.
    std::pair<Replies, Errors> Run(const wchar_t* line, int source = COMM_PORT_COM2)
    {
        return remote_test::RunLine(line, source);
    }

    void Expect(const std::vector<remote_test::LineCase>& cases)
    {
        remote_test::ExpectLines(cases);
    }

    // Null until a head is fitted; the same record is set in the data manager, so commands act on
    // the object the test inspects.
    CDetectorData* m_det = nullptr;
    static board::Board* s_board;
};
board::Board* MeasurementCommands::s_board = nullptr;
} // namespace

TEST(ModeUnitTables, RowsOfTheTables)
{
    // The arguments are detector type and stored mode, so mode 6 here is what a port calls 5.
    EXPECT_TRUE(IsModeOffered(0, 0));
    EXPECT_FALSE(IsModeOffered(1, 6));
    EXPECT_TRUE(IsModeOffered(3, 6));
    EXPECT_TRUE(IsModeOffered(1, 8));
    EXPECT_FALSE(IsModeOffered(2, 4));
    EXPECT_FALSE(IsModeOffered(6, 1)); // past the table
    // In mode 0, the state without a head, unit 2 is the single unit offered, whatever the type.
    for (int t = 0; t < kDetectorTypes; ++t)
        for (int u = 0; u < kUnitCodes; ++u) EXPECT_EQ(IsUnitOffered(t, 0, u), u == 2);
    EXPECT_TRUE(IsUnitOffered(2, 1, 11));
    EXPECT_FALSE(IsUnitOffered(1, 1, 11));
    EXPECT_TRUE(IsUnitOffered(1, 3, 4));
    EXPECT_FALSE(IsUnitOffered(1, 3, 2));
    EXPECT_TRUE(IsUnitOffered(3, 6, 1));
    EXPECT_FALSE(IsUnitOffered(4, 6, 2));
    EXPECT_FALSE(IsUnitOffered(1, 1, 12));
}

// A mode change that leaves the unit unoffered falls back to one the mode offers.
TEST(ModeUnitTables, EveryOfferedModeOffersItsFallbackUnit)
{
    for (int t = 0; t < kDetectorTypes; ++t)
        for (int m = 0; m < kModeNumbers; ++m)
        {
            if (IsModeOffered(t, m))
            {
                EXPECT_TRUE(IsUnitOffered(t, m, FallbackUnit(m))) << "type " << t << " mode " << m;
            }
        }
}

TEST_F(MeasurementCommands, WithoutAHead)
{
    // The order of checks shows in the errors: PM:ATT 2 fails on its value (201) before the
    // missing head is noticed, PM:ATT 1 gets as far as 218. The mode numbers at and past the
    // 64-bit limits must end in 201 too, not wrap round to a valid mode. PM:DETSIZE? both answers
    // and queues an error, PM:MAX:L? queues the error alone, and PM:RESP? does neither.
    Expect({
        {L"PM:MODE?", {L"-1"}, {}},
        {L"PM:MODE 0", {}, {115}},
        {L"PM:MODE 8", {}, {201}},
        {L"PM:MODE 9223372036854775807", {}, {201}},
        {L"PM:MODE 99999999999999999999999", {}, {201}},
        {L"PM:MODE -9223372036854775808", {}, {201}},
        {L"PM:L 633", {}, {218}},
        {L"PM:ATT 1", {}, {218}},
        {L"PM:ATT 2", {}, {201}},
        {L"PM:DETSIZE?", {L"No Detector Present"}, {218}},
        {L"PM:DETMODEL?", {L"No Detector Present"}, {218}},
        {L"PM:MAX:L?", {}, {218}},
        {L"PM:MIN:L?", {}, {218}},
        {L"PM:RESP?", {}, {}},
        {L"PM:RESP 633,0.5", {}, {}},
        {L"PM:ZEROSTO", {}, {218}},
        {L"PM:SPOTSIZE 1", {}, {218}},
        {L"PM:DETSIZE", {}, {116}},
        {L"PM:COND?", {L"0"}, {}},
        {L"PM:P 1", {}, {116}},
    });
}

TEST_F(MeasurementCommands, ChannelIsPerSource)
{
    // With one analog channel PM:CHAN 2 is out of range; with two the same line is accepted.
    CDataManager::GetInstance()->SetAnalogChan(1);
    Expect({{L"PM:CHAN 2", {}, {201}}, {L"PM:CHAN 0", {}, {201}}, {L"PM:CHAN?", {L"1"}, {}}});
    CDataManager::GetInstance()->SetAnalogChan(2);
    Expect({{L"PM:CHAN 2;PM:CHAN?", {L"2"}, {}}, {L"PM:CHANNEL 1", {}, {}}, {L"PM:CHAN 1,2", {}, {126}}});
    // COM2 moves to its second channel and COM1 must stay at index 0. SetUp puts COM2 back for the
    // next test.
    Run(L"PM:CHAN 2");
    EXPECT_EQ(Executive()->GetChannel(COMM_PORT_COM1), 0);
}

TEST_F(MeasurementCommands, ModeFollowsTheHeadAndChangesUnits)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(1);
    Expect({{L"PM:MODE 5", {}, {115}}, {L"PM:MODE?", {L"0"}, {}}});
    Expect({{L"PM:MODE 2;PM:MODE?;PM:UNITS?", {L"2", L"4"}, {}}}); // integrate: J
    EXPECT_EQ(m_det->GetUnits(), L"J");
    EXPECT_FALSE(m_det->IsDirty()); // from a port the head keeps its saved data
    // The front panel's change marks the head as dirty, unlike the port's change above. Going back
    // to mode 0 also takes the unit from 4 to 2.
    Run(L"PM:MODE 0", COMM_PORT_LOCAL);
    EXPECT_EQ(dm->GetUnits(0), 2);
    EXPECT_TRUE(m_det->IsDirty());

    Fit(3);
    // Mode 1 with unit 2 does not suit a family 3 head. PM:MODE 5 has to store 6 and replace the
    // unit as well, here by 4.
    dm->SetMode(0, static_cast<enumModes>(1)); // left from another head
    dm->SetUnits(0, static_cast<enumUnitType>(2));
    Expect({{L"PM:MODE 5;PM:UNITS?", {L"4"}, {}}});
    EXPECT_EQ(dm->GetMode(0), 6);
}

TEST_F(MeasurementCommands, ModeUnchangedKeepsTheStore)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(1);
    // Two readings give the store a maximum to lose. PM:MODE 0 names the mode Fit(1) already set
    // (stored as 1), so it must not restart the store.
    dm->SetStoreRecording(0, 1);
    dm->SetLMV(0, 1.0f);
    dm->SetLMV(0, 2.0f);
    float max = dm->GetStoreMax(0);
    Run(L"PM:MODE 0");
    EXPECT_EQ(dm->GetStoreMax(0), max);
    // Recording is switched off again because the data manager is shared, and readings set by
    // later tests would go on filling the store.
    dm->SetStoreRecording(0, 0);
}

TEST_F(MeasurementCommands, UnitsResetTheReference)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(2);
    dm->SetRefValue(0, 5.0f);
    // Three outcomes: 12 is past the unit codes (201), 11 is offered to this family in this mode,
    // and 0 is a valid code that the mode does not offer (115).
    Expect({{L"PM:UNITS 12", {}, {201}}, {L"PM:UNITS 11;PM:UNITS?", {L"11"}, {}}, {L"PM:UNITS 0", {}, {115}}});
    // A new unit zeroes the reference value and makes the reference unit follow it, so the 5.0 set
    // above cannot be read in unit 6. The offset unit stays 2.
    Run(L"PM:UNITS 6");
    EXPECT_EQ(dm->GetOffsetUnits(0), 2);
    EXPECT_EQ(dm->GetRefValue(0), 0.0f);
    EXPECT_EQ(dm->GetRefUnits(0), 6);
    EXPECT_EQ(m_det->GetUnits(), L"D");
}

TEST_F(MeasurementCommands, RangeAutoRangeWavelengthAttenuator)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(1);
    // After a range is set by hand PM:AUTO? reads 0. The wavelength limits come from the head: 100
    // lies below its 400 and is refused, 633 is inside 400 to 1100.
    Expect({{L"PM:RANGE 3;PM:RANGE?;PM:AUTO?", {L"3", L"0"}, {}},
            {L"PM:AUTORANGE 1;PM:AUTO?", {L"1"}, {}},
            {L"PM:AUTO 2", {}, {201}},
            {L"PM:L 100", {}, {201}},
            {L"PM:L 633;PM:L?", {L"633"}, {}},
            {L"PM:MAX:L?;PM:MIN:L?", {L"1100", L"400"}, {}}});
    // Setting the wavelength must also load the head's responsivity for it, or readings would be
    // scaled for the old wavelength.
    EXPECT_FLOAT_EQ(dm->GetResponsivity(0), m_det->GetResponsivity(633, FALSE));
    // In amplifier mode 1 range 5 is still accepted and 6 is not.
    dm->SetAmpMode(0, static_cast<T_I2C_AMP_MODE>(1));
    Expect({{L"PM:RANGE 6", {}, {201}}, {L"PM:RANGE 5", {}, {}}});
    // With the attenuator switch at 1 the command is accepted without an error but has no effect,
    // so the value is compared with the one read before.
    dm->SetAttSwitch(0, 1);
    int before = dm->GetAttenuator(0);
    Expect({{L"PM:ATT 1", {}, {}}});
    EXPECT_EQ(dm->GetAttenuator(0), before);
}

TEST_F(MeasurementCommands, FilterCombinations)
{
    CDataManager* dm = CDataManager::GetInstance();
    Expect({{L"PM:FILT 2;PM:FILT?", {L"2"}, {}}, {L"PM:FILT 4", {}, {201}}});
    // Read after the refused PM:FILT 4, so these also show that the refusal left the setting of
    // PM:FILT 2 alone.
    EXPECT_EQ(dm->GetAnalogFilter(0), 0);
    EXPECT_EQ(dm->GetDigitalFilter(0), 100u);
    Expect({{L"PM:FILTER 1;PM:FILT?", {L"1"}, {}}, {L"PM:FILT 3;PM:FILT?", {L"3"}, {}},
            {L"PM:FILT 0;PM:FILT?", {L"0"}, {}}});
}

TEST_F(MeasurementCommands, ResponsivityWithAHead)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(1);
    // The wavelength is 800, yet PM:RESP? answers with the 0.5 just given for 633.
    dm->SetWL(0, 800);
    Expect({{L"PM:RESP 633,0.5;PM:RESP?", {L"5.000000E-01"}, {}}, {L"PM:RESP 633", {}, {126}},
            {L"PM:RESP 633,X", {}, {106}}});
    EXPECT_FLOAT_EQ(m_det->GetResponsivity(633, FALSE), 0.5f);
    // With one value both responsivities, FALSE and TRUE, become 0.5; a third parameter, as in the
    // line below, sets the TRUE one separately.
    EXPECT_FLOAT_EQ(m_det->GetResponsivity(633, TRUE), 0.5f);
    Run(L"PM:RESP 633,0.5,0.25");
    EXPECT_FLOAT_EQ(m_det->GetResponsivity(633, TRUE), 0.25f);
}

TEST_F(MeasurementCommands, ZeroStoreAndValue)
{
    CDataManager* dm = CDataManager::GetInstance();
    Fit(1);
    // FLT_MAX stands for a reading over range. The zero stored is then the full scale of the
    // current range, 2.0 for range 3, and not FLT_MAX itself. A reading of 0 turns the offset off.
    dm->SetRangeFullScale(0, 3, 2.0f);
    dm->SetRange(0, 3);
    dm->SetLMVBU(0, FLT_MAX);
    Run(L"PM:ZEROSTO");
    EXPECT_EQ(dm->GetZeroOffset(0), 2.0f);
    EXPECT_EQ(dm->GetZeroOffsetEnable(0), 1);
    dm->SetLMVBU(0, 0.0f);
    Run(L"PM:ZEROSTORE");
    EXPECT_EQ(dm->GetZeroOffsetEnable(0), 0);

    dm->SetResponsivity(0, 0.5f);
    dm->SetUnits(0, static_cast<enumUnitType>(2));
    Run(L"PM:ZEROVAL 2");
    EXPECT_FLOAT_EQ(dm->GetZeroOffset(0), 1.0f); // z x R
    // The query divides the responsivity out again: 1.0 / 0.5 gives 2. 1E39 is too large for a
    // float and is refused.
    Expect({{L"PM:ZEROVAL?", {L"2.000000E+00"}, {}}, {L"PM:ZEROVAL 1E39", {}, {201}},
            {L"PM:ZERO 0;PM:ZERO?", {L"0"}, {}}});
}

TEST_F(MeasurementCommands, CorrectionParameters)
{
    CDataManager* dm = CDataManager::GetInstance();
    Expect({{L"PM:CORR 1,0.002,1", {}, {}},
            {L"PM:CORR?", {L"1.000000E+00 2.000000E-03 1.000000E+00"}, {}},
            {L"PM:CORR 1,2E17,1", {}, {201}},
            {L"PM:CORR 1,2", {}, {126}}});
    // The scaled form is a thousand times the parameter: 0.002 gives 2.0. The refused 2E17 has not
    // replaced it.
    EXPECT_NEAR(dm->GetOffset1Scaled(0), 2.0f, 1e-5);
    // Sets the middle parameter to 0 for the tests that follow, which share the data manager.
    Run(L"PM:CORR 1,0,1");
}

TEST_F(MeasurementCommands, DetectorFactsAndLimits)
{
    Fit(1);
    // Zero and negative spot sizes pass without an error, whereas PM:TEMPPOLL refuses 2.
    Expect({{L"PM:DETMODEL?", {L"PD-1000"}, {}},
            {L"PM:SPOTSIZE 0;PM:SPOTSIZE -1", {}, {}},
            {L"PM:SPOTSIZE 0.5;PM:SPOTSIZE?", {L"0.500000"}, {}},
            {L"PM:TEMPPOLL 2", {}, {201}},
            {L"PM:TEMPPOLL 0;PM:TEMPPOLL?", {L"0"}, {}}});
}

TEST_F(MeasurementCommands, ReadingsAndStatusWord)
{
    CDataManager* dm = CDataManager::GetInstance();
    // No head is fitted here: the presence flag, range and readings are set by hand so that the
    // bits of the status word are known.
    dm->SetRangeFullScale(0, 2, 0.001f);
    dm->SetRange(0, 2);
    dm->SetUnits(0, static_cast<enumUnitType>(2));
    dm->SetDetPresent(0, 1);
    dm->SetRangeing(0, 0);
    dm->SetLMV(0, FLT_MAX);
    dm->SetLMC(0, 0x1234);
    Expect({{L"PM:MAX:P?;PM:MIN:P?", {L"1.000000E-03", L"9.000000E-05"}, {}},
            {L"PM:LMC?", {L"0x1234"}, {}}});
    // over range, detector, range 2, units 2 (W)
    EXPECT_EQ(ChannelStatusWord(0), 1u | 8u | (2u << 4) | (2u << 7));
    // The word is 1 + 8 + 32 + 256 = 297, sent as hex 129 without a prefix. The 17 characters
    // compared are 12 for the reading, 3 for the word and a blank after each.
    auto [r, e] = Run(L"PM:PWS?");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].substr(0, 17), L"3.402823E+38 129 ");
}
