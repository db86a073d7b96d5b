#include "RemoteTestSupport.h"

#include "datamap/DataManager.h"
#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"
#include "remote/CommIO.h"
#include "remote/Command.h"
#include "remote/ErrorQueue.h"
#include "remote/ObjectPool.h"
#include "remote/Reply.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using remote_test::Sink;

namespace
{
// A device whose reads give what the test put in and whose writes are kept one by one.
class FakeDevice : public CCommDevice
{
public:
    BOOL Open() override { return open = true; }
    BOOL IsOpen() const override { return open; }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        *read = 0;
        if (failReads > 0)
        {
            --failReads;
            return FALSE;
        }
        while (*read < size && !input.empty())
        {
            buffer[(*read)++] = static_cast<BYTE>(input.front());
            input.erase(0, 1);
        }
        return TRUE;
    }
    BOOL Write(const BYTE* data, DWORD size, DWORD* written) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++writing;
        released.wait(lock, [this] { return !hold; });
        --writing;
        writes.emplace_back(reinterpret_cast<const char*>(data), size);
        *written = size;
        return open;
    }
    void ClearError() override { ++clears; }
    // A line held off (handshake): writes wait until Release.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        released.notify_all();
    }
    bool Writing()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writing > 0;
    }

    std::string All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string s;
        for (auto& w : writes)
            s += w;
        return s;
    }
    std::vector<size_t> Sizes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<size_t> v;
        for (auto& w : writes)
            v.push_back(w.size());
        return v;
    }

    std::mutex mutex;
    std::condition_variable released;
    bool hold = false;
    int writing = 0;
    bool open = true;
    int failReads = 0;
    int clears = 0;
    std::string input;
    std::vector<std::string> writes;
};

// Answers a query with a fixed text, and keeps the parameters of a set.
std::mutex g_paramsMutex;
// The command object is registered once and serves every test, so what it receives is kept here
// and not in a fixture.
std::vector<std::wstring> g_params;
class IdentityLike : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override
    {
        if (raw->IsQuery())
            Reply(raw, CString(L"ZE 6173 SN1 1.00"));
        else
        {
            std::lock_guard<std::mutex> lock(g_paramsMutex);
            g_params.push_back(raw->GetParamText().str());
        }
    }
};

// Swapping leaves the shared list empty, so a second call within a test gives only what has
// arrived since the first.
std::vector<std::wstring> TakeParams()
{
    std::lock_guard<std::mutex> lock(g_paramsMutex);
    std::vector<std::wstring> r;
    r.swap(g_params);
    return r;
}

// Registers of the board as plain memory, for the interrupt-mask touch.
class FakeRegisters : public platform::mmio::Hardware
{
public:
    DWORD Read(DWORD va, unsigned) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counting reads per address lets a test show that a register was not touched at all,
        // which its value alone could not tell.
        ++reads[va];
        return values[va];
    }
    void Write(DWORD va, DWORD value, unsigned) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        values[va] = value;
    }
    void* Map(DWORD, DWORD, bool) override { return nullptr; }
    std::mutex mutex;
    std::map<DWORD, DWORD> values;
    std::map<DWORD, int> reads;
};

class CommIOTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // WriteSplit derives from this fixture and is a suite of its own, so googletest runs this
        // set-up for it again. The flag keeps the command from being added twice.
        static bool registered = false;
        if (registered) return;
        registered = true;
        remote_test::Executive()->AddCommand(CString(L"ZC:IDN"), new IdentityLike);
    }

    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        TakeParams();
    }
    void TearDown() override
    {
        // The ports are locals of the test body and are already gone here, so the sinks must drop
        // the pointers MakePort gave them before another reply is forwarded.
        for (int s : {0, 1, 3})
            Sink(s).ForwardTo(nullptr);
        remote_test::SetEcho(true);
    }

    // A port of the type on a fake device, which the executive's replies for that
    // source reach.
    std::unique_ptr<CCommIO> MakePort(int type, FakeDevice*& device)
    {
        // The port is given the device, and no test deletes it. The pointer handed back is only
        // for inspection and is used while the port lives.
        device = new FakeDevice;
        auto port = std::make_unique<CCommIO>(type, device, FALSE);
        Sink(type).ForwardTo(port.get());
        return port;
    }

    static void Feed(CCommIO& port, FakeDevice& device, const std::string& bytes)
    {
        {
            // The lock must end before Poll, because Read takes the same mutex and it is not
            // recursive.
            std::lock_guard<std::mutex> lock(device.mutex);
            device.input += bytes;
        }
        ASSERT_TRUE(port.Poll());
    }

    // Takes a reply from the pool, and the caller passes it on to QueueReply without releasing it.
    // With last false the output line stays open for the next reply.
    static CReply* MakeReply(const std::string& text, bool last, int port)
    {
        CReply* r = CReply::Allocate();
        r->SetText(CString(text.c_str()));
        r->SetLast(last ? TRUE : FALSE);
        r->SetPort(port);
        return r;
    }
};

