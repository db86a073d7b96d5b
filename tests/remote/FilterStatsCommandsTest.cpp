/*
 * Sends the filter, analog output, statistics, reference and temperature commands as a host would,
 * and checks replies and error codes together with what changed in the data map and on the
 * simulated board. Expect runs its cases in order through Line and nothing is reset between them,
 * so a query often shows what the case before it left. The board is shared by the whole suite and
 * the data map by the whole process, so SetUp and TearDown bring channel A back to a known state.
 */
#include "StoreTestSupport.h"

#include "board/AnalogBoard.h"
#include "board/Board.h"
#include "board/PortExpander.h"
#include "datamap/DataStore.h"
#include "datamap/DigitalFilter.h"
#include "instrument/I2CInterface.h"
#include "platform/kernel/Clock.h"
#include "remote/commands/FilterStatsCommands.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <tuple>

using store_test::Errors;
using store_test::Line;
using store_test::Replies;

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// A host on COM2 working on channel A, the simulated board behind the I2C bus.
class FilterStatsCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The bus waits of the I2C layer pass at once.
        platform::clock::SetSimulated(true);
        s_board = new board::Board();
        // The board has to be on the bus before the expanders are reset, or the reset would not
        // reach it.
        s_board->Attach();
        CI2CInterface::GetInstance()->ResetExpanders(0);
        remote_test::Executive(); // with the keyword table and the recording sinks
    }
    static void TearDownTestSuite()
    {
        // Detached before it is deleted, so that the bus is not left with a board that is gone.
        s_board->Detach();
        delete s_board;
        platform::clock::SetSimulated(false);
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        // The executive keeps a channel per source between tests, and several tests here move COM2
        // to channel 1.
        remote_test::Executive()->SetChannel(COMM_PORT_COM2, 0);
        remote_test::Executive()->SetChannel(COMM_PORT_LOCAL, 0);
        DM()->SetAnalogChan(2);
        DM()->SetUnits(0, UNITS_WATTS);
        store_test::Fit(0, 0);
        ResetStore();
    }
    void TearDown() override
    {
        store_test::Fit(0, 0);
        ResetStore();
        DM()->SetDigitalFilter(0, 0);
        // The statistic type belongs to the instrument and not to a channel's store, so ResetStore
        // does not cover it.
        DM()->SetStatType(STAT_A_MINUS_B);
    }
    // Works on channel A only; a test that uses the store of channel 1 has to prepare it itself.
    // Recording is stopped before the size and the contents are changed.
    static void ResetStore()
    {
        DM()->SetStoreRecording(0, 0);
        DM()->SetStoreContinuous(0, 0);
        DM()->SetStoreSize(0, 0);
        DM()->ClearStore(0);
    }
    // Bits of an expander output of channel A's analog board.
    static int Bits(std::uint8_t address, int shift, int mask)
    {
        // The mask applies after the shift, so it gives the width of the field: an output of 0x60
        // with shift 5 and mask 7 gives 3.
        return (s_board->Analog(0)->Expander(address)->Output() >> shift) & mask;
    }

    // Each case is a line, the replies it must give and the error codes it must queue, both
    // complete and in order, so an empty list means none at all. The line is added to a failure
    // message to show which case it was.
    void Expect(const std::vector<std::tuple<const wchar_t*, Replies, Errors>>& cases)
    {
        for (const auto& [line, replies, errors] : cases)
        {
            auto [r, e] = Line(line);
            EXPECT_EQ(r, replies) << CString(line).ToUtf8();
            EXPECT_EQ(e, errors) << CString(line).ToUtf8();
        }
    }

    // Static because the suite's static set-up creates it; it is valid from there until
    // TearDownTestSuite.
    static board::Board* s_board;
};
board::Board* FilterStatsCommands::s_board = nullptr;
} // namespace

