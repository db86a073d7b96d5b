#include "platform/serial/Serial.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// The host's end of a port: the pseudo-terminal slave, opened as a serial client would.
struct Host
{
    explicit Host(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Host() { Close(); }
    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void Send(const std::string& s)
    {
        ASSERT_EQ(ssize_t(s.size()), ::write(fd, s.data(), s.size()));
    }
    // Reads exactly n bytes (blocking).
    std::string Receive(std::size_t n)
    {
        std::string out;
        char buf[4096];
        while (out.size() < n)
        {
            ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0) break;
            out.append(buf, r);
        }
        return out;
    }
    bool HasInput()
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }
    int fd;
};

// The port set up as the port code does: 38400 8N1, read returns what waits or waits 250 ms.
HANDLE OpenPort(const wchar_t* name, DWORD constant = 250)
{
    HANDLE h =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    DCB dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_38400;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = 1;
    EXPECT_TRUE(SetCommState(h, &dcb));
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = constant ? MAXDWORD : 0;
    t.ReadTotalTimeoutConstant = constant;
    EXPECT_TRUE(SetCommTimeouts(h, &t));
    return h;
}

std::string ReadAtLeast(HANDLE h, std::size_t n)
{
    std::string out;
    char buf[8192];
    for (int tries = 0; out.size() < n && tries < 40; ++tries)
    {
        DWORD got = 0;
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) break;
        out.append(buf, got);
    }
    return out;
}

class SerialPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::serial::Configure(L"COM1:", "pty"));
        slave = *platform::serial::SlavePath(L"COM1:");
    }
    void TearDown() override
    {
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    }
    std::string slave;
    HANDLE port = INVALID_HANDLE_VALUE;
};
} // namespace

TEST_F(SerialPort, BytesPassRawBothWays)
{
    Host host(slave);
    ASSERT_GE(host.fd, 0);
    port = OpenPort(L"com1:");
    ASSERT_NE(INVALID_HANDLE_VALUE, port);

    host.Send("*IDN?\r\n");
    EXPECT_EQ("*IDN?\r\n", ReadAtLeast(port, 7));
    EXPECT_FALSE(host.HasInput()); // no echo from the line

    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    all += "\r\nA\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, all.data(), DWORD(all.size()), &written, nullptr));
    EXPECT_EQ(all.size(), written);
    EXPECT_EQ(all, host.Receive(all.size()));

    // The bytes waiting, as the port-status command shows them; a pty has no line errors.
    host.Send("xyz");
    COMSTAT st;
    DWORD errors = 1;
    for (int i = 0; i < 1000 && st.cbInQue < 3; ++i)
    {
        ASSERT_TRUE(ClearCommError(port, &errors, &st));
        ::poll(nullptr, 0, 1);
    }
    EXPECT_EQ(3u, st.cbInQue);
    EXPECT_EQ(0u, errors);
    EXPECT_EQ(0u, st.fCtsHold);
    EXPECT_EQ("xyz", ReadAtLeast(port, 3));
}

TEST_F(SerialPort, ReadWaitsAtMostTheConstantForAFirstByte)
{
    Host host(slave);
    port = OpenPort(L"COM1:");
    char buf[16];
    DWORD got = 99;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(0u, got);
    EXPECT_GE(waited, std::chrono::milliseconds(240));

    // What is waiting comes back at once, whole.
    host.Send("abc");
    ::poll(nullptr, 0, 0);
    EXPECT_EQ("abc", ReadAtLeast(port, 3));
}

TEST_F(SerialPort, WhatAHostSentBeforeLeavingIsStillRead)
{
    port = OpenPort(L"COM1:");
    {
        Host host(slave);
        host.Send("last words\r");
    }
    EXPECT_EQ("last words\r", ReadAtLeast(port, 11));
}

TEST_F(SerialPort, ImmediateReadsDoNotWait)
{
    Host host(slave);
    port = OpenPort(L"COM1:", 0);
    char buf[16];
    DWORD got = 99;
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(0u, got);
}

