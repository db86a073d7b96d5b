/*
 * Sends data store commands through the executive as a host would, then checks replies, error
 * codes, raw port output and the state left in the data manager. Samples go straight into the
 * store with AddSample, and their values equal their positions, so an expected dump can be built
 * from a first and last number. The data manager is a singleton shared by the tests, so its
 * settings are reset before and after each one. The save test also swaps the store's file writer
 * for one it can hold back, to show that the command does not wait for the file.
 */
#include "StoreTestSupport.h"

#include "datamap/DataStore.h"
#include "datamap/MeasurementFile.h"
#include "platform/fs/FileSystem.h"
#include "remote/commands/DataStoreCommands.h"
#include "remote/commands/MeasurementCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>
#include <unistd.h>

using store_test::Errors;
using store_test::Line;
using store_test::Replies;

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// A host on COM2 working on channel A's store; the store is idle, fill-once, empty
// and of the default size before each test, and left so after it.
class DataStoreCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = remote_test::FreshDataFolder("ze_datastore_commands", "Hard Disk");
        remote_test::Executive(); // with the keyword table and the recording sinks
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        // One test moves COM2 to the other channel, so both sources are put back on channel A
        // here.
        Executive()->SetChannel(COMM_PORT_COM2, 0);
        Executive()->SetChannel(COMM_PORT_LOCAL, 0);
        DM()->SetAnalogChan(2);
        DM()->SetUnits(0, UNITS_WATTS);
        DM()->SetThumbDrive(0);
        Reset();
        store_test::Fit(0, 0);
    }
    void TearDown() override
    {
        Reset();
        store_test::Fit(0, 0);
        DM()->SetThumbDrive(0);
        // Restored here as well, because a failed ASSERT in the save test returns before its own
        // clean-up.
        CDataStore::SetFileWriter(&CMeasurementFile::SaveStore);
    }
    static void Reset()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            DM()->SetStoreRecording(ch, 0);
            DM()->SetStoreContinuous(ch, 0);
            // Size 0 selects the default, which PM:DS:SIZE? then reports as 10000.
            DM()->SetStoreSize(ch, 0);
            DM()->SetStoreInterval(ch, 1);
            DM()->SetStoreRateUnits(ch, 0);
            // Stopping a recording keeps its samples, so the store needs clearing separately.
            DM()->ClearStore(ch);
        }
    }
    static CCommandExecutive* Executive() { return remote_test::Executive(); }
    static CDataStore* Store(int ch = 0) { return DM()->GetDataStore(ch); }

    // Records the readings 1 to n into channel A's store with a head fitted.
    void Record(int n)
    {
        // The head must be fitted first: without one, switching recording on has no effect.
        // Samples are appended, so a caller that wants only 1 to n must start from an empty store.
        store_test::Fit(0, 1);
        DM()->SetStoreRecording(0, 1);
        ASSERT_EQ(DM()->IsStoreRecording(0), 1);
        for (int i = 1; i <= n; ++i)
            Store()->AddSample(static_cast<float>(i));
    }

    // The cases run in order on the same store, and a later one sees what an earlier one set. One
    // line may hold several commands separated by semicolons.
    void Expect(const std::vector<std::tuple<const wchar_t*, Replies, Errors>>& cases)
    {
        for (const auto& [line, replies, errors] : cases)
        {
            auto [r, e] = Line(line);
            EXPECT_EQ(r, replies) << CString(line).ToUtf8();
            EXPECT_EQ(e, errors) << CString(line).ToUtf8();
        }
    }

    static std::filesystem::path s_dir;
};
std::filesystem::path DataStoreCommands::s_dir;

// The dump of the store's samples first to last (counted from 1) as a port gets it.
std::string Dump(const CDataStore& store, const std::vector<float>& samples)
{
    // The header comes from the store itself, so a comparison tests which samples were sent and
    // how they are written, not the header's wording. A sample of 42 becomes 4.200000E+01 and a
    // line end.
    std::string text;
    for (const std::string& line : CMeasurementFile::HeaderLines(store))
        text += line;
    for (float x : samples)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%E\r\n", static_cast<double>(x));
        text += line;
    }
    return text + "End of Data\r\n";
}

// Both ends are included: 3 and 7 give five values.
std::vector<float> Numbers(int first, int last)
{
    std::vector<float> v;
    for (int i = first; i <= last; ++i)
        v.push_back(static_cast<float>(i));
    return v;
}
} // namespace