TEST_F(FilterStatsCommands, AnalogFilterSwitchesTheBoard)
{
    // U26 bits 5-7 by filter 0 to 4.
    const int select[5] = {1, 3, 4, 5, 6};
    for (int n = 0; n <= 4; ++n)
    {
        // Sets by the long name and asks by the short one, which shows that both reach the same
        // setting.
        const std::wstring line = L"PM:ANALOGFILTER " + std::to_wstring(n) + L";PM:ANLGFILT?";
        Expect({{line.c_str(), {std::to_wstring(n)}, {}}});
        EXPECT_EQ(DM()->GetAnalogFilter(0), n);
        EXPECT_EQ(Bits(0x22, 5, 7), select[n]) << n;
    }
    // A value out of range gives 201, a wrong number of parameters 126, and text that is no whole
    // number 106, even "1.0". None of them may change the filter, so the final query still answers
    // 4 and the board keeps its bits.
    Expect({{L"PM:ANLGFILT 5", {}, {201}},
            {L"PM:ANLGFILT -1", {}, {201}},
            {L"PM:ANLGFILT", {}, {126}},
            {L"PM:ANLGFILT 1,2", {}, {126}},
            {L"PM:ANLGFILT 1.0", {}, {106}},
            {L"PM:ANLGFILT?", {L"4"}, {}}});
    EXPECT_EQ(Bits(0x22, 5, 7), select[4]);
}

TEST_F(FilterStatsCommands, DigitalFilterSetsTheWindow)
{
    // 10000 is the largest value accepted: 10001 is refused and the query after it still shows
    // 10000. Exponent notation is refused as well, though 1E2 would be a whole number.
    Expect({{L"PM:DIGFILT 10000;PM:DIGITALFILTER?", {L"10000"}, {}},
            {L"PM:DIGFILT 10001;PM:DIGFILT?", {L"10000"}, {201}},
            {L"PM:DIGFILT -1", {}, {201}},
            {L"PM:DIGFILT", {}, {126}},
            {L"PM:DIGFILT 1E2", {}, {106}}});
    // The filter object must have followed the setting, and the refused values must have left its
    // window alone.
    EXPECT_EQ(DM()->GetDigitalFilterObject(0)->GetWindow(), 10000u);
    Expect({{L"PM:DIGFILT 25;PM:DIGFILT?", {L"25"}, {}}});
    EXPECT_EQ(DM()->GetDigitalFilterObject(0)->GetWindow(), 25u);
    Expect({{L"PM:DIGFILT 0;PM:DIGFILT?", {L"0"}, {}}});
}

// The head's record keeps a filter only while a head is present, and only a front-panel
// change marks it for saving.
TEST_F(FilterStatsCommands, FiltersAreRememberedByThePresentHead)
{
    // The member pointer selects the getter, so one loop covers both filters. The values a and b
    // differ, so the record shows which of the two lines wrote it last.
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        int (CDetectorData::*get)() const;
        int a, b;
    } cases[] = {
        {L"PM:ANLGFILT 2", L"PM:ANLGFILT 3", &CDetectorData::GetAnalogFilter, 2, 3},
        {L"PM:DIGFILT 40", L"PM:DIGFILT 50", &CDetectorData::GetDigitalFilter, 40, 50},
    };
    for (const Case& c : cases)
    {
        CDetectorData* det = store_test::Fit(0, 1);
        // Stops the test on a null record, which the lines below would dereference.
        ASSERT_NE(det, nullptr);
        Expect({{c.first, {}, {}}});
        EXPECT_EQ((det->*c.get)(), c.a);
        EXPECT_FALSE(det->IsDirty()) << "a port's change is not saved with the head";
        Line(c.second, COMM_PORT_LOCAL);
        EXPECT_EQ((det->*c.get)(), c.b);
        EXPECT_TRUE(det->IsDirty()) << "the front panel's change is";

        // A record without a present head is left alone.
        det->TestAndClearDirty();
        // The record stays but its head no longer counts as present. The dirty flag was cleared
        // just before, and the line sent next carries the first value, so a wrong write would show
        // both in the value and in the flag.
        DM()->SetDetPresent(0, 0);
        Line(c.first, COMM_PORT_LOCAL);
        EXPECT_EQ((det->*c.get)(), c.b);
        EXPECT_FALSE(det->IsDirty());
    }
    // Without a head the board and the data map still follow.
    store_test::Fit(0, 0);
    // Filter 1 puts 3 into the select bits, as in the table of the analog filter test.
    Expect({{L"PM:ANLGFILT 1;PM:ANLGFILT?", {L"1"}, {}}});
    EXPECT_EQ(Bits(0x22, 5, 7), 3);
}