TEST_F(SerialPort, WithoutAHostOutputIsLostAndNothingBlocks)
{
    port = OpenPort(L"COM1:");
    const std::string big(1 << 20, 'x');
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, big.data(), DWORD(big.size()), &written, nullptr));
    EXPECT_EQ(big.size(), written);
    // No host: a read waits its time and returns nothing.
    char buf[16];
    DWORD got = 99;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(240));
    EXPECT_EQ(0u, got);

    {
        Host host(slave);
        EXPECT_FALSE(host.HasInput()); // nothing stale for a host that comes later
        ASSERT_TRUE(WriteFile(port, "hi", 2, &written, nullptr));
        EXPECT_EQ("hi", host.Receive(2));
        // A host that does not read loses what does not fit, but the writer goes on.
        ASSERT_TRUE(WriteFile(port, big.data(), DWORD(big.size()), &written, nullptr));
        EXPECT_EQ(big.size(), written);
    }
    // The host left: lost again, and reads still wait instead of failing or spinning.
    ASSERT_TRUE(WriteFile(port, big.data(), DWORD(big.size()), &written, nullptr));
    t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(240));
    EXPECT_EQ(0u, got);
    Host next(slave);
    EXPECT_FALSE(next.HasInput());
}

// Times a thread has blocked so far (tid 0: the calling thread).
long VoluntarySwitches(pid_t tid = 0)
{
    std::ifstream in(tid ? "/proc/self/task/" + std::to_string(tid) + "/status"
                         : std::string("/proc/thread-self/status"));
    std::string key;
    long n = -1;
    while (in >> key)
        if (key == "voluntary_ctxt_switches:" && in >> n) break;
    return n;
}

// True while the thread is inside a poll: a read waiting for bytes or for a host.
bool SleepsInPoll(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    in >> call;
    return call == SYS_poll || call == SYS_ppoll;
}

TEST_F(SerialPort, AWaitingReadSleepsUntilItsTimeIsUp)
{
    // Without a host and with a silent one: one 400 ms read blocks a few times at
    // most, instead of looking again every few milliseconds.
    port = OpenPort(L"COM1:", 400);
    char buf[16];
    DWORD got = 99;
    for (bool withHost : {false, true})
    {
        std::unique_ptr<Host> host;
        if (withHost) host = std::make_unique<Host>(slave);
        const long before = VoluntarySwitches();
        ASSERT_GE(before, 0);
        ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &got, nullptr));
        EXPECT_EQ(0u, got);
        EXPECT_LE(VoluntarySwitches() - before, 4) << (withHost ? "silent host" : "no host");
    }
}

TEST_F(SerialPort, AHostThatStopsReadingCostsTheWriterOneWaitNotOneAWrite)
{
    port = OpenPort(L"COM1:");
    Host host(slave);
    const std::string big(1 << 20, 'x');
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, big.data(), DWORD(big.size()), &written, nullptr));
    // The pseudo-terminal is full and its host reads nothing: a write loses its bytes
    // at once instead of waiting for the host each time.
    const std::string line(64, 'y');
    const long before = VoluntarySwitches();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(WriteFile(port, line.data(), DWORD(line.size()), &written, nullptr));
        EXPECT_EQ(line.size(), written);
    }
    EXPECT_LE(VoluntarySwitches() - before, 2);
    // The host sends a query: its answer waits for room again, and gets there once the
    // host reads what it was left.
    host.Send("?");
    ASSERT_EQ("?", ReadAtLeast(port, 1));
    std::atomic<pid_t> writer{0};
    std::atomic<bool> done{false};
    std::thread t(
        [&]
        {
            writer = static_cast<pid_t>(::gettid());
            DWORD n = 0;
            WriteFile(port, "answer\r\n", 8, &n, nullptr);
            done = true;
        });
    while (!done && (writer == 0 || !SleepsInPoll(writer)))
        std::this_thread::yield();
    std::string got;
    char buf[4096];
    for (pollfd p{host.fd, POLLIN, 0}; ::poll(&p, 1, 200) > 0; p.revents = 0)
    {
        const ssize_t n = ::read(host.fd, buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.append(buf, size_t(n));
    }
    t.join();
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(got.substr(got.size() - 8), "answer\r\n");
}