TEST_F(DataStoreCommands, SettingsQueriesAndTheirChecks)
{
    // Limits differ by setting. A size of 250001 is refused with 201 and the old 250000 stays,
    // while an interval of 0 or -3 silently becomes 1 and 99999999999 becomes 2147483647.
    Expect({
        {L"PM:DS:BUF 1;PM:DS:BUF?", {L"1"}, {}},
        {L"PM:DS:BUFFER 0;PM:DS:BUFFER?", {L"0"}, {}},
        {L"PM:DS:BUF 2", {}, {201}},
        {L"PM:DS:BUF", {}, {126}},
        {L"PM:DS:BUF 1,0", {}, {126}},
        {L"PM:DS:BUF X", {}, {106}},
        {L"PM:DS:SIZE?", {L"10000"}, {}},
        {L"PM:DS:SIZE 250000;PM:DS:SIZE?", {L"250000"}, {}},
        {L"PM:DS:SIZE 250001;PM:DS:SIZE?", {L"250000"}, {201}},
        {L"PM:DS:SIZE -1", {}, {201}},
        {L"PM:DS:SIZE 0;PM:DS:SIZE?", {L"10000"}, {}},
        {L"PM:DS:SIZE 1.5", {}, {106}},
        {L"PM:DS:INT 5;PM:DS:INT?", {L"5"}, {}},
        {L"PM:DS:INT 0;PM:DS:INTERVAL?", {L"1"}, {}},
        {L"PM:DS:INTERVAL -3;PM:DS:INT?", {L"1"}, {}},
        {L"PM:DS:INT 99999999999;PM:DS:INT?", {L"2147483647"}, {}},
        {L"PM:DS:INT", {}, {126}},
        {L"PM:DS:INT 2X", {}, {106}},
        {L"PM:DS:UNITS?;PM:DS:UNIT?", {L"2", L"2"}, {}},
        {L"PM:DS:UNITS 2", {}, {116}},
        {L"PM:DS:C?;PM:DS:COUNT?", {L"0", L"0"}, {}},
        {L"PM:DS:COUNT 1", {}, {116}},
        {L"PM:DS:CL?", {}, {116}},
        {L"PM:DS:SAVEBUFFER?", {}, {116}},
        {L"PM:DS:START", {}, {116}},
        {L"PM:DS:START?", {}, {116}},
        {L"PM:DS:STOP", {}, {116}},
        {L"PM:DS:STOP?", {}, {116}},
    });
    // The units have no set form for a host (116), so the change is made in the data manager.
    DM()->SetUnits(0, UNITS_JOULES);
    Expect({{L"PM:DS:UNITS?", {L"4"}, {}}});
}

TEST_F(DataStoreCommands, IntervalResetsTheRateChoice)
{
    // A value other than 0 is needed here, or the reset by the interval command would not show.
    DM()->SetStoreRateUnits(0, 3);
    Line(L"PM:DS:INT 4");
    EXPECT_EQ(DM()->GetStoreInterval(0), 4u);
    EXPECT_EQ(DM()->GetStoreRateUnits(0), 0u);
    DM()->SetStoreRateUnits(0, 2);
    Line(L"PM:DS:INT X"); // refused: the choice stays
    EXPECT_EQ(DM()->GetStoreRateUnits(0), 2u);
}

TEST_F(DataStoreCommands, CommandsWorkOnTheSourcesChannel)
{
    // Channels count from 0, so 1 is the second channel. The checks on channel 0 below show that
    // its store kept the defaults.
    Executive()->SetChannel(COMM_PORT_COM2, 1);
    Expect({{L"PM:DS:SIZE 700;PM:DS:BUF 1;PM:DS:INT 3", {}, {}}});
    EXPECT_EQ(DM()->GetStoreSize(1), 700u);
    EXPECT_EQ(DM()->IsStoreContinuous(1), 1);
    EXPECT_EQ(DM()->GetStoreInterval(1), 3u);
    EXPECT_EQ(DM()->GetStoreSize(0), CDataStore::kDefaultSize);
    EXPECT_EQ(DM()->IsStoreContinuous(0), 0);
    EXPECT_EQ(DM()->GetStoreInterval(0), 1u);
    // The front panel keeps its own channel.
    Line(L"PM:DS:SIZE 800", COMM_PORT_LOCAL);
    EXPECT_EQ(DM()->GetStoreSize(0), 800u);
}

