/*
 * Drives the amplifier and calibration commands as a host on COM2 would, and checks the replies,
 * the queued errors, the record in memory and the simulated board behind it. The suite attaches
 * one board and one simulated clock for all its tests; each test then points the data map at
 * channel 0's own record and analog board. Most lines go through Run or RunCases straight to the
 * command executive, while FromPort feeds raw bytes through the port's line assembly. Calibration
 * steps go on after their command returns, so a test waits until the analog board is idle before
 * it looks at their results. Tests that write the EEPROM erase it again, because the chip's
 * contents outlive a single test.
 */
#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/AnalogBoard.h"
#include "instrument/I2CInterface.h"
#include "instrument/LookupTable.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/text/CodePage.h"
#include "remote/CommIO.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/AmplifierCommands.h"

#include <cfloat>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

using Case = remote_test::LineCase;

// A host on COM2 at channel A's analog board. The board record and calibration-step
// object are the channel's own, in the data map; the record is put back after each test.
class AmplifierCommands : public ::testing::Test
{
protected:
    // Runs once for the suite. The board has to be attached before the expanders are reset, since
    // the reset goes out over the bus to the board's chips.
    static void SetUpTestSuite()
    {
        s_dir = remote_test::FreshDataFolder("ze_amp_commands");
        // The I2C waits run on the clock: simulated, they cost nothing.
        platform::clock::SetSimulated(true);
        s_board = new board::Board();
        s_board->Attach();
        // As at start-up: the bus set up, the expanders at their defaults.
        CI2CInterface::GetInstance()->ResetExpanders(0);
        CI2CInterface::GetInstance()->ResetExpanders(1);
        Executive(); // with the keyword table and the recording sinks
    }
    // Waits for the analog board first, because work still running there uses both the clock and
    // the attached board. The board is detached before it is deleted, so nothing is left attached
    // to freed memory.
    static void TearDownTestSuite()
    {
        CAnalogBoard::GetInstance(0)->WaitUntilIdle();
        platform::clock::SetSimulated(false);
        s_board->Detach();
        delete s_board;
        std::filesystem::remove_all(s_dir);
    }
    // Empties the reply sinks and the error queue so that a test sees only what its own lines
    // cause. The data map's pointers are saved before they are replaced, and the record is saved
    // by value, as its text and its pulse gain.
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        Executive()->SetChannel(COMM_PORT_COM2, 0);
        CDataManager* dm = CDataManager::GetInstance();
        m_saved[0] = dm->GetAmplifierData(0);
        m_saved[1] = dm->GetAmplifierData(1);
        m_savedBoard = dm->GetAnalogBoard(0);
        m_amp = CAmplifierData::GetInstance(0, FALSE);
        // Kept as code page bytes, the form ParseEEPROMText takes when TearDown puts the record
        // back.
        m_text = cp1252::FromWide(m_amp->GetEEPROMText().str());
        m_gain = m_amp->GetPlsCalGain();
        m_calBoard = CAnalogBoard::GetInstance(0);
        dm->SetAmplifierData(0, m_amp);
        dm->SetAnalogBoard(0, m_calBoard);
    }
    // Undoes SetUp in the record first, then in the data map. COM2 goes back to channel 0 because
    // a test may have moved it to channel 1.
    void TearDown() override
    {
        CDataManager* dm = CDataManager::GetInstance();
        m_amp->ParseEEPROMText(m_text.c_str(), m_text.size());
        // Seventeen significant digits are enough to give back any double exactly, so the gain
        // does not drift from test to test.
        m_amp->SetPlsCalGain(CString::Formatted(L"%.17g", m_gain));
        dm->SetAmplifierData(0, m_saved[0]);
        dm->SetAmplifierData(1, m_saved[1]);
        dm->SetAnalogBoard(0, m_savedBoard);
        Executive()->SetChannel(COMM_PORT_COM2, 0);
    }

    // The replies of one line sent on COM2, and the errors it left (oldest first).
    std::pair<Replies, Errors> Run(const wchar_t* line)
    {
        return remote_test::RunLine(line);
    }
    void RunCases(std::vector<Case> cases)
    {
        remote_test::ExpectLines(cases);
    }
    // For lines that should give one reply and no error. Any other number of replies returns a
    // text such as <0 replies>, so the caller's comparison fails and shows the count.
    std::wstring Reply1(const wchar_t* line)
    {
        auto [replies, errors] = Run(line);
        EXPECT_EQ(errors, Errors{}) << CString(line).ToUtf8();
        return replies.size() == 1 ? replies[0]
                                   : L"<" + std::to_wstring(replies.size()) + L" replies>";
    }
    // The chip's contents themselves, so a test can set or check them without going through the
    // commands under test.
    board::BoardEeprom& Eeprom() { return s_board->Analog(0)->Eeprom(); }
    // Sets channel 0's LMV value in the data map, the reading that PM:CAL:PULSE scales against.
    // TearDown does not put it back.
    void SetLMV(float v)
    {
        CDataManager::GetInstance()->LookupAs<float>(0, CString(L"LMV"))->SetValue(v);
    }

    // Static because SetUpTestSuite fills them before any test object exists.
    static std::filesystem::path s_dir;
    static board::Board* s_board;
    CAmplifierData* m_amp = nullptr;
    CAnalogBoard* m_calBoard = nullptr;
    // Borrowed pointers from the data map, held only to be put back; the fixture does not delete
    // them.
    CAmplifierData* m_saved[2] = {};
    CAnalogBoard* m_savedBoard = nullptr;
    std::string m_text;
    double m_gain = 0.0;
};
std::filesystem::path AmplifierCommands::s_dir;
board::Board* AmplifierCommands::s_board = nullptr;

