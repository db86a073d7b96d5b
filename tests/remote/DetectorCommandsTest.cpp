#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "board/HeadImage.h"
#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "platform/kernel/Clock.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/Reply.h"
#include "remote/commands/DetectorCommands.h"

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

CDataManager* DM()
{
    return CDataManager::GetInstance();
}

CStreamPower* g_stream = nullptr;

// The keys these commands change, back to the data map's defaults.
void Defaults()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        DM()->SetDetectorData(ch, nullptr);
        DM()->SetDetPresent(ch, 0);
        DM()->SetDetectorType(ch, 0);
        DM()->SetDetTimeDly(ch, 100);
        DM()->SetRMSFreq(ch, 5.027f);
        DM()->SetRMSWindow(ch, 100);
        DM()->SetThermPredict(ch, 1);
        DM()->SetThermAutoScale(ch, 1);
        DM()->SetMeasTimeout(ch, 1000);
    }
    DM()->SetACBacklightPower(1);
    DM()->SetSettingsChanged(0);
    DM()->SetStreamingEnabled(0);
}

class DetectorFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        platform::clock::SetSimulated(true);
        s_board = new board::Board();
        s_board->Attach();
        g_stream = dynamic_cast<CStreamPower*>(remote_test::RegisteredCommand(L"PM:STREAM"));
        ASSERT_NE(g_stream, nullptr);
    }
    static void TearDownTestSuite()
    {
        s_board->Detach();
        delete s_board;
        platform::clock::SetSimulated(false);
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        for (int source : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_LOCAL})
            Executive()->SetChannel(source, 0);
        m_analogChan = DM()->GetAnalogChan();
        DM()->SetAnalogChan(2);
        Defaults();
    }
    void TearDown() override
    {
        Defaults();
        DM()->SetAnalogChan(m_analogChan);
        for (int source : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_LOCAL})
            Executive()->SetChannel(source, 0);
    }

    // A head of a family on channel A with a good image, as the detector scan leaves it.
    CDetectorData* Fit(int family)
    {
        CDetectorData* det = CDetectorData::CreateRecord(0, static_cast<BYTE>(family - 1));
        auto image = board::BuildHeadImage(board::DefaultHead(family));
        EXPECT_TRUE(det->DecodeImage(image.data(), static_cast<UINT>(image.size())));
        det->TestAndClearDirty();
        DM()->SetDetPresent(0, 1);
        DM()->SetDetectorData(0, det);
        return det;
    }

    std::pair<Replies, Errors> Run(const wchar_t* line, int source = COMM_PORT_COM2)
    {
        return remote_test::RunLine(line, source);
    }

    void Expect(const std::vector<remote_test::LineCase>& cases)
    {
        remote_test::ExpectLines(cases);
    }

    static board::Board* s_board;
    int m_analogChan = 1;
};
board::Board* DetectorFixture::s_board = nullptr;

using DetectorCommands = DetectorFixture;
} // namespace

TEST_F(DetectorCommands, WithoutARecord)
{
    Expect({
        // The record comes before any other check.
        {L"PM:DET:TIME:RISE?", {}, {218}},
        {L"PM:DET:TIME:RISE 1,2", {}, {218}},
        {L"PM:DET:TIME:CNST X", {}, {218}},
        {L"PM:DET:TIME:FALL?", {}, {218}},
        {L"PM:RMS:FREQ?", {}, {218}},
        {L"PM:RMS:FREQ 10", {}, {218}},
        {L"PM:RMS:TIME 5000", {}, {218}},
        {L"PM:RMS:TIME?", {}, {218}},
        // The image flag without a record: neither reply nor error.
        {L"PM:DET:IMAGE?", {}, {}},
        {L"PM:DET:IMAGE 7", {}, {}},
        // These do not need the record.
        {L"PM:DET:TYPE?", {L"0"}, {}},
        {L"PM:DET:TIME:DLY?", {L"100"}, {}},
        {L"PM:THERM:PREDICT 0;PM:THERM:PREDICT?", {L"0"}, {}},
        {L"PM:MEAS:TIMEOUT?", {L"1000"}, {}},
    });
    EXPECT_EQ(DM()->GetRMSFreq(0), 5.027f);
    EXPECT_EQ(DM()->GetRMSWindow(0), 100u);
}