TEST_F(SerialPort, APacedPortSpendsEachBytesTimeOnTheLineOfThePlatformClock)
{
    struct Case
    {
        DWORD baud;
        BYTE size, parity, stop;
        DWORD bytes;
        std::uint64_t ms;
    };
    // Start bit, data bits, parity bit, stop bits a character.
    const Case cases[] = {{CBR_38400, 8, NOPARITY, ONESTOPBIT, 3840, 1000},
                          {CBR_9600, 8, EVENPARITY, TWOSTOPBITS, 800, 1000},
                          {CBR_115200, 7, ODDPARITY, ONESTOPBIT, 1000, 87},
                          {CBR_38400, 8, NOPARITY, ONESTOPBIT, 1, 0}};
    platform::serial::SetPaced(L"COM1:", true);
    port = OpenPort(L"COM1:");
    Host host(slave);
    platform::clock::SetSimulated(true);
    for (const Case& c : cases)
    {
        DCB dcb;
        GetCommState(port, &dcb);
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        ASSERT_TRUE(SetCommState(port, &dcb));
        const std::string data(c.bytes, 'p');
        const std::uint64_t t0 = platform::clock::NowMs();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(port, data.data(), c.bytes, &written, nullptr));
        EXPECT_EQ(c.bytes, written);
        EXPECT_NEAR(double(platform::clock::NowMs() - t0), double(c.ms), 1.0) << c.baud;
        EXPECT_EQ(data, host.Receive(c.bytes));
    }
    // Idle time is not saved up: after a pause 384 bytes still take 100 ms.
    platform::clock::Advance(10000);
    const std::string tenth(384, 'q');
    std::uint64_t t0 = platform::clock::NowMs();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, tenth.data(), DWORD(tenth.size()), &written, nullptr));
    EXPECT_NEAR(double(platform::clock::NowMs() - t0), 100.0, 1.0);
    EXPECT_EQ(tenth, host.Receive(tenth.size()));
    // Unpaced (the default), the same bytes take no time of the line.
    CloseHandle(port);
    platform::serial::SetPaced(L"COM1:", false);
    port = OpenPort(L"COM1:");
    t0 = platform::clock::NowMs();
    ASSERT_TRUE(WriteFile(port, tenth.data(), DWORD(tenth.size()), &written, nullptr));
    EXPECT_EQ(t0, platform::clock::NowMs());
    EXPECT_EQ(tenth, host.Receive(tenth.size()));
    platform::clock::SetSimulated(false);
}

TEST_F(SerialPort, AHostThatComesDuringAReadIsHeardAtOnce)
{
    // One read that would wait 10 s for a first byte.
    port = OpenPort(L"COM1:", 10000);
    std::atomic<pid_t> reader{0};
    std::string received;
    std::thread t(
        [&]
        {
            reader = static_cast<pid_t>(::gettid());
            char buf[16];
            DWORD got = 0;
            if (ReadFile(port, buf, sizeof buf, &got, nullptr)) received.assign(buf, got);
        });
    while (reader == 0)
        std::this_thread::yield();
    // The host comes once the read waits for one.
    while (!SleepsInPoll(reader))
        std::this_thread::yield();
    Host host(slave);
    host.Send("x");
    t.join();
    EXPECT_EQ("x", received);
}

TEST_F(SerialPort, OneOpenAtATimeAndClosedHandlesFail)
{
    port = OpenPort(L"COM1:");
    ASSERT_NE(INVALID_HANDLE_VALUE, port);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"COM1:"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    std::string err;
    EXPECT_FALSE(platform::serial::Configure(L"COM1:", "none", &err));
    ASSERT_TRUE(CloseHandle(port));
    char buf[4];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(WriteFile(port, "x", 1, &got, nullptr));
    port = OpenPort(L"COM1:");
    EXPECT_NE(INVALID_HANDLE_VALUE, port);
    // The same pseudo-terminal across opens.
    EXPECT_EQ(slave, *platform::serial::SlavePath(L"COM1:"));
}