// Copies by length, so a NUL inside the text is kept as a byte.
std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}
} // namespace

TEST_F(AmplifierCommands, FormsAndChecks)
{
    // Each line must give no reply and exactly one error. 116 answers a command used in a form it
    // does not have, such as a query of a set-only command; 126 answers too few or too many
    // parameters; 106 a parameter that is not the number asked for, which includes 1.5 where an
    // integer is wanted; 201 a number outside the permitted range.
    RunCases({
        {L"PM:CAL:READY 1", {}, {116}},
        {L"PM:CAL:VA?", {}, {116}},
        {L"PM:CAL:IA?", {}, {116}},
        {L"PM:CAL:EE_READ", {}, {116}},
        {L"PM:CAL:SAVE?", {}, {116}},
        {L"PM:CAL:WR_ALL_AM_EE?", {}, {116}},
        {L"PM:CAL:RAM_READ", {}, {116}},
        {L"PM:CAL:ADC 1", {}, {116}},
        {L"PM:CAL:DEFAULT?", {}, {116}},
        {L"PM:AMP:MODE", {}, {126}},
        {L"PM:AMP:MODE 1,0", {}, {126}},
        {L"PM:AMP:MODE X", {}, {106}},
        {L"PM:AMP:U25 3", {}, {126}},
        {L"PM:AMP:U25 3,1,1", {}, {126}},
        {L"PM:AMP:U25 3,X", {}, {106}},
        {L"PM:AMP:U22 Y,1", {}, {106}},
        {L"PM:CAL:STATE", {}, {126}},
        {L"PM:CAL:STATE A", {}, {106}},
        {L"PM:CAL:U54A", {}, {126}},
        {L"PM:CAL:U54B 1.5", {}, {106}},
        {L"PM:CAL:VA 1,2", {}, {126}},
        {L"PM:CAL:VA X,1,2", {}, {106}},
        // The record holds ranges 0 to 7.
        {L"PM:CAL:VA 8,1,2", {}, {201}},
        {L"PM:CAL:IA -1,1,2", {}, {201}},
    });
}

