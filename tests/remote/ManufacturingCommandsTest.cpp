#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "instrument/AmplifierData.h"
#include "instrument/FlashInterface.h"
#include "platform/fs/FileSystem.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/ManufacturingCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

using Case = remote_test::LineCase;

// A host on COM2 with a board and a data folder of its own; the identity, debug flag
// and board records are put back after each test.
class ManufacturingCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = remote_test::FreshDataFolder("ze_mfg_commands");
        s_board = new board::Board();
        s_board->Attach();
        Executive(); // with the keyword table and the recording sinks
    }
    static void TearDownTestSuite()
    {
        s_board->Detach();
        delete s_board;
        std::filesystem::remove_all(s_dir);
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        Executive()->SetChannel(COMM_PORT_COM2, 0);
        CDataManager* dm = CDataManager::GetInstance();
        m_serial = dm->GetInstrumentSerialNumber();
        m_model = dm->GetInstrumentModel();
        m_identity = dm->GetIdentity();
        m_amp[0] = dm->GetAmplifierData(0);
        m_amp[1] = dm->GetAmplifierData(1);
        m_debug = GetILDebug();
    }
    void TearDown() override
    {
        CDataManager* dm = CDataManager::GetInstance();
        dm->SetInstrumentSerialNumber(m_serial);
        dm->SetInstrumentModel(m_model);
        dm->SetIdentity(m_identity);
        dm->SetAmplifierData(0, m_amp[0]);
        dm->SetAmplifierData(1, m_amp[1]);
        SetILDebug(m_debug);
        Executive()->SetChannel(COMM_PORT_COM2, 0);
    }

    // The replies of one line sent on COM2, and the errors it left (oldest first).
    std::pair<Replies, Errors> Run(const wchar_t* line)
    {
        return remote_test::RunLine(line);
    }
    void RunCases(std::vector<Case> cases)
    {
        // Rows run in order against the same state, so a later row may depend on an earlier one.
        remote_test::ExpectLines(cases);
    }

    static std::filesystem::path s_dir;
    static board::Board* s_board;
    CString m_serial, m_model, m_identity;
    CAmplifierData* m_amp[2] = {};
    BOOL m_debug = FALSE;
};
std::filesystem::path ManufacturingCommands::s_dir;
board::Board* ManufacturingCommands::s_board = nullptr;

std::wstring Hex(std::uint32_t v)
{
    // Room for "0x", eight digits and the terminator, 11 characters at most. Leading zeros are not
    // printed, so 0 gives "0x0".
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return CString(text).str();
}

// The status text for a port with nothing set. It begins with a space, which has to be cut off
// when error names come first.
const std::wstring kIdleComStat = L" comstat.fCtsHold: 0\r\ncomstat.fDsrHold: 0\r\n"
                                  L"comstat.fRlsdHold: 0\r\ncomstat.fXoffHold: 0\r\n"
                                  L"comstat.fXoffSent: 0\r\ncomstat.fEof: 0\r\n"
                                  L"comstat.fTxim: 0\r\ncomstat.cbInQue: 0\r\n"
                                  L"comstat.cbOutQue: 0\r\n";
} // namespace

TEST_F(ManufacturingCommands, FormsAndChecks)
{
    // The rows separate the kinds of refusal. 116 is a form the command does not take, 126 a wrong
    // number of parameters, 106 text that is not hexadecimal (a bare "0X" included), 115 an
    // address that is not accepted and 201 a value over 32 bits. 108800000 would wrap to 08800000,
    // an address that reads fine elsewhere, so the wrapped result would be noticed.
    RunCases({
        {L"MFG:COMSTAT 1", {}, {116}},
        {L"MEM:READ 8800000", {}, {116}},
        {L"MEM:READ?", {}, {126}},
        {L"MEM:READ? 8800000,4", {}, {126}},
        {L"MEM:READ? 30000000", {}, {115}},
        {L"MEM:READ? FFFFFFFF", {}, {115}},
        // Past 32 bits is no address, not a wrapped one.
        {L"MEM:READ? 108800000", {}, {115}},
        {L"MEM:READ? G8800000", {}, {106}},
        {L"MEM:READ? 0X", {}, {106}},
        {L"MEM:WRITE? A1FFC000", {}, {116}},
        {L"MEM:WRITE A1FFC000", {}, {126}},
        {L"MEM:WRITE A1FFC000,1,2", {}, {126}},
        {L"MEM:WRITE 30000000,1", {}, {115}},
        {L"MEM:WRITE A1FFC000,1Z", {}, {106}},
        {L"MEM:WRITE A1FFC000,100000000", {}, {201}},
        {L"DIG:IDN 1", {}, {116}},
        {L"AMP:IDN 1", {}, {116}},
        {L"PM:VERSION 1", {}, {116}},
        {L"VF", {}, {116}},
    });
}