TEST_F(CommIOTest, EchoOfAQueryByteForByte)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM1, dev);
    EXPECT_TRUE(port->GetEcho());
    Feed(*port, *dev, "ZC:IDN?\r");
    // each character echoed alone, the CR, the LF once the command ran, then the
    // reply with its CR LF written after the same read
    std::vector<std::string> expected = {"Z", "C", ":",  "I",  "D",
                                         "N", "?", "\r", "\n", "ZE 6173 SN1 1.00\r\n"};
    // Declared after the port, so it is released before the port is destroyed at the end of the
    // test.
    std::lock_guard<std::mutex> lock(dev->mutex);
    EXPECT_EQ(dev->writes, expected);
}

TEST_F(CommIOTest, EchoStartsOnForCom1AndBluetoothOnly)
{
    FakeDevice* d;
    EXPECT_TRUE(MakePort(COMM_PORT_COM1, d)->GetEcho());
    EXPECT_FALSE(MakePort(COMM_PORT_COM2, d)->GetEcho());
    EXPECT_FALSE(std::make_unique<CCommIO>(COMM_PORT_LOCAL, nullptr, FALSE)->GetEcho());
    EXPECT_TRUE(MakePort(COMM_PORT_BLUETOOTH, d)->GetEcho());
}

TEST_F(CommIOTest, WithEchoOffNothingIsEchoed)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM1, dev);
    port->SetEcho(FALSE);
    // A set command gives no reply, so any byte on the device would have to be echo.
    Feed(*port, *dev, "ZC:IDN 7\r");
    EXPECT_EQ(dev->All(), "");
    EXPECT_EQ(TakeParams(), (std::vector<std::wstring>{L"7"}));
}

TEST_F(CommIOTest, BackspaceErasesEvenWithEchoOffAndIsIgnoredOnAnEmptyLine)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    Feed(*port, *dev, "\b");
    EXPECT_TRUE(dev->writes.empty());
    // The X is erased before the 2 arrives, so the parameter is 12. The host sees backspace,
    // space, backspace, each as its own write.
    Feed(*port, *dev, "ZC:IDN 1X\b2\r");
    EXPECT_EQ(dev->All(), "\b \b");
    EXPECT_EQ(dev->Sizes(), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(TakeParams(), (std::vector<std::wstring>{L"12"}));
}

TEST_F(CommIOTest, LineFeedsFromTheHostDoNotDisturbTheNextCommand)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    // The first LF comes just ahead of the second command, and the last one is left for the line
    // fed next. Kept as text, either would spoil the command name and queue an error.
    Feed(*port, *dev, "ZC:IDN 5\r\nZC:IDN 6\r\n");
    Feed(*port, *dev, "ZC:IDN?\r");
    EXPECT_EQ(TakeParams(), (std::vector<std::wstring>{L"5", L"6"}));
    EXPECT_EQ(dev->All(), "ZE 6173 SN1 1.00\r\n");
    EXPECT_EQ(CErrorQueue::GetInstance()->GetCount(), 0);
}

TEST_F(CommIOTest, LongerLineIsDiscardedWithInputBufferOverflow)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    // The command and its space are 7 characters, so this line has 300, over the limit of 255. The
    // 248 digits further down give exactly 255.
    Feed(*port, *dev, "ZC:IDN " + std::string(293, '1') + "\r");
    EXPECT_TRUE(TakeParams().empty());
    CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
    EXPECT_EQ(e->GetCode(), 303);
    CErrorReply::Release(e);
    // exactly 255 characters still make a line, and the next line is whole again
    Feed(*port, *dev, "ZC:IDN " + std::string(248, '2') + "\r");
    Feed(*port, *dev, "ZC:IDN 3\r");
    EXPECT_EQ(TakeParams(), (std::vector<std::wstring>{std::wstring(248, L'2'), L"3"}));
}

TEST_F(CommIOTest, RepliesOfALineAreJoinedWithCommas)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    Feed(*port, *dev, "ZC:IDN?;ZC:IDN?\r");
    EXPECT_EQ(dev->writes, (std::vector<std::string>{"ZE 6173 SN1 1.00,ZE 6173 SN1 1.00\r\n"}));
}