// A calibration command whose parameter is missing or no number leaves the whole
// record as it was and queues the check's error.
TEST_F(AmplifierCommands, MissingOrNonNumericParametersChangeNothing)
{
    // With a usable reading in place, PM:CAL:PULSE would change the gain if it took a bad
    // parameter. At zero it changes nothing anyway, and the check would prove nothing.
    SetLMV(4.0f);
    const Case cases[] = {
        {L"PM:CAL:PULSE", {}, {126}},        {L"PM:CAL:PULSE ABC", {}, {106}},
        {L"PM:CAL:PULSE 1,2", {}, {126}},    {L"PM:CAL:PULSE INF", {}, {106}},
        {L"PM:CAL:VA 2,ABC,0", {}, {106}},   {L"PM:CAL:VA 2,1E-6,X", {}, {106}},
        {L"PM:CAL:IA 7,INF,NAN", {}, {106}}, {L"PM:CAL:PN", {}, {126}},
        {L"PM:CAL:SN", {}, {126}},           {L"PM:CAL:DATE", {}, {126}},
    };
    for (const Case& c : cases)
    {
        // Taken anew for each line, so a failure points at the one command that changed the
        // record.
        const std::wstring before = m_amp->GetEEPROMText().str();
        remote_test::ExpectLines({c});
        EXPECT_EQ(m_amp->GetEEPROMText().str(), before) << CString(c.line).ToUtf8();
    }
    SetLMV(0.0f);
}

TEST_F(AmplifierCommands, AmplifierModeGoesToTheDataMapAndTheBoard)
{
    // One line carries the setting and its query, separated by a semicolon, so the reply shows the
    // value just set.
    RunCases({{L"PM:AMP:MODE 1;PM:AMP:MODE?", {L"1"}, {}}});
    EXPECT_EQ(CI2CInterface::GetInstance()->GetAmpMode(0), I2C_AMP_VOLTAGE);
    // The two modes drive several U23 outputs, not one: 0x80 is bit 7 alone and 0x78 is bits 3 to
    // 6, so bits 3 to 7 all change over between them.
    EXPECT_EQ(s_board->Analog(0)->Expander(CI2CInterface::kU23)->Output(), 0x80);
    RunCases({{L"PM:AMP:MODE 0;PM:AMP:MODE?", {L"0"}, {}}});
    EXPECT_EQ(s_board->Analog(0)->Expander(CI2CInterface::kU23)->Output(), 0x78);
}

TEST_F(AmplifierCommands, ExpanderBitsAreSetAndClearedOneByOne)
{
    struct Row
    {
        const wchar_t* keyword;
        BYTE address;
    };
    for (const Row& row :
         {Row{L"PM:AMP:U22", CI2CInterface::kU22}, Row{L"PM:AMP:U23", CI2CInterface::kU23},
          Row{L"PM:AMP:U25", CI2CInterface::kU25}, Row{L"PM:AMP:U26", CI2CInterface::kU26}})
    {
        const std::wstring k = row.keyword;
        auto line = [&](const wchar_t* params) { return k + L" " + params; };
        // The query answers in hexadecimal with a leading 0x; this value is put back at the end of
        // the round.
        const std::wstring before = Reply1((k + L"?").c_str());
        // Clears all eight bits first, so the values expected below do not depend on what earlier
        // tests left.
        for (int bit = 0; bit < 8; ++bit)
            Run((k + L" " + std::to_wstring(bit) + L",0").c_str());
        // From 0, setting bit 3 gives 0x8 and setting bit 1 through 257 gives 0xa; the tries at
        // bits 8 and 255 in between change nothing and queue no error. Clearing bit 3 then leaves
        // 0x2. The strings behind the c_str() pointers are temporaries that live until this whole
        // call ends, so the list must not be moved into a variable of its own.
        RunCases({
            {line(L"3,1").c_str(), {}, {}},
            {(k + L"?").c_str(), {L"0x8"}, {}},
            {line(L"257,1").c_str(), {}, {}}, // bit 1: 257 modulo 256
            {line(L"8,1").c_str(), {}, {}},   // no such bit
            {line(L"-1,1").c_str(), {}, {}},  // 255: no such bit either
            {(k + L"?").c_str(), {L"0xa"}, {}},
            {line(L"3,2").c_str(), {}, {}}, // any flag but 1 clears
        });
        EXPECT_EQ(Reply1((k + L"?").c_str()), L"0x2") << CString(k).ToUtf8();
        EXPECT_EQ(s_board->Analog(0)->Expander(row.address)->Output(), 0x02) << CString(k).ToUtf8();
        // Back to the shadow as it was.
        const unsigned old = std::stoul(before.substr(2), nullptr, 16);
        // Writes every bit, set or clear, because a command changes just one. With a saved 0xa,
        // bits 1 and 3 are set and the other six cleared.
        for (int bit = 0; bit < 8; ++bit)
            Run((k + L" " + std::to_wstring(bit) + ((old >> bit) & 1 ? L",1" : L",0")).c_str());
        EXPECT_EQ(Reply1((k + L"?").c_str()), before);
    }
}