TEST_F(DataStoreCommands, EnableRecordsOnlyWithAHeadAndKeepsTheSamples)
{
    // Without a head the start raises no error; only the query tells that nothing is recording. A
    // 2 is refused as out of range.
    Expect({{L"PM:DS:EN 1;PM:DS:EN?", {L"0"}, {}}, {L"PM:DS:EN 2", {}, {201}}});
    EXPECT_EQ(Store()->GetHeaderLine(0), L"No Detector");

    store_test::Fit(0, 1);
    Expect({{L"PM:DS:SIZE 3;PM:DS:ENABLE 1;PM:DS:ENABLE?", {L"1"}, {}}});
    Store()->AddSample(1.0f);
    Store()->AddSample(2.0f);
    Expect({{L"PM:DS:EN 0;PM:DS:EN?;PM:DS:C?", {L"0", L"2"}, {}}});
    Store()->AddSample(9.0f); // not recording
    // A start does not clear: the fill-once store of three stops at its third sample.
    Expect({{L"PM:DS:EN 1;PM:DS:C?", {L"2"}, {}}});
    Store()->AddSample(3.0f);
    Store()->AddSample(4.0f);
    // The third sample filled the store and ended the recording, so the fourth was dropped.
    Expect({{L"PM:DS:C?;PM:DS:EN?", {L"3", L"0"}, {}}});
    // GetAt counts from 0, unlike the positions a host uses, so index 2 is the third sample.
    EXPECT_EQ(Store()->GetAt(2), 3.0f);
}

TEST_F(DataStoreCommands, ClearEmptiesTheStoreWhateverItsParameters)
{
    Record(5);
    // The parameters 7,X raise neither a count nor a digit error, and the store is emptied all the
    // same.
    Expect({{L"PM:DS:C?", {L"5"}, {}}, {L"PM:DS:CLEAR 7,X;PM:DS:C?", {L"0"}, {}}});
    Record(2);
    Expect({{L"PM:DS:CL;PM:DS:COUNT?", {L"0"}, {}}});
}

TEST_F(DataStoreCommands, GetSendsTheSelectedSamplesRaw)
{
    Record(100);
    const struct
    {
        const wchar_t* line;
        // Expected positions, counted from 1 with both ends included. With 100 samples +10 means
        // the last ten, 91 to 100, and -5 the first five; +500 is cut to the whole store.
        int first, last;
    } cases[] = {
        {L"PM:DS:GET? +10", 91, 100},
        {L"PM:DS:GET? +500", 1, 100},
        {L"PM:DS:GET? -5", 1, 5},
        {L"PM:DS:GET? 3-7", 3, 7},
        {L"PM:DS:GET? 42", 42, 42},
        {L"PM:DS:GET? +100", 1, 100},
        {L"PM:DS:GET? 100", 100, 100},
        {L"PM:DS:GET? 1-1", 1, 1},
        // Both signs: the '-' rule decides.
        {L"PM:DS:GET? +3-5", 3, 5},
        // Only the first parameter counts.
        {L"PM:DS:GET? 4,9", 4, 4},
    };
    for (const auto& c : cases)
    {
        auto [replies, errors] = Line(c.line);
        // Taking the raw text also empties the sink, so each case sees its own dump only.
        EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(),
                  Dump(*Store(), Numbers(c.first, c.last)))
            << CString(c.line).ToUtf8();
        EXPECT_TRUE(replies.empty()) << CString(c.line).ToUtf8();
        EXPECT_TRUE(errors.empty()) << CString(c.line).ToUtf8();
    }
}

TEST_F(DataStoreCommands, GetOutsideTheStoreSendsNothing)
{
    Record(100);
    // Counting from the front is not cut to the store's size: -200 is refused with 201, although
    // +500 is accepted in the test above. A reversed range, a missing end and the form without a
    // question mark give the same error.
    for (const wchar_t* line :
         {L"PM:DS:GET? 0", L"PM:DS:GET? 101", L"PM:DS:GET? 7-3", L"PM:DS:GET? -200", L"PM:DS:GET?",
          L"PM:DS:GET? +0", L"PM:DS:GET? X", L"PM:DS:GET? 5-", L"PM:DS:GET? 99999999999",
          L"PM:DS:GET? +-9999999999999999999999", L"PM:DS:GET 5"})
    {
        auto [replies, errors] = Line(line);
        EXPECT_EQ(errors, Errors{201}) << CString(line).ToUtf8();
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(), "") << CString(line).ToUtf8();
    }
}