TEST_F(CommIOTest, AnUnterminatedReplyJoinsTheNextOne)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    // SendReplies holds this text back because it is not marked last. The next reply is added
    // after a comma, and both leave in one write.
    port->QueueReply(MakeReply("1", false, 1));
    port->SendReplies();
    EXPECT_TRUE(dev->writes.empty());
    port->QueueReply(MakeReply("2", true, 1));
    port->SendReplies();
    EXPECT_EQ(dev->writes, (std::vector<std::string>{"1,2\r\n"}));
}

TEST_F(CommIOTest, RepliesAreWrittenInTheSystemCodePage)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    CReply* r = CReply::Allocate();
    r->SetText(CString(L"5 \u00b5W"));
    r->SetLast(TRUE);
    port->QueueReply(r);
    port->SendReplies();
    // The micro sign must leave as the single byte B5, where UTF-8 would need two. The W is no hex
    // digit, so it ends the escape.
    EXPECT_EQ(dev->All(), "5 \xb5W\r\n");
}

struct SplitCase
{
    size_t length; // reply text, CR LF added
    std::vector<size_t> writes;
};

class WriteSplit : public CommIOTest, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(WriteSplit, LengthsThatAreMultiplesOf64AreWritten32Shorter)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    port->QueueReply(MakeReply(std::string(GetParam().length, 'R'), true, 1));
    port->SendReplies();
    EXPECT_EQ(dev->Sizes(), GetParam().writes);
    EXPECT_EQ(dev->All(), std::string(GetParam().length, 'R') + "\r\n");
}

// The CR LF counts towards the length: 62 becomes 64 and goes out as 32 and 32, 126 becomes 128
// and goes out as 96 and 32. A text of 64 becomes 66, no multiple, and goes out whole.
INSTANTIATE_TEST_SUITE_P(Replies, WriteSplit,
                         ::testing::Values(SplitCase{64, {66}}, SplitCase{126, {96, 32}},
                                           SplitCase{62, {32, 32}}, SplitCase{0, {2}},
                                           SplitCase{190, {160, 32}}));

TEST_F(CommIOTest, RawOutputFillsTheBufferAndWaitsForAFlush)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    const std::string big(5000, 'x');
    // Without a flush only the full buffer of 4095 bytes is written. The other 905 stay in the
    // port until the empty write below asks for a flush.
    port->Write(big.c_str(), FALSE);
    EXPECT_EQ(dev->Sizes(), (std::vector<size_t>{4095}));
    port->Write("", TRUE);
    EXPECT_EQ(dev->Sizes(), (std::vector<size_t>{4095, 905}));
    EXPECT_EQ(dev->All(), big);
    EXPECT_EQ(dev->clears, 2);
}

TEST_F(CommIOTest, StreamedOutputNeverLandsInsideAReply)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    const std::string reply(300, 'R');
    std::atomic<bool> done{false};
    std::thread streamer(
        [&]
        {
            while (!done)
                port->Write("s\r\n", TRUE);
        });
    for (int i = 0; i < 200; ++i)
    {
        port->QueueReply(MakeReply(reply, true, 1));
        port->SendReplies();
    }
    done = true;
    // The streamer uses the port and the device, so it must have ended before the output is
    // examined and the port destroyed.
    streamer.join();
    // Every reply must appear whole: its text, then CR LF, with no stream bytes inside.
    const std::string all = dev->All();
    size_t found = 0, pos = 0;
    // The streamed text has no R, so the next R found is the start of a reply. Each match skips
    // the whole 302 bytes, and a stream byte among them fails the comparison.
    while ((pos = all.find('R', pos)) != std::string::npos)
    {
        ASSERT_EQ(all.compare(pos, reply.size() + 2, reply + "\r\n"), 0) << "at " << pos;
        pos += reply.size() + 2;
        ++found;
    }
    EXPECT_EQ(found, 200u);
}

TEST_F(CommIOTest, RepliesForAPortThatIsNotOpenAreNotKept)
{
    using Pool = CObjectPool<CReply>;
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM1, dev);
    dev->open = false;
    CReply::Release(CReply::Allocate()); // the pool has grown at least once
    const int created = Pool::CreatedCount();
    const int free = Pool::FreeCount();
    for (int i = 0; i < 1000; ++i)
        port->QueueReply(MakeReply("116,Syntax Error", true, 0));
    // nothing held back: the pool did not have to grow for them
    EXPECT_EQ(Pool::CreatedCount(), created);
    // Catches even a few replies held back, which the pool could have supplied from its free
    // objects without growing.
    EXPECT_EQ(Pool::FreeCount(), free);
    dev->open = true;
    port->SendReplies();
    EXPECT_TRUE(dev->writes.empty());
}

