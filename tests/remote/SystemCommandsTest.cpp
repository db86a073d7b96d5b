/*
 * Sends command lines as a host on COM2 and checks the replies, the queued errors and the effects
 * on the data manager, settings files, clock and board. Most lines go through Run, which returns
 * replies and errors together; lines from the front panel are submitted with COMM_PORT_LOCAL,
 * because some commands store their value only from there. The board, the data folder and the data
 * manager's values last for the whole suite, so a test sets or clears what it depends on. Echo,
 * sinks and the error queue are reset before each test.
 */
#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/SystemCommands.h"

#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
// The instrument as a host on COM2 sees it: a board, a data folder, the executive.
class SystemCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite works in a fresh folder that TearDownTestSuite removes, so settings files
        // saved by an earlier run cannot influence the results.
        s_dir = remote_test::FreshDataFolder("ze_system_commands");
        s_board = new board::Board();
        s_board->Attach();
        Executive();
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
    }

    // The replies of one line sent on COM2, and the errors it left (oldest first).
    std::pair<std::vector<std::wstring>, std::vector<int>> Run(const wchar_t* line)
    {
        return remote_test::RunLine(line);
    }

    static std::filesystem::path s_dir;
    static board::Board* s_board;
};
std::filesystem::path SystemCommands::s_dir;
board::Board* SystemCommands::s_board = nullptr;

using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

using Case = remote_test::LineCase;
} // namespace

TEST_F(SystemCommands, RequestsGetTheirRepliesAndErrors)
{
    CDataManager* dm = CDataManager::GetInstance();
    // The short queries answer with parts of this text: EQUIP? with the first two words and BUILD?
    // with the third.
    dm->SetIdentity(L"QUORVEX 6174-C v1.3.4 01/02/26 P1001");
    // Each row holds a line, its replies and its errors. A semicolon chains commands, so a set
    // followed by its query shows the stored value. The rows share one instrument and run in
    // order. ADDR refuses both 0 and 31, and *RCL 3 expects 217, with no test here saving to bin
    // 3.
    const Case cases[] = {
        {L"*IDN?", {L"QUORVEX 6174-C v1.3.4 01/02/26 P1001"}, {}},
        {L"*IDN", {}, {116}},
        {L"*CAL 1", {}, {116}},
        {L"BUILD?", {L"v1.3.4"}, {}},
        {L"EQUIP?", {L"QUORVEX 6174-C"}, {}},
        {L"EQUIPMENT?", {L"QUORVEX 6174-C"}, {}},
        {L"DISP:REMERR?", {L"QUORVEX 6174-C"}, {}},
        {L"*STB?", {}, {}},
        {L"*RST?", {}, {116}},
        {L"*RST;ESC;ESCAPE;LOCAL;ESC?;LOCAL?", {}, {}},
        {L"*SAV?", {}, {116}},
        {L"*SAV 0", {}, {201}},
        {L"*SAV 6", {}, {201}},
        {L"*SAV X", {}, {106}},
        {L"*RCL 0", {}, {201}},
        {L"*RCL", {}, {201}},
        {L"*RCL 3", {}, {217}},
        {L"ADDR 31", {}, {201}},
        {L"ADDR 0", {}, {201}},
        {L"ADDR", {}, {126}},
        {L"ADDR 1,2", {}, {126}},
        {L"ADDR A", {}, {106}},
        {L"ADDR 5;ADDR?", {L"5"}, {}},
        {L"ADDRESS 7;ADDRESS?", {L"7"}, {}},
        {L"BEEP 3", {}, {201}},
        {L"BEEP 1;BEEP?", {L"1"}, {}},
        {L"BEEP;BEEP?", {L"0"}, {}},
        {L"BEEP 2", {}, {}},
        {L"DELAY 0", {}, {201}},
        {L"DELAY -5", {}, {201}},
        {L"DELAY 10001", {}, {201}},
        {L"DELAY?", {}, {116}},
        {L"ECHO 2", {}, {201}},
        {L"ECHO 0;ECHO?", {L"0"}, {}},
        {L"HWCONFIG -1;HWCONFIG?", {L"-1"}, {}},
        {L"HWCONFIG 5;HWCONFIG?", {L"5"}, {}},
        {L"DISP:BRIGHT 8", {}, {201}},
        {L"DISP:BRIGHT 3;DISP:BRIGHT?", {L"3"}, {}},
        {L"DISP:CHAN 3", {}, {201}},
        {L"DISP:CHAN 2;DISP:CHAN?", {L"2"}, {}},
        {L"DISP:CHANNEL 1;DISP:CHANNEL?", {L"1"}, {}},
        {L"OP:WIG?", {}, {126}},
        {L"OP:FPGA:VERSION 1", {}, {126}},
        {L"FPGA_VER?", {L"0x1A"}, {}},
        {L"OP:FPGA:VERSION?", {L"0x1A"}, {}},
    };
    for (const Case& c : cases)
    {
        auto [replies, errors] = Run(c.line);
        EXPECT_EQ(replies, c.replies) << CString(c.line).ToUtf8();
        EXPECT_EQ(errors, c.errors) << CString(c.line).ToUtf8();
    }
}

