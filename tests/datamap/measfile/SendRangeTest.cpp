// The store dump: the file's lines, one raw send each, the samples first to last
// inclusive from the oldest, flushed only at the end; status line and drive untouched.
#include "MeasFileFixture.h"

#include "remote/CommandExecutive.h"
#include "remote/PortSink.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace
{
using Sent = std::pair<std::string, bool>; // text, flush

// Keeps each Write as a separate entry with its flush flag, so tests can check how the text was
// divided into sends as well as its content. The mutex lets Write and Take be called from
// different threads.
class RecordingPort : public CPortSink
{
public:
    void QueueReply(CReply*) override {}
    void Write(const char* text, BOOL flush) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.emplace_back(text, flush != FALSE);
    }
    std::vector<Sent> Take()
    {
        std::lock_guard lock(m_mutex);
        // Hands over the list and leaves it empty, so the next Take returns only later sends.
        return std::exchange(m_sent, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// Indexed by port number and kept at namespace scope, because MakePort hands out pointers into it
// that must stay valid from test to test.
RecordingPort g_ports[COMM_PORT_COUNT];

CPortSink* MakePort(int source)
{
    return source == COMM_PORT_LOCAL ? nullptr : &g_ports[source];
}

class SendRangeTest : public MeasFileFixture
{
protected:
    void SetUp() override
    {
        MeasFileFixture::SetUp();
        // A static local is initialised once per process, so all tests share one executive. The
        // factory is set before GetInstance is first called here, so that the recording ports are
        // in place by then.
        static const bool made = []
        {
            CCommandExecutive::SetPortFactory(&MakePort);
            return CCommandExecutive::GetInstance() != nullptr;
        }();
        ASSERT_TRUE(made);
        // The ports outlive each test, so leftovers from an earlier one are dropped.
        for (auto& p : g_ports)
            p.Take();
    }
    // Builds the full list of sends, with flush set only on the last. The unit line is fixed to W,
    // so tests comparing against it set UNITS_WATTS first.
    std::vector<Sent> Expected(const std::vector<float>& samples)
    {
        std::vector<Sent> v;
        for (int i = 0; i < CDataStore::kHeaderLines; ++i)
            v.emplace_back(Store().GetHeaderLine(i).ToUtf8() + "\r\n", false);
        v.emplace_back("Units: W\r\n", false);
        v.emplace_back("End of Header\r\n", false);
        char line[32];
        for (float x : samples)
        {
            std::snprintf(line, sizeof line, "%E\r\n", static_cast<double>(x));
            v.emplace_back(line, false);
        }
        v.emplace_back("End of Data\r\n", true);
        return v;
    }
};

struct RangeCase
{
    unsigned int first, last;
    std::vector<float> samples;
};

TEST_F(SendRangeTest, SendsTheSamplesFirstToLastInclusive)
{
    dm->SetUnits(0, UNITS_WATTS);
    // Samples 10, 11, ... 19: sample i is 10 + i.
    Record({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    const RangeCase cases[] = {
        {3, 3, {13}},
        {0, 9, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {2, 4, {12, 13, 14}},
        {6, 2, {12}}, // first not below last: only last
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        // The result is compared straight afterwards, so SendRange must have made all its sends by
        // the time it returns.
        Store().SendRange(c.first, c.last, COMM_PORT_COM2);
        EXPECT_EQ(g_ports[COMM_PORT_COM2].Take(), Expected(c.samples));
        EXPECT_TRUE(g_ports[COMM_PORT_COM1].Take().empty());
    }
}

TEST_F(SendRangeTest, SampleNumbersCountFromTheOldestOfARing)
{
    dm->SetUnits(0, UNITS_WATTS);
    Store().SetContinuous(1);
    Store().SetSize(3);
    Store().Clear();
    Store().SetRecording(1);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        Store().AddSample(x);
    // The ring of three holds 3, 4 and 5 after five samples, so number 0 is the value 3.
    Store().SendRange(0, 2, COMM_PORT_COM1);
    EXPECT_EQ(g_ports[COMM_PORT_COM1].Take(), Expected({3, 4, 5}));
}

TEST_F(SendRangeTest, LeavesTheStatusLineAndNeedsNoDrive)
{
    dm->SetUnits(0, UNITS_WATTS);
    Record({1});
    // Both the drive flag and the folder are taken away, so a dump that depended on either would
    // not match.
    dm->SetThumbDrive(0);
    std::filesystem::remove_all(Drive());
    const std::uint64_t t0 = platform::clock::NowMs();
    Store().SendRange(0, 0, COMM_PORT_BLUETOOTH);
    EXPECT_EQ(g_ports[COMM_PORT_BLUETOOTH].Take(), Expected({1}));
    EXPECT_EQ(dm->GetHintText(), L"Ready");
    // An unmoved clock shows that no one-second message delay took place.
    EXPECT_EQ(platform::clock::NowMs(), t0);
}

TEST_F(SendRangeTest, FrontPanelSourceHasNoPortAndGetsNothing)
{
    Record({1});
    // MakePort returns null for this source, so the call has to cope with having no port and must
    // not fall back to another one.
    Store().SendRange(0, 0, COMM_PORT_LOCAL);
    for (auto& p : g_ports)
        EXPECT_TRUE(p.Take().empty());
}
} // namespace