TEST_F(AmplifierCommands, IdentityTextsOfTheRecord)
{
    // A snapshot of the chip, compared at the end to show that setting identity texts does not
    // write it.
    const auto eeprom = Eeprom().Contents();
    // Texts are stored in capitals, and the revision becomes A when none is given. For the serial
    // number x1234,5 only the part before the comma is kept. A serial number command without a
    // parameter queues 126 and leaves X1234, so the query after it on the same line still answers.
    RunCases({
        {L"PM:CAL:PN 90015999;PM:CAL:PN?", {L"90015999"}, {}},
        {L"PM:CAL:RN c;PM:CAL:RN?", {L"C"}, {}},
        {L"PM:CAL:RN;PM:CAL:RN?", {L"A"}, {}},
        {L"PM:CAL:SN x1234,5;PM:CAL:SN?", {L"X1234"}, {}},
        {L"PM:CAL:DATE 01jan2027;PM:CAL:DATE?", {L"01JAN2027"}, {}},
        {L"PM:CAL:SN;PM:CAL:SN?", {L"X1234"}, {126}},
        // A ':' would start a section of the EEPROM text: refused, nothing changes.
        {L"PM:CAL:PN 12:34;PM:CAL:PN?", {L"90015999"}, {201}},
    });
    EXPECT_EQ(m_amp->GetCalDate(), L"01JAN2027");
    // Only the record in memory changes.
    EXPECT_EQ(Eeprom().Contents(), eeprom);
}

// The four identity texts share what the widest numbers leave of the 1023 bytes the
// EEPROM text is read back with; a text past that, or one that would break a line of
// the bins, is refused and the record keeps its text.
TEST_F(AmplifierCommands, IdentityTextsTheEepromTextCannotHoldAreRefused)
{
    // With 240 characters of part number, 1 of revision and 9 of date, the serial number may have
    // 150, which makes 400 in all. One S more is refused, and so is the revision AB, which would
    // bring the sum to 401. The two dates with control characters are shorter than the one they
    // would replace, so length is not why they are refused.
    const std::wstring pn(240, L'P');
    const std::wstring fits(150, L'S');
    RunCases({
        {(L"PM:CAL:PN " + pn).c_str(), {}, {}},
        {L"PM:CAL:RN A;PM:CAL:DATE 12MAR2008;PM:CAL:SN 21084", {}, {}},
        {(L"PM:CAL:SN " + std::wstring(240, L'S') + L";PM:CAL:SN?").c_str(), {L"21084"}, {201}},
        {(L"PM:CAL:SN " + fits + L"S;PM:CAL:SN?").c_str(), {L"21084"}, {201}},
        {(L"PM:CAL:SN " + fits + L";PM:CAL:SN?").c_str(), {fits}, {}},
        {L"PM:CAL:RN AB;PM:CAL:RN?", {L"A"}, {201}},
        {L"PM:CAL:DATE 12\nMAR;PM:CAL:DATE?", {L"12MAR2008"}, {201}},
        {L"PM:CAL:DATE 12\tMAR;PM:CAL:DATE?", {L"12MAR2008"}, {201}},
    });
    // The widest numbers too: the text still reads back whole after a save.
    for (int r = 0; r < CAmplifierData::kRanges; ++r)
        for (const wchar_t* keyword : {L"PM:CAL:VA ", L"PM:CAL:IA "})
            RunCases({{(keyword + std::to_wstring(r) + L",-1.797693E+308,-1.797693E+308").c_str(),
                       {},
                       {}}});
    // Starts from an erased chip, so what is read back can only come from this save.
    Eeprom().Erase();
    RunCases({{L"PM:CAL:SAVE", {}, {}}});
    // A second record object filled from the EEPROM, not the channel's own one, so the comparison
    // covers the whole way through the chip.
    CAmplifierData readBack(0, TRUE);
    EXPECT_EQ(readBack.GetEEPROMText().str(), m_amp->GetEEPROMText().str());
    EXPECT_EQ(readBack.GetSerNumber(), CString(fits));
    EXPECT_DOUBLE_EQ(readBack.GetPlsCalGain(), m_amp->GetPlsCalGain());
    Eeprom().Erase();
}