TEST_F(FilterStatsCommands, AnalogOutputAndImpedance)
{
    for (int n = 0; n <= 3; ++n)
    {
        const std::wstring line = L"PM:ANALOG:OUT " + std::to_wstring(n) + L";PM:ANLG:OUT?";
        Expect({{line.c_str(), {std::to_wstring(n)}, {}}});
        EXPECT_EQ(Bits(0x21, 3, 3), n); // U22 bits 3-4
    }
    // The refused 4 leaves the 3 that the loop set last.
    Expect({{L"PM:ANLG:OUT 4;PM:ANLG:OUT?", {L"3"}, {201}},
            {L"PM:ANLG:OUT", {}, {126}},
            {L"PM:ANLG:OUT A", {}, {106}}});
    // Setting 0 raises the bit and setting 2 lowers it, so the board's bit does not simply copy
    // the number.
    Expect({{L"PM:ANLG:IMP 0;PM:ANALOG:IMP?", {L"0"}, {}}});
    EXPECT_EQ(Bits(0x23, 3, 1), 1); // U25 bit 3
    Expect({{L"PM:ANLG:IMP 2;PM:ANLG:IMP?", {L"2"}, {}}});
    EXPECT_EQ(Bits(0x23, 3, 1), 0);
    Expect({{L"PM:ANLG:IMP 1;PM:ANLG:IMP?", {L"1"}, {}},
            {L"PM:ANLG:IMP 3;PM:ANLG:IMP?", {L"1"}, {201}},
            {L"PM:ANLG:IMP 1,1", {}, {126}}});
    // TearDown does not touch these two settings, so they are put back here.
    Line(L"PM:ANLG:OUT 0;PM:ANLG:IMP 0");
}

TEST_F(FilterStatsCommands, StatisticsOfTheLastRun)
{
    const Replies zeros = {L"0.000000E+00", L"0.000000E+00", L"0.000000E+00", L"0.000000E+00",
                           L"0.000000E+00"};
    // Asks for all five results in one line, so the replies come back in this order: maximum,
    // minimum, their difference, mean and standard deviation.
    const wchar_t* all = L"PM:STAT:MAX?;PM:STAT:MIN?;PM:STAT:MAXMIN?;PM:STAT:MEAN?;PM:STAT:SDEV?";
    Expect({{all, zeros, {}}});

    store_test::Fit(0, 1);
    DM()->SetStoreSize(0, 4);
    DM()->SetStoreRecording(0, 1);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        DM()->GetDataStore(0)->AddSample(x);
    Expect({{all, zeros, {}}}); // no statistics run yet
    // For 1, 2, 3 and 4 the mean is 10 / 4 = 2.5. The squared deviations add up to 5 and are
    // divided by one less than the count: the root of 5 / 3 is 1.290994.
    DM()->GetDataStore(0)->ComputeStatistics();
    Expect({{all,
             {L"4.000000E+00", L"1.000000E+00", L"3.000000E+00", L"2.500000E+00", L"1.290994E+00"},
             {}},
            {L"PM:STAT:SDEVIATION?", {L"1.290994E+00"}, {}}});

    // A result can only be asked for and CLEAR can only be ordered; the opposite form is a syntax
    // error. The count checked next shows that the refused CLEAR? removed nothing.
    Expect({{L"PM:STAT:MAX 3", {}, {116}},
            {L"PM:STAT:MIN 1", {}, {116}},
            {L"PM:STAT:MAXMIN", {}, {116}},
            {L"PM:STAT:MEAN", {}, {116}},
            {L"PM:STAT:SDEV", {}, {116}},
            {L"PM:STAT:CLEAR?", {}, {116}}});
    EXPECT_EQ(DM()->GetDataStore(0)->GetCount(), 4u);

    // Clearing drops the samples and the computed results together.
    Expect({{L"PM:STAT:CLEAR", {}, {}}, {all, zeros, {}}});
    EXPECT_EQ(DM()->GetDataStore(0)->GetCount(), 0u);
}

// A long run of one reading: the mean is that reading, inside the minimum and maximum.
TEST_F(FilterStatsCommands, MeanOfIdenticalReadingsIsThatReading)
{
    store_test::Fit(0, 1);
    DM()->SetStoreSize(0, 100000);
    DM()->SetStoreRecording(0, 1);
    // Adding this many equal values in single precision gathers rounding errors, which could carry
    // the mean outside the minimum and maximum. The replies must agree to the last digit printed,
    // and the deviation must be zero.
    for (int i = 0; i < 100000; ++i)
        DM()->GetDataStore(0)->AddSample(1.46582e-3f);
    DM()->GetDataStore(0)->ComputeStatistics();
    Expect({{L"PM:STAT:MIN?;PM:STAT:MEAN?;PM:STAT:MAX?;PM:STAT:SDEV?",
             {L"1.465820E-03", L"1.465820E-03", L"1.465820E-03", L"0.000000E+00"},
             {}}});
}