TEST_F(DetectorCommands, HeadTimesAreRememberedWhateverTheSource)
{
    CDetectorData* det = Fit(2);
    Expect({
        {L"PM:DET:TIME:CNST 0.25;PM:DET:TIME:CNST?", {L"0.250000"}, {}},
        {L"PM:DET:TIME:RISE 1.5E-3;PM:DET:TIME:RISE?", {L"0.001500"}, {}},
        {L"PM:DET:TIME:FALL -2;PM:DET:TIME:FALL?", {L"-2.000000"}, {}},
        {L"PM:DET:TIME:RISE", {}, {126}},
        {L"PM:DET:TIME:RISE 1,2", {}, {126}},
        {L"PM:DET:TIME:RISE 1S", {}, {106}},
    });
    EXPECT_EQ(det->GetTimeConstant(), 0.25f);
    EXPECT_EQ(det->GetRiseTime(), 1.5e-3f);
    EXPECT_EQ(det->GetFallTime(), -2.0f);
    EXPECT_TRUE(det->IsDirty()); // from COM2, saved to the head's file all the same
}

// A host changes the head's time constant while the save thread writes the head's file
// and the measurement thread reads the value: every value seen is one the host set, and
// the last one is in the file or still marked for the next save.
TEST_F(DetectorCommands, TimeConstantChangedWhileTheFileIsSaved)
{
    CDetectorData* det = Fit(2);
    const wchar_t* const lines[2] = {L"PM:DET:TIME:CNST 0.5", L"PM:DET:TIME:CNST 0.25"};
    ASSERT_EQ(Run(lines[1]), (std::pair<Replies, Errors>{}));
    auto known = [](float v) { return v == 0.5f || v == 0.25f; };
    auto saved = [](const std::string& text)
    {
        const std::string key = "Time Constant:\t";
        const std::size_t at = text.find(key);
        return at == std::string::npos ? -1.0f
                                       : std::strtof(text.c_str() + at + key.size(), nullptr);
    };
    int strays = 0;
    std::string file = det->ComposeFileText();
    // As the measurement thread and the save thread.
    auto read = [&]
    {
        strays += !known(det->GetTimeConstant());
        if (!det->TestAndClearDirty()) return;
        file = det->ComposeFileText();
        strays += !known(saved(file));
    };
    const auto run = remote_test::SendWhileReading(lines, 300, read);
    EXPECT_EQ(run.failedLines, 0);
    EXPECT_GT(run.reads, 0);
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(det->GetTimeConstant(), 0.25f);
    if (!det->TestAndClearDirty())
    {
        EXPECT_EQ(saved(file), 0.25f);
    }
}

TEST_F(DetectorCommands, ImageFlagTypeAndDelay)
{
    CDetectorData* det = Fit(1);
    Expect({
        {L"PM:DET:IMAGE?", {L"1"}, {}},
        {L"PM:DET:IMAGE 2", {}, {201}},
        {L"PM:DET:IMAGE A", {}, {106}},
        {L"PM:DET:IMAGE 0;PM:DET:IMAGE?", {L"0"}, {}},
        {L"PM:DET:TYPE 3;PM:DET:TYPE?", {L"3"}, {}},
        {L"PM:DET:TYPE -1;PM:DET:TYPE?", {L"-1"}, {}},
        {L"PM:DET:TYPE 1.5", {}, {106}},
        {L"PM:DET:TIME:DLY 250;PM:DET:TIME:DLY?", {L"250"}, {}},
        {L"PM:DET:TIME:DLY", {}, {126}},
    });
    EXPECT_FALSE(det->IsValid());
    EXPECT_EQ(DM()->GetDetectorType(1), 0);
    EXPECT_EQ(DM()->GetDetTimeDly(1), 100);
}