TEST_F(AmplifierCommands, AChannelWithoutBoardDataGives115)
{
    CDataManager::GetInstance()->SetAmplifierData(1, nullptr);
    // SetUp saves both amplifier records but only channel 0's board, so this test has to keep
    // channel 1's board and put it back itself.
    CAnalogBoard* boardB = CDataManager::GetInstance()->GetAnalogBoard(1);
    CDataManager::GetInstance()->SetAnalogBoard(1, nullptr);
    // Lines sent on COM2 now act on channel 1, which has neither record nor board; queries and
    // settings alike must answer 115.
    Executive()->SetChannel(COMM_PORT_COM2, 1);
    RunCases({
        {L"PM:CAL:PN?", {}, {115}},
        {L"PM:CAL:RN X", {}, {115}},
        {L"PM:CAL:VA 1,1,1", {}, {115}},
        {L"PM:CAL:PULSE?", {}, {115}},
        {L"PM:CAL:DEFAULT", {}, {115}},
        {L"PM:CAL:STATE 0", {}, {115}},
        {L"PM:CAL:READY?", {}, {115}},
        {L"PM:CAL:RAM_READ?", {}, {115}},
        {L"PM:CAL:SAVE", {}, {115}},
    });
    CDataManager::GetInstance()->SetAnalogBoard(1, boardB);
}

TEST_F(AmplifierCommands, TrimsAreTakenModulo256)
{
    // 300 - 256 = 44, and -1 + 256 = 255. Neither value is an error.
    RunCases({
        {L"PM:CAL:U54A 300;PM:CAL:U54A?", {L"44"}, {}},
        {L"PM:CAL:U54B -1;PM:CAL:U54B?", {L"255"}, {}},
    });
    // Both trims sit in one potentiometer chip: U54A moves wiper 0 and U54B wiper 1.
    EXPECT_EQ(s_board->Analog(0)->Pot(CI2CInterface::kPot2E)->Wiper(0), 44);
    EXPECT_EQ(s_board->Analog(0)->Pot(CI2CInterface::kPot2E)->Wiper(1), 255);
}

TEST_F(AmplifierCommands, GainsAndOffsetsPerRange)
{
    // The first parameter is the range, the second its gain and the third its offset; VA sets the
    // voltage side and IA the current side.
    RunCases({
        {L"PM:CAL:VA 2,1.5E-6,-2.5E-1", {}, {}},
        {L"PM:CAL:IA 7,3.25E-7,4E-2", {}, {}},
    });
    EXPECT_DOUBLE_EQ(m_amp->GetVoltAmpGain(2), 1.5e-6);
    EXPECT_DOUBLE_EQ(m_amp->GetVoltAmpOffset(2), -0.25);
    EXPECT_DOUBLE_EQ(m_amp->GetCurrAmpGain(7), 3.25e-7);
    EXPECT_DOUBLE_EQ(m_amp->GetCurrAmpOffset(7), 0.04);

    // Decimal numbers only; one that overflows changes nothing.
    RunCases({
        {L"PM:CAL:VA 2,INF,NAN", {}, {106}},
        {L"PM:CAL:IA 7,1E999,0", {}, {201}},
        {L"PM:CAL:IA 7,0,-1E999", {}, {201}},
    });
    EXPECT_DOUBLE_EQ(m_amp->GetVoltAmpGain(2), 1.5e-6);
    EXPECT_DOUBLE_EQ(m_amp->GetVoltAmpOffset(2), -0.25);
    EXPECT_DOUBLE_EQ(m_amp->GetCurrAmpGain(7), 3.25e-7);
    EXPECT_DOUBLE_EQ(m_amp->GetCurrAmpOffset(7), 0.04);
}