TEST_F(ManufacturingCommands, MemoryReadsAndWritesPhysicalWords)
{
    s_board->GetFpga().SetVersion(0x35);
    s_board->GetFpga().SetHeadConnected(0, true);
    s_board->GetFpga().SetHeadConnected(1, false);
    const std::wstring status = Hex(s_board->GetFpga().Status());
    // The later rows compare against this text, so the test stops here if the model does not give
    // the expected status.
    ASSERT_EQ(status, L"0x6a0080"); // lower-case digits
    // Addresses may carry "0x", "0X" or no prefix and may drop leading zeros. The write to 8A00000
    // gives no reply, so its effect is checked on the board model below.
    RunCases({
        {L"MEM:READ? 8800000", {status}, {}},
        {L"MEM:READ? 0x08800000", {status}, {}},
        {L"MEM:WRITE A1FFC010,DEADBEEF;MEM:READ? A1FFC010", {L"0xdeadbeef"}, {}},
        {L"MEM:WRITE 0XA1FFC010,0;MEM:READ? A1FFC010", {L"0x0"}, {}},
        {L"MEM:WRITE 8A00000,1234", {}, {}},
    });
    // Shows that the write reached the register behind the address and not just a memory cell that
    // can be read back.
    EXPECT_EQ(s_board->GetFpga().Holdoff(0), 0x1234u);
    // The board is shared by the suite, so the value is set back for the tests that follow.
    Run(L"MEM:WRITE 8A00000,0");
}

TEST_F(ManufacturingCommands, BoardVersions)
{
    s_board->GetFpga().SetVersion(0x2F); // revision: the top three of six bits
    // A board EEPROM that holds a calibration text: the record made on it reads nothing.
    board::BoardEeprom& eeprom = s_board->Analog(0)->Eeprom();
    eeprom.SetContents(std::vector<std::uint8_t>(board::BoardEeprom::kSize, ':'));
    CAmplifierData amp(0, FALSE);
    eeprom.Erase();
    amp.SetRevNumber(L"B");
    amp.SetSerNumber(L"30412");
    amp.SetCalDate(L"02FEB2026");
    CDataManager* dm = CDataManager::GetInstance();
    const int boards = dm->GetAnalogChan();
    dm->SetAnalogChan(2);
    dm->SetAmplifierData(0, &amp);
    dm->SetAmplifierData(1, nullptr);
    RunCases({
        {L"DIG:IDN?", {L"Rev:5"}, {}},
        {L"AMP:IDN?", {L"Rev:B SN:30412 Cal:02FEB2026"}, {}},
    });
    Executive()->SetChannel(COMM_PORT_COM2, 1);
    RunCases({{L"AMP:IDN?", {}, {115}}});
    // One board counted: channel B has no board, whatever record it holds.
    dm->SetAnalogChan(1);
    dm->SetAmplifierData(1, &amp);
    RunCases({{L"AMP:IDN?", {}, {115}}});
    dm->SetAnalogChan(boards);
}

