/*
 * Runs real serial ports over pseudo-terminals and plays the host at the other end, comparing what
 * comes back byte for byte. A test opens the terminal side with OpenHost, writes a line with Send
 * and collects the echo and the answer with ReadBytes. OpenHost also forwards the test sink of
 * that source to the real port, so that replies reach the host, and TearDown takes the forwarding
 * away again.
 */
#include "RemoteTestSupport.h"

#include "platform/serial/Serial.h"
#include "remote/CommIO.h"
#include "remote/Command.h"
#include "remote/SerialDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
class FixedAnswer : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override
    {
        // Only the query form is answered; any other form is accepted in silence.
        if (raw->IsQuery()) Reply(raw, CString(L"ZE 6173,SN 42"));
    }
};

// A host on the pseudo-terminal of a port that the test runs for real: device,
// reader thread and all. Ports live for the process, so each is made once.
class SerialPort : public ::testing::Test
{
protected:
    static CCommIO* Port(int source)
    {
        static CCommIO* ports[COMM_PORT_COUNT] = {};
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            remote_test::Executive()->AddCommand(CString(L"ZS:IDN"), new FixedAnswer);
        }
        if (!ports[source])
        {
            // Any source but COM1 is given the name COM2, so callers pass only these two.
            const wchar_t* name = source == COMM_PORT_COM1 ? L"COM1:" : L"COM2:";
            std::string error;
            EXPECT_TRUE(platform::serial::Configure(name, "pty", &error)) << error;
            ports[source] = new CCommIO(source, new CSerialDevice(name), TRUE);
        }
        return ports[source];
    }

    int OpenHost(int source)
    {
        const wchar_t* name = source == COMM_PORT_COM1 ? L"COM1:" : L"COM2:";
        CCommIO* port = Port(source);
        const auto slave = platform::serial::SlavePath(name);
        EXPECT_TRUE(slave.has_value());
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        const int fd = open(slave->c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd, 0);
        termios t;
        tcgetattr(fd, &t);
        // Raw mode stops the terminal layer from echoing or translating carriage returns and line
        // feeds, which would spoil the comparison of bytes.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        remote_test::Sink(source).ForwardTo(port);
        m_source = source;
        return fd;
    }

    void SetUp() override
    {
        // Echo is on for both ports, yet the COM2 test expects none: only COM1 echoes.
        remote_test::SetEcho(true);
        remote_test::DrainErrors();
    }
    void TearDown() override
    {
        // -1 means that the test opened no host, so there is no forwarding to undo.
        if (m_source >= 0) remote_test::Sink(m_source).ForwardTo(nullptr);
    }

    // What the host reads until it holds n bytes or the time is up.
    static std::string ReadBytes(int fd, size_t n, int timeoutMs = 5000)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < n && std::chrono::steady_clock::now() < end)
        {
            pollfd p{fd, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop test the deadline again even when nothing
            // arrives.
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[512];
            const ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }

    static void Send(int fd, const std::string& s)
    {
        ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }

    int m_source = -1;
};

TEST_F(SerialPort, Com2AnswersWithoutEcho)
{
    const int fd = OpenHost(COMM_PORT_COM2);
    Send(fd, "zs:idn?\r");
    const std::string expected = "ZE 6173,SN 42\r\n";
    EXPECT_EQ(ReadBytes(fd, expected.size()), expected);
    close(fd);
}

TEST_F(SerialPort, Com1EchoesThenAnswersByteForByte)
{
    const int fd = OpenHost(COMM_PORT_COM1);
    Send(fd, "ZS:IDN?\r");
    const std::string expected = "ZS:IDN?\r\nZE 6173,SN 42\r\n";
    EXPECT_EQ(ReadBytes(fd, expected.size()), expected);
    close(fd);
}

TEST_F(SerialPort, Com1BackspaceAndLineFeedsFromTheHost)
{
    const int fd = OpenHost(COMM_PORT_COM1);
    // a line feed from the host is echoed and kept, and the parser trims it
    Send(fd, "\nZS:IDX\bN?\r");
    // The backspace comes back as backspace, space, backspace, which wipes the X on the host's
    // display. The command that runs is ZS:IDN?.
    std::string expected = "\nZS:IDX\b \bN?\r\nZE 6173,SN 42\r\n";
    EXPECT_EQ(ReadBytes(fd, expected.size()), expected);
    Send(fd, "\nZS:IDN?\r");
    expected = "\nZS:IDN?\r\nZE 6173,SN 42\r\n";
    EXPECT_EQ(ReadBytes(fd, expected.size()), expected);
    close(fd);
}

TEST_F(SerialPort, Com1LineOf300CharactersIsRefused)
{
    const int fd = OpenHost(COMM_PORT_COM1);
    // The prefix has 8 characters, so 8 + 292 = 300. The line is echoed in full, but the overflow
    // error takes the place of the query's answer.
    const std::string line = "ZS:IDN? " + std::string(292, 'X');
    Send(fd, line + "\r");
    const std::string expected = line + "\r\n303,Input Buffer Overflow\r\n";
    EXPECT_EQ(ReadBytes(fd, expected.size()), expected);
    close(fd);
}
} // namespace