// The measurement thread reads a range's gain and offset while a host calibrates that
// range: every pair it reads is one the host sent, never one's gain with the other's
// offset.
TEST_F(AmplifierCommands, GainAndOffsetOfARangeAreReadAsOnePair)
{
    const wchar_t* const lines[2] = {L"PM:CAL:VA 3,1E-5,-2", L"PM:CAL:VA 3,2E-5,-4"};
    // Puts one of the two known pairs in place before the reader starts; otherwise its first reads
    // could find the old values and count as mixed.
    ASSERT_EQ(Run(lines[1]), (std::pair<Replies, Errors>{}));
    int mixed = 0;
    double g = 0.0, o = 0.0;
    // As the measurement thread.
    auto read = [&]
    {
        m_amp->GetAmp(TRUE, 3, g, o);
        // Exact comparison is meant here: the values come from the same decimal numbers as the
        // commands. A gain of 1e-5 with an offset of -4 would be a torn pair and add one.
        mixed += !((g == 1e-5 && o == -2.0) || (g == 2e-5 && o == -4.0));
    };
    const auto run = remote_test::SendWhileReading(lines, 400, read);
    EXPECT_EQ(run.failedLines, 0);
    // Without a single read the count of mixed pairs would be zero for no reason.
    EXPECT_GT(run.reads, 0);
    EXPECT_EQ(mixed, 0);
    // The last line sent was the second one, so its pair must remain.
    m_amp->GetAmp(TRUE, 3, g, o);
    EXPECT_EQ(g, 2e-5);
    EXPECT_EQ(o, -4.0);
}

TEST_F(AmplifierCommands, CalibrationStepsStoreTheTrimsOfThePreviousStep)
{
    CDataManager* dm = CDataManager::GetInstance();
    Run(L"PM:CAL:STATE 0");
    // A step goes on after its command has returned. READY? answers 1, and trims can be relied on,
    // once the board is idle.
    m_calBoard->WaitUntilIdle();
    RunCases({
        {L"PM:CAL:READY?;PM:CAL:STATE?", {L"1", L"0"}, {}},
        {L"PM:CAL:U54B 100;PM:CAL:STATE 1", {}, {}},
    });
    EXPECT_EQ(dm->GetCalibration(), 1);
    m_calBoard->WaitUntilIdle();
    // Moving from step 0 to step 1 stored the trim set during step 0: U54B at 100 became output
    // offset 0. The record's text shows it as A100 in the COMMON section.
    EXPECT_EQ(m_amp->GetOutputOffset(0), 100);
    EXPECT_NE(Reply1(L"PM:CAL:RAM_READ?").find(L":COMMON;A100;"), std::wstring::npos);
    // A step number past 32 bits is held as the largest one, not wrapped into -1.
    RunCases({{L"PM:CAL:STATE 99999999999999999999;PM:CAL:STATE?", {L"2147483647"}, {}}});
    // A huge step number still counts as calibrating; it is -1 below that ends it and brings the
    // flag back to 0.
    EXPECT_EQ(dm->GetCalibration(), 1);
    RunCases({{L"PM:CAL:STATE -1;PM:CAL:STATE?", {L"-1"}, {}}});
    m_calBoard->WaitUntilIdle();
    EXPECT_EQ(dm->GetCalibration(), 0);
}

TEST_F(AmplifierCommands, EepromTextEndsAtItsNulOrTheFirstErasedCell)
{
    struct Row
    {
        // A std::string and not a pointer, because one row has a NUL in the middle; that row gives
        // its length of 5 explicitly, or the text would end at AB.
        std::string contents;
        std::wstring reply;
    };
    // The reply stops at the first NUL or erased cell. For the 1100 x characters neither comes in
    // time: 1024 bytes are read and the last is made the end, which leaves 1023.
    const Row rows[] = {
        {":GENERAL;P1;RA", L":GENERAL;P1;RA"},              // then erased cells
        {std::string("AB\0CD", 5), L"AB"},                  // NUL first
        {"1 \xB5W", L"1 \u00B5W"},                          // system code page
        {std::string(1100, 'x'), std::wstring(1023, L'x')}, // the last byte read is forced to 0
        {"", L""},
    };
    for (const Row& r : rows)
    {
        Eeprom().SetContents(Bytes(r.contents));
        EXPECT_EQ(Reply1(L"PM:CAL:EE_READ?"), r.reply) << r.contents.substr(0, 20);
    }
    Eeprom().Erase();
}