TEST_F(FilterStatsCommands, StatisticsFollowTheSourcesChannel)
{
    // Channel 1 is emptied here because ResetStore leaves it alone, and the zero mean expected
    // below depends on it.
    DM()->SetStoreRecording(1, 0);
    DM()->ClearStore(1);
    store_test::Fit(0, 1);
    DM()->SetStoreRecording(0, 1);
    DM()->GetDataStore(0)->AddSample(7.0f);
    DM()->GetDataStore(0)->ComputeStatistics();
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 1);
    // COM2 now works on channel 1, so both the mean and the CLEAR concern that store, and the
    // sample in channel 0 has to survive.
    Expect({{L"PM:STAT:MEAN?", {L"0.000000E+00"}, {}}, {L"PM:STAT:CLEAR", {}, {}}});
    EXPECT_EQ(DM()->GetDataStore(0)->GetCount(), 1u);
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 0);
    // A single sample has a deviation of 0; dividing by one less than the count would otherwise
    // mean dividing by zero.
    Expect({{L"PM:STAT:MEAN?;PM:STAT:SDEV?", {L"7.000000E+00", L"0.000000E+00"}, {}}});
}

TEST_F(FilterStatsCommands, StatisticTypeIsInstrumentWide)
{
    Expect({{L"PM:STAT:TYPE 4;PM:STAT:TYPE?", {L"4"}, {}},
            {L"PM:STAT:TYPE 5;PM:STAT:TYPE?", {L"4"}, {201}},
            {L"PM:STAT:TYPE -1", {}, {201}},
            {L"PM:STAT:TYPE", {}, {126}},
            {L"PM:STAT:TYPE X", {}, {106}}});
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 1);
    // Set while COM2 is on channel 1 and read back on channel 0, which would still answer 4 if the
    // type were kept per channel.
    Expect({{L"PM:STAT:TYPE 2", {}, {}}});
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 0);
    Expect({{L"PM:STAT:TYPE?", {L"2"}, {}}});
    EXPECT_EQ(DM()->GetStatType(), STAT_MAX);
}

TEST_F(FilterStatsCommands, ReferenceValueIsScaledByTheUnit)
{
    // Index 5 means unscaled. Each multiplication by 1000 lowers it by one and each by 0.001
    // raises it by one: 0.0025 W becomes 2.5 with index 4, and 5E6 J becomes 5 with index 7. Four
    // steps are the limit either way, so 2E-16 stops at 0.0002 with index 1 and 1E16 at 10000 with
    // index 9. A value in dBm, a zero and a number below the normal float range stay as they are.
    const struct
    {
        enumUnitType units;
        const wchar_t* value;
        // The comparison is exact, so the expected values repeat the single-precision steps one by
        // one; a single multiplication by 1E12 could round differently.
        float ref, scaled;
        int prefix;
    } cases[] = {
        {UNITS_WATTS, L"0.0025", 0.0025f, 2.5f, 4},
        {UNITS_DBM, L"0.0025", 0.0025f, 0.0025f, 5},
        {UNITS_WATTS, L"2E-16", 2e-16f, 2e-16f * 1000.0f * 1000.0f * 1000.0f * 1000.0f, 1},
        {UNITS_JOULES, L"5E6", 5e6f, 5e6f * 0.001f * 0.001f, 7},
        {UNITS_AMPS, L"1E16", 1e16f, 1e16f * 0.001f * 0.001f * 0.001f * 0.001f, 9},
        {UNITS_WATTS, L"0", 0.0f, 0.0f, 5},
        {UNITS_WATTS, L"1E-39", 1e-39f, 1e-39f, 5}, // below the smallest normal float
        {UNITS_VOLTS, L"12.5", 12.5f, 12.5f, 5},
    };
    for (const auto& c : cases)
    {
        DM()->SetUnits(0, c.units);
        // No case uses lux, so the last check of the loop passes only if the command copies the
        // channel's unit to the reference.
        DM()->SetRefUnits(0, UNITS_LUX);
        const std::wstring line = std::wstring(L"PM:REF:VALUE ") + c.value;
        Expect({{line.c_str(), {}, {}}});
        EXPECT_EQ(DM()->GetRefValue(0), c.ref) << CString(c.value).ToUtf8();
        EXPECT_EQ(DM()->GetRefValueScaled(0), c.scaled) << CString(c.value).ToUtf8();
        EXPECT_EQ(DM()->GetRefUnitPrefixIndex(0), c.prefix) << CString(c.value).ToUtf8();
        EXPECT_EQ(DM()->GetRefUnits(0), c.units);
    }
    DM()->SetUnits(0, UNITS_WATTS);
    // Zero is allowed, as the table above shows, but a negative value is not. Each refused line
    // must leave 0.0025 in place, which the last query confirms.
    Expect({{L"PM:REF:VAL 0.0025;PM:REF:VAL?", {L"2.500000E-03"}, {}},
            {L"PM:REF:VAL -1;PM:REF:VAL?", {L"2.500000E-03"}, {201}},
            {L"PM:REF:VAL 1E39", {}, {201}}, // no single-precision number
            {L"PM:REF:VAL", {}, {126}},
            {L"PM:REF:VAL 1,2", {}, {126}},
            {L"PM:REF:VAL 1W", {}, {106}},
            {L"PM:REF:VAL?", {L"2.500000E-03"}, {}}});
}