// Lines of the text, each ended by CR LF.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(CommIOTest, ErrorsEchoedFromAnotherPortPastTheBoundDropTheOldestNeverAnOwnReply)
{
    remote_test::SetEcho(true);
    FakeDevice *dev1, *dev2;
    auto com1 = MakePort(COMM_PORT_COM1, dev1);
    auto com2 = MakePort(COMM_PORT_COM2, dev2);
    com1->SetEcho(FALSE);
    // COM1's own query is answered first, but its host does not read yet.
    const std::string query = "ZC:IDN?\r";
    com1->HandleBytes(reinterpret_cast<const BYTE*>(query.data()), DWORD(query.size()));
    CReply::Release(CReply::Allocate());
    const int created = CObjectPool<CReply>::CreatedCount();
    // 20000 failing lines on COM2, each echoed to COM1.
    std::string bad;
    for (int i = 0; i < 20000; ++i)
        bad += "ZC:NONE\r";
    com2->HandleBytes(reinterpret_cast<const BYTE*>(bad.data()), DWORD(bad.size()));
    EXPECT_EQ(com1->QueuedReplies(), CCommIO::kQueueMaxReplies);
    EXPECT_LE(CObjectPool<CReply>::CreatedCount() - created, 300);
    com1->SendReplies();
    const std::vector<std::string> lines = Lines(dev1->All());
    ASSERT_EQ(lines.size(), CCommIO::kQueueMaxReplies);
    EXPECT_EQ(lines.front(), "ZE 6173 SN1 1.00");
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "116,Syntax Error") << i;
    EXPECT_EQ(com1->QueuedReplies(), 0u);
    EXPECT_EQ(com1->QueuedBytes(), 0u);
    remote_test::DrainErrors();
}

TEST_F(CommIOTest, TheQueueHoldsAtMostItsBytesOfEchoesTheNewestKept)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM1, dev);
    const std::string own(3000, 'O');
    port->QueueReply(MakeReply(own, true, 0));
    for (int i = 0; i < 100; ++i)
    {
        CReply* echo = MakeReply(std::to_string(i) + std::string(8 * 1024, 'E'), true, 0);
        echo->SetEcho(TRUE);
        port->QueueReply(echo);
    }
    port->QueueReply(MakeReply(own, true, 0));
    EXPECT_LE(port->QueuedBytes(), CCommIO::kQueueMaxBytes);
    port->SendReplies();
    const std::vector<std::string> lines = Lines(dev->All());
    const size_t kept = (CCommIO::kQueueMaxBytes - 2 * own.size()) / (8 * 1024 + 2);
    ASSERT_EQ(lines.size(), kept + 2);
    EXPECT_EQ(lines.front(), own);
    EXPECT_EQ(lines.back(), own);
    for (size_t i = 1; i <= kept; ++i)
        EXPECT_EQ(lines[i].substr(0, 2), std::to_string(100 - kept - 1 + i)) << i;
}

TEST_F(CommIOTest, AWriterOnAnotherPortNeverWaitsForAPortThatCannotSend)
{
    remote_test::SetEcho(true);
    FakeDevice *dev1, *dev2;
    auto com1 = MakePort(COMM_PORT_COM1, dev1);
    auto com2 = MakePort(COMM_PORT_COM2, dev2);
    // COM1's reader is stuck in a write its line holds off.
    dev1->Hold();
    com1->QueueReply(MakeReply("first", true, 0));
    std::thread reader([&] { com1->SendReplies(); });
    while (!dev1->Writing())
        std::this_thread::yield();
    auto flood = std::async(std::launch::async,
                            [&]
                            {
                                const std::string bad = "ZC:NONE\r";
                                for (int i = 0; i < 5000; ++i)
                                    com2->HandleBytes(reinterpret_cast<const BYTE*>(bad.data()),
                                                      DWORD(bad.size()));
                            });
    const bool finished = flood.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(finished);
    EXPECT_LE(com1->QueuedReplies(), CCommIO::kQueueMaxReplies);
    dev1->Release();
    reader.join();
    if (!finished) flood.wait();
    com1->SendReplies();
    EXPECT_EQ(Lines(dev1->All()).size(), CCommIO::kQueueMaxReplies + 1);
    remote_test::DrainErrors();
}