TEST_F(AmplifierCommands, SaveWritesTheRecordsTextIntoTheEeprom)
{
    // On an erased chip the EE_READ? below can find only what this save wrote.
    Eeprom().Erase();
    Run(L"PM:CAL:PN 777;PM:CAL:SAVE");
    const std::wstring text = Reply1(L"PM:CAL:RAM_READ?");
    EXPECT_EQ(text, m_amp->GetEEPROMText().str());
    EXPECT_NE(text.find(L":GENERAL;P777;"), std::wstring::npos);
    EXPECT_EQ(Reply1(L"PM:CAL:EE_READ?"), text);
    Eeprom().Erase();
}

namespace
{
// Bytes from a host on COM2, through the port's line assembly (no device: no echo).
void FromPort(const std::string& bytes)
{
    // Takes the way of a real port, where bytes are gathered into a line until the CR; Run hands
    // over finished lines and would skip that step.
    CCommIO port(COMM_PORT_COM2, nullptr, FALSE);
    port.HandleBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}
} // namespace

// A NUL from a host ends the line's text: what follows it on the line is not stored,
// so no NUL reaches the board's EEPROM text.
TEST_F(AmplifierCommands, ANulFromAHostEndsTheLine)
{
    using namespace std::string_literals;
    struct Row
    {
        std::string bytes;
        const wchar_t* query;
        std::wstring want;
    };
    // The s suffix keeps the NULs, since a plain literal would be cut at the first. An octal
    // escape takes at most three digits, so \00084 is one NUL followed by the characters 84. In
    // the third row the second DATE command stands after the NUL, so it is not run and the date
    // stays 01JAN2027.
    const Row rows[] = {
        {"PM:CAL:SN 21\00084\r"s, L"PM:CAL:SN?", L"21"},
        {"PM:CAL:PN 9001\0\0\0\r"s, L"PM:CAL:PN?", L"9001"},
        {"PM:CAL:DATE 01JAN2027;PM:CAL:SN 5\0;PM:CAL:DATE X\r"s, L"PM:CAL:DATE?", L"01JAN2027"},
    };
    for (const Row& r : rows)
    {
        remote_test::DrainErrors();
        FromPort(r.bytes);
        EXPECT_EQ(remote_test::TakeErrors(), Errors{}) << r.bytes;
        EXPECT_EQ(Reply1(r.query), r.want) << r.bytes;
    }
    Eeprom().Erase();
    // Two lines in one block of bytes: the NUL ends only the first, and the save after the CR
    // still runs.
    FromPort("PM:CAL:SN 21\00084\rPM:CAL:SAVE\r"s);
    const auto contents = Eeprom().Contents();
    const std::string text = cp1252::FromWide(m_amp->GetEEPROMText().str());
    // Stops the test here if the chip holds too little, as the checks below read up to and
    // including the byte after the text.
    ASSERT_GT(contents.size(), text.size());
    // The whole text, then the one NUL that ends it.
    EXPECT_EQ(std::string(contents.begin(), contents.begin() + static_cast<long>(text.size())),
              text);
    EXPECT_EQ(contents[text.size()], 0);
    EXPECT_NE(text.find(";S21;D"), std::string::npos) << text;
    Eeprom().Erase();
}