TEST_F(SerialPort, AbsentAndUnknownPortsDoNotOpen)
{
    ASSERT_TRUE(platform::serial::Configure(L"COM2:", "none"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"COM2:"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(platform::serial::SlavePath(L"COM2:"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"COM3:"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"\\Flash\\x.txt"));
    EXPECT_FALSE(platform::serial::Configure(L"COM4:", "pty"));
    ASSERT_TRUE(platform::serial::Configure(L"COM2:", "/dev/no-such-tty"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"COM2:"));
    ASSERT_TRUE(platform::serial::Configure(L"COM2:", "pty"));
    HANDLE h = OpenPort(L"COM2:");
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

TEST_F(SerialPort, RealDeviceIsOpenedAndSetRaw)
{
    // A pseudo-terminal made by the test stands in for the serial adapter.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, ::grantpt(master));
    ASSERT_EQ(0, ::unlockpt(master));
    std::string device = ::ptsname(master);
    ASSERT_TRUE(platform::serial::Configure(L"COM2:", device + ",rtscts"));
    HANDLE h = OpenPort(L"COM2:");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ASSERT_EQ(5, ::write(master, "ping\r", 5));
    EXPECT_EQ("ping\r", ReadAtLeast(h, 5));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "pong\n", 5, &written, nullptr));
    char buf[8] = {};
    std::size_t n = 0;
    while (n < 5)
    {
        ssize_t r = ::read(master, buf + n, 5 - n);
        ASSERT_GT(r, 0);
        n += r;
    }
    EXPECT_EQ("pong\n", std::string(buf, 5)); // no CR added: raw
    DCB bad;
    bad.BaudRate = 12345;
    EXPECT_FALSE(SetCommState(h, &bad));
    CloseHandle(h);
    ::close(master);
    platform::serial::Configure(L"COM2:", "pty");
}

TEST_F(SerialPort, ConfigureLinksTheSlaveInTheDataFolder)
{
    const testsupport::TempFolder folder("ze-serial");
    const std::filesystem::path& root = folder.Path();
    platform::fs::SetDataRoot(root);
    // A link an earlier run left for a port that is now absent goes away.
    std::filesystem::create_directories(root / "dev");
    std::filesystem::create_symlink("/dev/pts/9999", root / "dev/COM2");
    char* text = nullptr;
    std::size_t len = 0;
    std::FILE* out = ::open_memstream(&text, &len);
    std::string err;
    ASSERT_TRUE(platform::serial::ConfigurePorts("pty", "none", "pty", out, &err)) << err;
    std::fclose(out);
    std::string printed(text, len);
    std::free(text);
    const std::string com1 = *platform::serial::SlavePath(L"COM1:");
    const std::string com5 = *platform::serial::SlavePath(L"COM5:");
    EXPECT_EQ(com1, std::filesystem::read_symlink(root / "dev/COM1").string());
    EXPECT_EQ(com5, std::filesystem::read_symlink(root / "dev/COM5").string());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "dev/COM2")));
    EXPECT_NE(std::string::npos, printed.find("COM1: " + com1));
    EXPECT_NE(std::string::npos, printed.find("COM5: " + com5));
    EXPECT_EQ(std::string::npos, printed.find("COM2"));
    platform::fs::SetDataRoot({});
    platform::serial::Configure(L"COM2:", "pty");
}

TEST_F(SerialPort, Com5ExistsOnlyWhileRegistered)
{
    platform::serial::SetRegistered(L"COM5:", false);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPort(L"COM5:"));
    platform::serial::SetRegistered(L"COM5:", true);
    HANDLE h = OpenPort(L"COM5:");
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    platform::serial::SetRegistered(L"COM5:", false);
}

namespace
{
// Two readers that keep using the ports, then the process ends.
[[noreturn]] void ExitWhileReading()
{
    HANDLE h = OpenPort(L"COM1:", 0);
    static std::atomic<int> running{0};
    auto reader = [h]
    {
        ++running;
        char buf[64];
        DWORD got = 0;
        for (;;)
        {
            ReadFile(h, buf, sizeof buf, &got, nullptr);
            CloseHandle(OpenPort(L"COM2:", 0));
            platform::serial::SlavePath(L"COM2:");
        }
    };
    std::thread(reader).detach();
    std::thread(reader).detach();
    while (running < 2)
        std::this_thread::yield();
    std::exit(0);
}
} // namespace

// Port readers are never joined: the process may end while they still read.
TEST(SerialDeathTest, ProcessEndsCleanlyWhileReadersRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileReading(), ::testing::ExitedWithCode(0), "");
}