TEST_F(CommIOTest, AFailingReadIsClearedAndRetried)
{
    FakeDevice* dev;
    auto port = MakePort(COMM_PORT_COM2, dev);
    dev->failReads = 2;
    dev->input = "ZC:IDN 9\r";
    // A failed read on an open device is no reason to stop: Poll clears the error and returns
    // true. The third call finds the input intact and runs the command.
    EXPECT_TRUE(port->Poll());
    EXPECT_TRUE(port->Poll());
    EXPECT_EQ(dev->clears, 2);
    EXPECT_TRUE(TakeParams().empty());
    EXPECT_TRUE(port->Poll());
    EXPECT_EQ(TakeParams(), (std::vector<std::wstring>{L"9"}));
    // a device that has gone ends the reader
    dev->open = false;
    dev->failReads = 1;
    EXPECT_FALSE(port->Poll());
}

TEST_F(CommIOTest, FrontPanelWritesGoToTheHintLine)
{
    CCommIO panel(COMM_PORT_LOCAL, nullptr, FALSE);
    // With no device behind the port the text goes to the data manager, and the byte B5 is widened
    // to the micro sign, the reverse of what happens to replies.
    panel.Write("Saving \xb5 settings", TRUE);
    EXPECT_EQ(CDataManager::GetInstance()->GetHintText(), CString(L"Saving \u00b5 settings"));
}

TEST_F(CommIOTest, Com1TouchesTheUartInterruptMaskOtherPortsDoNot)
{
    FakeRegisters regs;
    const DWORD mask = PhysToVirt(board_addr::kInterruptController + 4, false);
    // Bits set beforehand show that the port adds its own bit to the mask instead of overwriting
    // it: 0x5 becomes 0x400005.
    regs.values[mask] = 0x5;
    platform::mmio::Attach(&regs);
    FakeDevice* dev2;
    auto com2 = MakePort(COMM_PORT_COM2, dev2);
    // A whole query makes COM2 both read and write, so neither direction may touch the mask.
    Feed(*com2, *dev2, "ZC:IDN?\r");
    {
        std::lock_guard<std::mutex> lock(regs.mutex);
        EXPECT_EQ(regs.values[mask], 0x5u);
        EXPECT_EQ(regs.reads[mask], 0);
    }
    FakeDevice* dev;
    auto com1 = MakePort(COMM_PORT_COM1, dev);
    // One character without a CR runs no command, so there is just one read and one echo write to
    // account for.
    Feed(*com1, *dev, "Z");
    // The registers are a local of this test, so they are detached before they go out of scope.
    platform::mmio::Attach(nullptr);
    std::lock_guard<std::mutex> lock(regs.mutex);
    EXPECT_EQ(regs.values[mask], 0x5u | (1u << 22));
    EXPECT_EQ(regs.reads[mask], 2); // after the read and after the echo write
}
} // namespace

#include "platform/bluetooth/Bluetooth.h"

namespace
{
TEST(BluetoothPort, RegistersCom5AndItsSerialPortRecord)
{
    // Other tests create Bluetooth ports too, and their records would upset the count of one
    // expected below.
    platform::bluetooth::Reset();
    // Constructing the port is enough to register and publish; it is neither opened nor polled
    // here.
    auto port = std::make_unique<CCommIO>(COMM_PORT_BLUETOOTH, new FakeDevice, FALSE);
    const auto reg = platform::bluetooth::Registration(L"COM5:");
    ASSERT_TRUE(reg.has_value());
    EXPECT_EQ(reg->prefix, L"COM");
    EXPECT_EQ(reg->index, 5u);
    EXPECT_EQ(reg->library, L"btd.dll");
    EXPECT_EQ(reg->params.channel, 10);
    EXPECT_TRUE(reg->params.flocal);
    EXPECT_EQ(reg->params.device, 0u);
    EXPECT_EQ(reg->params.uiportflags, 0u);

    const auto records = platform::bluetooth::PublishedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sdpVersion, 1u);
    EXPECT_EQ(records[0].securityFlags, 0u);
    EXPECT_EQ(records[0].optionFlags, 0u);
    // Serial Port class; L2CAP, then RFCOMM on channel 10; the name "SPP".
    const std::vector<BYTE> expected = {0x35, 0x21,                                     //
                                        0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01, //
                                        0x09, 0x00, 0x04, 0x35, 0x0C, 0x35, 0x03, 0x19,
                                        0x01, 0x00,                               //
                                        0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x0A, //
                                        0x09, 0x01, 0x00, 0x25, 0x03, 'S',  'P',  'P'};
    EXPECT_EQ(records[0].record, expected);
    platform::bluetooth::Reset();
}
} // namespace