TEST_F(AmplifierCommands, RawEepromFileFromTheDrive)
{
    Eeprom().Erase();
    std::filesystem::remove_all(s_dir / "Hard Disk");
    // With no drive folder there is no file to read, and the command answers 126, although no
    // parameter is missing.
    RunCases({{L"PM:CAL:WR_ALL_AM_EE", {}, {126}}});
    std::filesystem::create_directories(s_dir / "Hard Disk");
    // The file's text goes into the chip as it stands, and EE_READ? returns it unchanged.
    ASSERT_TRUE(platform::fs::ReplaceFileAtomically(L"\\Hard Disk\\EE1.TXT", ":GENERAL;PFILE"));
    RunCases({
        {L"PM:CAL:WR_ALL_AM_EE", {}, {}},
        {L"PM:CAL:EE_READ?", {L":GENERAL;PFILE"}, {}},
    });
    std::filesystem::remove_all(s_dir / "Hard Disk");
    Eeprom().Erase();
}

TEST_F(AmplifierCommands, LastAdcCount)
{
    // The count is put in the data map directly for channel 0, so the query is checked without a
    // measurement running.
    CDataManager::GetInstance()->SetLMC(0, 31007);
    EXPECT_EQ(Reply1(L"PM:CAL:ADC?"), L"31007");
}

TEST_F(AmplifierCommands, DefaultsGoToTheEepromAndTheUserBinsAreDeleted)
{
    // Bin 0 is written along with bins 1 to 5 to show that the command deletes the latter and
    // leaves bin 0 alone.
    for (int bin = 0; bin <= 5; ++bin)
        ASSERT_TRUE(platform::fs::ReplaceFileAtomically(
            CString::Formatted(L"\\Flash\\UsrCfg%d.txt", bin).GetString(), "x"));
    // Moves the record away from its defaults first, so that their return can be seen in the part
    // number and the gain.
    Run(L"PM:CAL:PN 1;PM:CAL:VA 0,9,9");
    RunCases({{L"PM:CAL:DEFAULT", {}, {}}});
    EXPECT_EQ(m_amp->GetPartNumber(), L"90015912");
    EXPECT_NE(m_amp->GetVoltAmpGain(0), 9.0);
    EXPECT_EQ(Reply1(L"PM:CAL:EE_READ?"), m_amp->GetEEPROMText().str());
    EXPECT_TRUE(platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt").has_value());
    for (int bin = 1; bin <= 5; ++bin)
        EXPECT_FALSE(
            platform::fs::ReadFile(CString::Formatted(L"\\Flash\\UsrCfg%d.txt", bin).GetString())
                .has_value())
            << bin;
    Eeprom().Erase();
}

TEST_F(AmplifierCommands, PulseGainMakesTheReadingOfTheMomentTheGivenValue)
{
    CLookupTable* lut = CLookupTable::GetInstance(0);
    // The lookup table's pulse scale is the negative of the record's gain; the two are set as a
    // matching pair because the command must change both together.
    m_amp->SetPlsCalGain(L"2.004");
    lut->m_pulseScale = -2.004f;
    EXPECT_EQ(Reply1(L"PM:CAL:PULSE?"), L"2.004000e+00");

    // No reading, or none that can be scaled: nothing changes.
    for (float lmv : {0.0f, FLT_MIN / 2, -FLT_MIN, FLT_MAX, -FLT_MAX})
    {
        SetLMV(lmv);
        // A 1.0 that was accepted would change the gain, so an unchanged reply shows the reading
        // was passed over. The command also queues no error in these cases.
        RunCases({{L"PM:CAL:PULSE 1.0;PM:CAL:PULSE?", {L"2.004000e+00"}, {}}});
        EXPECT_EQ(lut->m_pulseScale, -2.004f);
    }

    SetLMV(4.0f);
    // The gain is scaled by wanted value over present reading: 2.004 * 3 / 4 = 1.503. The lookup
    // table follows with -1.503.
    RunCases({{L"PM:CAL:PULSE 3;PM:CAL:PULSE?", {L"1.503000e+00"}, {}}});
    EXPECT_FLOAT_EQ(lut->m_pulseScale, -1.503f);
    // The same input now reads 3.
    EXPECT_FLOAT_EQ(lut->m_pulseScale * (4.0f / -2.004f), 3.0f);
    // TearDown restores the gain in the record but not the lookup table, so the scale is set back
    // here.
    lut->m_pulseScale = -2.004f;
}