TEST_F(FilterStatsCommands, ReferenceStoreTakesThePresentReading)
{
    // Readings reach LMV unfiltered and untouched.
    DM()->SetRun(1);
    DM()->SetMode(0, static_cast<enumModes>(1));
    DM()->SetRawMode(0, FALSE);
    DM()->SetZeroOffset(0, 0.0f);
    DM()->SetOffsetUnits(0, UNITS_AMPS);
    DM()->SetResponsivity(0, 1.0f);
    DM()->SetDigitalFilter(0, 0);
    const int range = DM()->GetRange(0);
    // Remembered so that the range can be put back at the end, since the data map outlives this
    // test.
    const float fullScale = DM()->GetRangeFullScale(0, range);
    DM()->SetRangeFullScale(0, range, 1.0f);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetLMV(0, FLT_MAX); // over range
    // Checks the set-up and not the command: if the reading did not arrive unchanged, the results
    // below would say nothing about REF:STORE.
    ASSERT_EQ(DM()->GetLMV(0), FLT_MAX);
    // A value other than zero, so that the 0 expected next must have been written by the command.
    // An over-range reading is stored as 0 and not as FLT_MAX.
    DM()->SetRefValue(0, 5.0f);
    Expect({{L"PM:REF:STORE", {}, {}}});
    EXPECT_EQ(DM()->GetRefValue(0), 0.0f);
    EXPECT_EQ(DM()->GetRefValueScaled(0), 0.0f);
    EXPECT_EQ(DM()->GetRefUnitPrefixIndex(0), 5);

    DM()->SetLMV(0, 0.0025f);
    ASSERT_EQ(DM()->GetLMV(0), 0.0025f);
    // Changed after the reading was set, to show that the reference takes the unit in force when
    // the command runs.
    DM()->SetUnits(0, UNITS_JOULES);
    // Parameters after STO are ignored without an error, unlike those of most commands here, while
    // the query form is refused.
    Expect({{L"PM:REF:STO 1,2;PM:REF:VAL?", {L"2.500000E-03"}, {}}, {L"PM:REF:STO?", {}, {116}}});
    EXPECT_EQ(DM()->GetRefValueScaled(0), 2.5f);
    EXPECT_EQ(DM()->GetRefUnitPrefixIndex(0), 4);
    EXPECT_EQ(DM()->GetRefUnits(0), UNITS_JOULES);
    DM()->SetUnits(0, UNITS_WATTS);
    DM()->SetRangeFullScale(0, range, fullScale);
}

TEST_F(FilterStatsCommands, DetectorTemperature)
{
    // The two channels get different temperatures, so each reply shows which channel it was read
    // from.
    DM()->SetDetectorTemp(0, 25.12f);
    DM()->SetDetectorTemp(1, -3.5f);
    Expect({{L"PM:TEMP?;PM:T?", {L"2.512000E+01", L"2.512000E+01"}, {}},
            {L"PM:T 1", {}, {116}},
            {L"PM:TEMP", {}, {116}}});
    // No need to switch back: SetUp returns COM2 to channel 0 before each test.
    remote_test::Executive()->SetChannel(COMM_PORT_COM2, 1);
    Expect({{L"PM:T?", {L"-3.500000E+00"}, {}}});
}