TEST_F(DetectorCommands, RmsCutoffAndWindow)
{
    Fit(1);
    Expect({
        {L"PM:RMS:FREQ 10;PM:RMS:FREQ?", {L"10.00"}, {}},
        {L"PM:RMS:FREQ X", {}, {106}},
        {L"PM:RMS:TIME 2000;PM:RMS:TIME?", {L"2000"}, {}},
        {L"PM:RMS:TIME 2001", {}, {201}},
        {L"PM:RMS:TIME -1", {}, {201}},
        {L"PM:RMS:TIME 4294967296", {}, {201}},
        {L"PM:RMS:TIME 0;PM:RMS:TIME?", {L"0"}, {}},
    });
    // RMSFREQ holds the angular frequency.
    EXPECT_NEAR(DM()->GetRMSFreq(0), 62.831853f, 1e-4f);
    EXPECT_EQ(DM()->GetRMSFreq(1), 5.027f);
}

TEST_F(DetectorCommands, ThermopileSwitchesReachTheHead)
{
    CDetectorData* det = Fit(2);
    struct Case
    {
        const wchar_t* set;
        const wchar_t* query;
        int (CDataManager::*key)(int) const;
        int (CDetectorData::*head)() const;
    };
    const Case cases[] = {
        {L"PM:THERM:PREDICT", L"PM:THERMOPILE:PREDICT?", &CDataManager::GetThermPredict,
         &CDetectorData::GetThermPrediction},
        {L"PM:THERMOPILE:AUTOSCALE", L"PM:THERM:AUTOSCALE?", &CDataManager::GetThermAutoScale,
         &CDetectorData::GetThermAutoscale},
    };
    for (const Case& c : cases)
    {
        const std::wstring name = CString(c.set).str();
        det->TestAndClearDirty();
        Expect({{(name + L" 2").c_str(), {}, {201}}, {(name + L" X").c_str(), {}, {106}}});
        EXPECT_EQ((DM()->*c.key)(0), 1);
        Expect({{(name + L" 0").c_str(), {}, {}}, {c.query, {L"0"}, {}}});
        EXPECT_EQ((DM()->*c.key)(0), 0);
        EXPECT_EQ((det->*c.head)(), 0);
        EXPECT_TRUE(det->IsDirty());
    }
}

TEST_F(DetectorCommands, BacklightOnMainsMarksTheSettings)
{
    Expect({{L"PM:AC:BL 5", {}, {201}}, {L"PM:AC:BL -1", {}, {201}}});
    EXPECT_EQ(DM()->GetSettingsChanged(), 0);
    Expect({{L"PM:AC:BL 2;PM:AC:BACKLIGHT?", {L"2"}, {}}});
    EXPECT_EQ(DM()->GetACBacklightPower(), 2);
    EXPECT_EQ(DM()->GetSettingsChanged(), 1);
    Expect({{L"PM:AC:BACKLIGHT 4;PM:AC:BL?", {L"4"}, {}}});
}

TEST_F(DetectorCommands, MeasurementTimeout)
{
    CDetectorData* det = Fit(1);
    Expect({
        {L"PM:MEAS:TIMEOUT 9", {}, {201}},
        {L"PM:MEAS:TIMEOUT 0", {}, {201}},
        {L"PM:MEAS:TIMEOUT 10;PM:MEAS:TIMEOUT?", {L"10"}, {}},
        {L"PM:MEAS:TIMEOUT X", {}, {106}},
    });
    EXPECT_EQ(det->GetMeasTimeout(), 10);
    // A negative value is a very long time-out, not an error.
    Expect({{L"PM:MEAS:TIMEOUT -1;PM:MEAS:TIMEOUT?", {L"-1"}, {}}});
    EXPECT_EQ(DM()->GetMeasTimeout(0), 4294967295u);
    EXPECT_EQ(DM()->GetMeasTimeout(1), 1000u);
}

// ---------------------------------------------------------------- streaming

namespace
{
// COM2's port for the streaming tests: records each raw write with the writing thread
// and the simulated time, then holds the writer until the test lets it go on, so the
// test decides how many lines a stream writes.
class GatePort : public CPortSink
{
public:
    struct Line
    {
        std::string text;
        bool flush;
        std::uint64_t ms;
        std::thread::id thread;
    };