TEST_F(DataStoreCommands, GetOfAnEmptyStoreIsSilent)
{
    store_test::Fit(0, 1);
    // Position 0 gives 201 on a filled store but nothing here, so an empty store is noticed before
    // the selection is judged.
    for (const wchar_t* line : {L"PM:DS:GET? 1", L"PM:DS:GET? 0", L"PM:DS:GET?"})
    {
        auto [replies, errors] = Line(line);
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(errors.empty()) << CString(line).ToUtf8();
        EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(), "");
    }
    // The form without a question mark is refused even when the store is empty.
    EXPECT_EQ(Line(L"PM:DS:GET 1").second, Errors{201});
}

TEST_F(DataStoreCommands, GetCountsFromTheOldestOfARing)
{
    Expect({{L"PM:DS:SIZE 3;PM:DS:BUF 1;PM:DS:CL", {}, {}}});
    Record(5); // the ring keeps 3, 4, 5
    // Position 1 is the oldest sample still kept, here the value 3. Positions and values no longer
    // match, so the expected samples are written out.
    Line(L"PM:DS:GET? -1");
    EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(), Dump(*Store(), {3.0f}));
    Line(L"PM:DS:GET? +2");
    EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(), Dump(*Store(), {4.0f, 5.0f}));
}

TEST_F(DataStoreCommands, GetAnswersOnTheAskingPort)
{
    Record(3);
    Line(L"PM:DS:GET? 2", COMM_PORT_COM1);
    EXPECT_EQ(remote_test::Sink(COMM_PORT_COM1).TakeRaw(), Dump(*Store(), {2.0f}));
    // The other port is checked too, since a dump sent to both would pass the line above.
    EXPECT_EQ(remote_test::Sink(COMM_PORT_COM2).TakeRaw(), "");
}

namespace
{
// A file writer that waits for the test before it writes, then says it is done.
HANDLE g_gate = nullptr;
// GatedWriter is handed only the store, so both events have to be global. The save test creates
// and closes them.
HANDLE g_done = nullptr;
void GatedWriter(CDataStore& store)
{
    // The wait is bounded, so a test that fails before opening the gate cannot block the save
    // thread for good.
    WaitForSingleObject(g_gate, 10000);
    CMeasurementFile::SaveStore(store);
    // Signalled only after the save has returned, so whoever waits for it can read the finished
    // file.
    SetEvent(g_done);
}

std::string ReadFile(const std::filesystem::path& p)
{
    // Binary mode keeps the carriage returns that the test looks for.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST_F(DataStoreCommands, SaveNeedsTheDriveAndLeavesTheFileToTheSaveThread)
{
    // Both events start unsignalled and reset themselves, so one SetEvent lets one wait through.
    g_gate = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    g_done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    CDataStore::SetFileWriter(&GatedWriter);
    Record(4);
    const auto file = s_dir / "Hard Disk" / "VA6174000.dat";
    // A file left from before would make the later check for its absence fail.
    std::filesystem::remove(file);

    Expect({{L"PM:DS:SAVEBUFFER", {}, {709}}});
    EXPECT_EQ(WaitForSingleObject(g_done, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    DM()->SetThumbDrive(1);
    // The command returns while the writer still waits.
    Expect({{L"PM:DS:BUFFERSAVE 1,2", {}, {}}});
    // This does not depend on timing: the writer cannot get past the gate until the next line
    // opens it.
    EXPECT_FALSE(std::filesystem::exists(file));
    SetEvent(g_gate);
    // An ASSERT, because without this signal the file may be missing or half written and reading
    // it would prove nothing.
    ASSERT_EQ(WaitForSingleObject(g_done, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("End of Header\r\n1.000000E+00\r\n2.000000E+00\r\n3.000000E+00\r\n"
                        "4.000000E+00\r\nEnd of Data\r\n"),
              std::string::npos)
        << text;
    // The normal writer goes back before the handles are closed, so no later save can wait on a
    // closed event.
    CDataStore::SetFileWriter(&CMeasurementFile::SaveStore);
    CloseHandle(g_gate);
    CloseHandle(g_done);
}