TEST_F(SystemCommands, ErrorQueriesTakeTheOldestError)
{
    Executive()->Submit(CString(L"NOSUCH"), COMM_PORT_COM2);
    Executive()->Submit(CString(L"ADDR 99"), COMM_PORT_COM2);
    // Both queries take one error off the queue, oldest first: ERRSTR? gives code and text, ERR?
    // the code alone. Two errors were queued, so the third and fourth queries find none and answer
    // 0.
    EXPECT_EQ(Run(L"ERRSTR?;ERR?;ERR?;ERRSTR?").first,
              (Replies{L"116,Syntax Error", L"201", L"0", L"0,No Error"}));
}

TEST_F(SystemCommands, SaveAndRecallGoThroughTheSettingsBins)
{
    CDataManager* dm = CDataManager::GetInstance();
    Run(L"ADDR 9");
    EXPECT_EQ(Run(L"*SAV 2").second, Errors{});
    EXPECT_TRUE(platform::fs::ReadFile(L"\\Flash\\UsrCfg2.txt").has_value());
    // Address 4 replaces the saved 9, so reading 9 at the end proves that the recall loaded bin 2.
    Run(L"ADDR 4");
    EXPECT_EQ(Run(L"*RCL 2").second, Errors{});
    EXPECT_EQ(dm->GetAddress(), 9);
}

TEST_F(SystemCommands, AddressFromThePortWritesNoFileButFromTheFrontPanelItDoes)
{
    // Both files are removed first, so that finding them later can only be due to the front-panel
    // line.
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg0.txt");
    platform::fs::DeleteFile(L"\\Flash\\UsrCfg1.txt");
    Run(L"ADDR 5");
    EXPECT_FALSE(platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt").has_value());
    Executive()->Submit(CString(L"ADDR 6"), COMM_PORT_LOCAL);
    EXPECT_EQ(CDataManager::GetInstance()->GetAddress(), 6);
    EXPECT_TRUE(platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt").has_value());
    EXPECT_TRUE(platform::fs::ReadFile(L"\\Flash\\UsrCfg1.txt").has_value());
}

TEST_F(SystemCommands, BrightnessPersistsOnlyFromTheFrontPanel)
{
    CDataManager* dm = CDataManager::GetInstance();
    // Reading this flag also clears it. Cleared here, it shows at each later check only what
    // happened since the one before.
    dm->TestAndClearSettingsChanged();
    Run(L"DISP:BRIGHT 7");
    EXPECT_EQ(dm->GetCurrBrightness(), 7);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 0);
    Executive()->Submit(CString(L"DISP:BRIGHT 2"), COMM_PORT_LOCAL);
    EXPECT_EQ(dm->GetDfltBrightness(), 2);
    EXPECT_EQ(dm->TestAndClearSettingsChanged(), 1);
}

TEST_F(SystemCommands, DelayWaitsOnTheClock)
{
    // Simulated time makes the wait exactly 1000 ms, which a running clock could not promise. It
    // is switched off again at the end because the setting would carry over into later tests.
    platform::clock::SetSimulated(true);
    auto before = platform::clock::NowMs();
    EXPECT_EQ(Run(L"DELAY 1000;*STB?").second, Errors{});
    EXPECT_EQ(platform::clock::NowMs() - before, 1000u);
    platform::clock::SetSimulated(false);
}

TEST_F(SystemCommands, DisplayChannelIsNotTheCommandChannel)
{
    int before = Executive()->GetChannel(COMM_PORT_COM2);
    Run(L"DISP:CHAN 2");
    EXPECT_EQ(Executive()->GetChannel(COMM_PORT_COM2), before);
    // The display channel is kept counting from zero, so the command's 2 is stored as 1.
    EXPECT_EQ(CDataManager::GetInstance()->GetChannel(3), 1);
    // Puts the display back on the first channel for the tests that follow.
    Run(L"DISP:CHAN 1");
}

TEST_F(SystemCommands, MemoryStatusHasFiveFields)
{
    auto [replies, errors] = Run(L"MEMSTAT?");
    // Asserted because replies[0] is read next. Four semicolons separate five fields.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::count(replies[0].begin(), replies[0].end(), L';'), 4);
    EXPECT_TRUE(errors.empty());
}