    void QueueReply(CReply* reply) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_replies.push_back(reply->GetText().str());
        }
        CReply::Release(reply);
    }
    void Write(const char* text, BOOL flush) override
    {
        t_exitNotice.gate = this;
        std::unique_lock lock(m_mutex);
        const auto self = std::this_thread::get_id();
        m_lines.push_back({text, flush != 0, platform::clock::NowMs(), self});
        m_cv.notify_all();
        // Real time bounds the hold only as a guard against a hung test.
        m_cv.wait_for(lock, std::chrono::seconds(10),
                      [&] { return m_open || m_permits[self] > 0; });
        if (m_permits[self] > 0) --m_permits[self];
    }

    // Lets a held writer write n more lines.
    void Allow(std::thread::id thread, int n = 1)
    {
        std::lock_guard lock(m_mutex);
        m_permits[thread] += n;
        m_cv.notify_all();
    }
    // Holds nobody any more.
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // Waits until n lines have arrived; false when they did not.
    bool WaitLines(size_t n)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_lines.size() >= n; });
    }
    // Waits until a thread that wrote here has ended; false when it did not.
    bool WaitExited(std::thread::id thread)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10),
                             [&] { return m_exited.count(thread) > 0; });
    }
    void Exited(std::thread::id thread)
    {
        std::lock_guard lock(m_mutex);
        m_exited.insert(thread);
        m_cv.notify_all();
    }
    std::vector<Line> Lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::vector<std::wstring> TakeReplies()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_replies, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Line> m_lines;
    std::vector<std::wstring> m_replies;
    std::map<std::thread::id, int> m_permits;
    std::set<std::thread::id> m_exited;
    bool m_open = false;

    // Tells the gate a writer thread's end.
    struct ExitNotice
    {
        GatePort* gate = nullptr;
        ~ExitNotice()
        {
            if (gate) gate->Exited(std::this_thread::get_id());
        }
    };
    static thread_local ExitNotice t_exitNotice;
};
thread_local GatePort::ExitNotice GatePort::t_exitNotice;

// A fresh gate for each test.
std::unique_ptr<GatePort> g_gate;

class Streaming : public DetectorFixture
{
protected:
    void SetUp() override
    {
        DetectorFixture::SetUp();
        g_gate = std::make_unique<GatePort>();
        Sink(COMM_PORT_COM2).ForwardTo(g_gate.get());
    }
    void TearDown() override
    {
        DM()->SetStreamingEnabled(0);
        g_gate->Open();
        if (HANDLE t = g_stream->GetStreamThread())
        {
            EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
        }
        Sink(COMM_PORT_COM2).ForwardTo(nullptr);
        // A stream thread still tells its gate of its end after its handle is signalled:
        // the gate goes only once every thread that wrote to it has left.
        bool left = true;
        for (const auto& line : g_gate->Lines())
            if (line.thread != std::this_thread::get_id() && !g_gate->WaitExited(line.thread))
                left = false;
        EXPECT_TRUE(left);
        if (left)
            g_gate.reset();
        else
            (void)g_gate.release(); // a writer is still inside: keep the gate for it
        DetectorFixture::TearDown();
    }

    // Runs a line on COM2, whose replies the gate takes.
    std::pair<Replies, Errors> Host(const wchar_t* line)
    {
        auto result = Run(line);
        result.first = g_gate->TakeReplies();
        return result;
    }

    // The reading as the measurement thread leaves it in LMV.
    static void SetReading(int ch, float value)
    {
        DM()->LookupAs<float>(ch, CString(L"LMV"))->SetValue(value);
    }
};
} // namespace

TEST_F(Streaming, StartStopAndItsErrors)
{
    EXPECT_EQ(Host(L"PM:STREAM 0"), std::make_pair(Replies{}, Errors{})); // not streaming: silent
    EXPECT_EQ(Host(L"PM:STREAM 2"), std::make_pair(Replies{}, Errors{201}));
    EXPECT_EQ(Host(L"PM:STREAM X"), std::make_pair(Replies{}, Errors{106}));
    EXPECT_EQ(Host(L"PM:STREAM 1,1"), std::make_pair(Replies{}, Errors{126}));
    EXPECT_EQ(Host(L"PM:STREAM?"), std::make_pair(Replies{L"0"}, Errors{}));
    EXPECT_TRUE(g_gate->Lines().empty());

    EXPECT_EQ(Host(L"PM:STREAM 1"), std::make_pair(Replies{}, Errors{}));
    EXPECT_EQ(Host(L"PM:STREAM 1"), std::make_pair(Replies{}, Errors{116}));
    EXPECT_EQ(Host(L"PM:STREAM 2"), std::make_pair(Replies{}, Errors{201}));
    EXPECT_EQ(Host(L"PM:STREAM?"), std::make_pair(Replies{L"1"}, Errors{}));
    ASSERT_TRUE(g_gate->WaitLines(1));

    // Stopping lets the thread end after its pause, with no further line.
    HANDLE thread = g_stream->GetStreamThread();
    EXPECT_EQ(Host(L"PM:STREAM 0"), std::make_pair(Replies{}, Errors{}));
    EXPECT_EQ(DM()->GetStreamingEnabled(), 0);
    g_gate->Allow(g_gate->Lines()[0].thread, 5);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_gate->Lines().size(), 1u);
}