TEST_F(ManufacturingCommands, DebugChannelSwitch)
{
    // A known start: the first row expects "2", which stands for disabled in the parameter as well
    // as in the reply.
    SetILDebug(FALSE);
    // Both keywords have their own command object but share one flag, so a value set through one
    // is read through the other. An unknown parameter leaves 116. Two parameters, or none, leave
    // no error, and the state still reads 1 afterwards.
    RunCases({
        {L"DBGEN?", {L"2 Enabled Disabled"}, {}},
        {L"DBGEN 1;OP:DEBUG:EN?", {L"1 Enabled Disabled"}, {}},
        {L"DBGEN 3", {}, {116}},
        {L"DBGEN X", {}, {116}},
        {L"DBGEN 2,2;DBGEN;DBGEN?", {L"1 Enabled Disabled"}, {}},
        {L"OP:DEBUG:EN 2;DBGEN?", {L"2 Enabled Disabled"}, {}},
    });
}

TEST_F(ManufacturingCommands, VersionEndsInALineFeed)
{
    // The day may be padded with a space or a digit. regex_match has to cover the whole reply, so
    // the line feed must be its last character.
    const std::wregex form(
        LR"(1\.3\.4\.0 [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\n)");
    for (const wchar_t* line : {L"PM:VERSION?", L"VF?"})
    {
        auto [replies, errors] = Run(line);
        // Stops the test before replies[0] is read from an empty list.
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(std::regex_match(replies[0], form)) << CString(replies[0]).ToUtf8();
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(ManufacturingCommands, SerialNumberAndModelMakeTheIdentityAndReachBothBins)
{
    // Both files are removed first, so whatever is found in them later was written by the commands
    // of this test.
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg0.txt");
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg1.txt");
    CDataManager::GetInstance()->SetInstrumentModel(L"QUORVEX 6174-C");
    // Taken from the program itself, so the expected identity holds on whatever day the test was
    // built.
    const CString date = CDataManager::FormatBuildDate();
    // The serial number is sent in lower case and comes back as "P2002". The identity line then
    // joins model, version, date and serial number.
    RunCases({
        {L"MFG:CAL:SN p2002;MFG:CAL:SN?", {L"P2002"}, {}},
        {L"*IDN?", {(L"QUORVEX 6174-C v1.3.4 " + date + L" P2002").str()}, {}},
    });
    // One serial number command has to update both bins, so they are parsed one by one; the bin
    // number in the message tells which of them failed.
    for (BYTE bin : {0, 1})
    {
        auto text = platform::fs::ReadFile(CFlashInterface::BinPath(bin).GetString());
        ASSERT_TRUE(text.has_value()) << int(bin);
        EXPECT_EQ(settingsfile::ParseIdentity(*text).serialNumber, CString(L"P2002")) << int(bin);
    }

    RunCases({
        {L"MFG:CAL:MODEL QUORVEX 6174-B;MFG:CAL:MODEL?", {L"QUORVEX 6174-B"}, {}},
        {L"*IDN?", {(L"QUORVEX 6174-B v1.3.4 " + date + L" P2002").str()}, {}},
    });
    // Read again after the model command, because the text read above is from before the change.
    auto bin0 = platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt");
    ASSERT_TRUE(bin0.has_value());
    EXPECT_EQ(settingsfile::ParseIdentity(*bin0).model, CString(L"QUORVEX 6174-B"));

    // No parameter: an empty serial number.
    RunCases({{L"MFG:CAL:SN;MFG:CAL:SN?", {L""}, {}}});
    // With an empty serial number the identity keeps the space that would have stood before it.
    EXPECT_EQ(CDataManager::GetInstance()->GetIdentity(), L"QUORVEX 6174-B v1.3.4 " + date + L" ");
}

// A text that would split the identity reply or a line of the bins, or one longer
// than bin 0 gives back, is refused: nothing is stored and no bin is written.
TEST_F(ManufacturingCommands, IdentityTextsThatCannotStandOnOneLineAreRefused)
{
    // Stores a good serial number and model first, so there is something a refused text could
    // wrongly replace.
    RunCases({{L"MFG:CAL:SN P2002;MFG:CAL:MODEL QUORVEX 6174-C", {}, {}}});
    const std::wstring identity = CDataManager::GetInstance()->GetIdentity().str();
    // Setting the values above wrote the bins. Deleting them makes their absence at the end proof
    // that no refused command wrote one.
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg0.txt");
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg1.txt");
    // One character over the limit: 99 is the longest text accepted below.
    const std::wstring tooLong(100, L'X');
    for (const wchar_t* keyword : {L"MFG:CAL:SN", L"MFG:CAL:MODEL"})
        for (const std::wstring& text :
             {std::wstring(L"P20\n02"), std::wstring(L"P20\r02"), std::wstring(L"P\t2"),
              std::wstring(L"P2\x1B"), std::wstring(L"P\x7F"), tooLong})
        {
            const std::wstring line = std::wstring(keyword) + L" " + text;
            // After each refusal the identity is asked for at once, so a text that was stored
            // despite error 201 is caught at the row that caused it.
            RunCases({{line.c_str(), {}, {201}}, {L"*IDN?", {identity}, {}}});
        }
    RunCases({{L"MFG:CAL:SN?;MFG:CAL:MODEL?", {L"P2002", L"QUORVEX 6174-C"}, {}}});
    EXPECT_FALSE(platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt").has_value());
    EXPECT_FALSE(platform::fs::ReadFile(L"\\Flash\\UsrCfg1.txt").has_value());
    // The longest text bin 0 gives back is taken.
    const std::wstring longest(99, L'X');
    // The joined line is a temporary that lives until this statement ends, so the pointer stays
    // good while RunCases uses it.
    RunCases({{(L"MFG:CAL:SN " + longest + L";MFG:CAL:SN?").c_str(), {longest}, {}}});
    auto bin0 = platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt");
    ASSERT_TRUE(bin0.has_value());
    // Reading the bin back proves that all 99 characters survive storage, not just the copy in
    // memory.
    EXPECT_EQ(settingsfile::ParseIdentity(*bin0).serialNumber, CString(longest));
}

TEST_F(ManufacturingCommands, PortStateWithoutAnOpenPortIsIdle)
{
    // No port is open here, so the query has no status to ask for; it answers the idle text and
    // leaves no error.
    RunCases({{L"MFG:COMSTAT?", {kIdleComStat}, {}}});
}

TEST_F(ManufacturingCommands, PortStateListsErrorsInOrderThenTheStatus)
{
    COMSTAT s;
    s.fCtsHold = 1;
    s.fTxim = 1;
    s.cbInQue = 12;
    s.cbOutQue = 300;
    // The flags are combined in a different order from the expected text. The output goes by name,
    // BREAK, IOE, RXOVER, TXFULL, and not by bit value, where CE_RXOVER would come first. Just one
    // space leads the whole text.
    EXPECT_EQ(FormatComStat(CE_TXFULL | CE_RXOVER | CE_BREAK | CE_IOE, s),
              L" CE_BREAK\r\nCE_IOE\r\nCE_RXOVER\r\nCE_TXFULL\r\n"
              L"comstat.fCtsHold: 1\r\ncomstat.fDsrHold: 0\r\n"
              L"comstat.fRlsdHold: 0\r\ncomstat.fXoffHold: 0\r\n"
              L"comstat.fXoffSent: 0\r\ncomstat.fEof: 0\r\n"
              L"comstat.fTxim: 1\r\ncomstat.cbInQue: 12\r\n"
              L"comstat.cbOutQue: 300\r\n");
    // All eight flags together pin down the full order and show that none of them is dropped.
    const DWORD all =
        CE_BREAK | CE_FRAME | CE_IOE | CE_MODE | CE_OVERRUN | CE_RXOVER | CE_RXPARITY | CE_TXFULL;
    // substr(1) removes the leading space of the idle text, since the space now stands before the
    // first error name.
    EXPECT_EQ(FormatComStat(all, COMSTAT{}),
              L" CE_BREAK\r\nCE_FRAME\r\nCE_IOE\r\nCE_MODE\r\nCE_OVERRUN\r\nCE_RXOVER\r\n"
              L"CE_RXPARITY\r\nCE_TXFULL\r\n" +
                  kIdleComStat.substr(1));
}