TEST_F(Streaming, LinesOfTheReadingEvery50Ms)
{
    SetReading(0, 1.5e-3f);
    Host(L"PM:STREAM 1");
    ASSERT_TRUE(g_gate->WaitLines(1));
    const auto writer = g_gate->Lines()[0].thread;
    SetReading(0, -2.0f);
    g_gate->Allow(writer, 2);
    ASSERT_TRUE(g_gate->WaitLines(3));
    const auto lines = g_gate->Lines();
    EXPECT_EQ(lines[0].text, "1.500000E-03\r\n");
    EXPECT_EQ(lines[1].text, "-2.000000E+00\r\n");
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(lines[i].flush) << i;
        EXPECT_EQ(lines[i].thread, writer) << i;
        if (i)
        {
            // At least the 50 ms pause; another thread's Sleep on the shared simulated
            // clock can only add to it.
            EXPECT_GE(lines[i].ms - lines[i - 1].ms, 50u) << i;
        }
    }
    // Raw lines only: no reply objects.
    EXPECT_TRUE(g_gate->TakeReplies().empty());
}

TEST_F(Streaming, AnyStreamCommandMovesTheChannelButNotThePort)
{
    SetReading(0, 1.0f);
    SetReading(1, 3.0f);
    Host(L"PM:STREAM 1");
    ASSERT_TRUE(g_gate->WaitLines(1));
    const auto writer = g_gate->Lines()[0].thread;

    // COM1 works on channel B; its query moves the stream there, the lines stay on COM2.
    Run(L"PM:CHAN 2", COMM_PORT_COM1);
    EXPECT_EQ(Run(L"PM:STREAM?", COMM_PORT_COM1), std::make_pair(Replies{L"1"}, Errors{}));
    g_gate->Allow(writer);
    ASSERT_TRUE(g_gate->WaitLines(2));
    EXPECT_EQ(g_gate->Lines()[0].text, "1.000000E+00\r\n");
    EXPECT_EQ(g_gate->Lines()[1].text, "3.000000E+00\r\n");
    EXPECT_EQ(Sink(COMM_PORT_COM1).TakeRaw(), "");

    // COM2's own query brings it back to channel A.
    Host(L"PM:STREAM?");
    g_gate->Allow(writer);
    ASSERT_TRUE(g_gate->WaitLines(3));
    EXPECT_EQ(g_gate->Lines()[2].text, "1.000000E+00\r\n");
}

TEST_F(Streaming, QuickStopAndStartLeavesOneStream)
{
    Host(L"PM:STREAM 1");
    ASSERT_TRUE(g_gate->WaitLines(1));
    const auto first = g_gate->Lines()[0].thread;
    // The first thread is held inside its write while the host stops and starts again.
    Host(L"PM:STREAM 0");
    EXPECT_EQ(Host(L"PM:STREAM 1"), std::make_pair(Replies{}, Errors{}));
    ASSERT_TRUE(g_gate->WaitLines(2));
    const auto second = g_gate->Lines()[1].thread;
    ASSERT_NE(first, second);

    // Released, the first thread ends instead of streaming beside the second.
    g_gate->Allow(first);
    EXPECT_TRUE(g_gate->WaitExited(first));
    g_gate->Allow(second, 2);
    ASSERT_TRUE(g_gate->WaitLines(4));
    const auto lines = g_gate->Lines();
    EXPECT_EQ(lines.size(), 4u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].thread, second) << "line " << i;
}
