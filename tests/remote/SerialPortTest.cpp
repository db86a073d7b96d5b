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
        if (raw->IsQuery()) Reply(raw, CString(L"ZE 6173,SN 42"));
    }
};

// What the host reads within the time limit, up to and with the first CR LF.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(SerialPort, HostOnAPseudoTerminalGetsTheAnswer)
{
    // The port, its pseudo-terminal and its reader thread live for the process.
    static CCommIO* port = []
    {
        remote_test::Executive()->AddCommand(CString(L"ZS:IDN"), new FixedAnswer);
        std::string error;
        EXPECT_TRUE(platform::serial::Configure(L"COM2:", "pty", &error)) << error;
        return new CCommIO(COMM_PORT_COM2, new CSerialDevice(L"COM2:"), TRUE);
    }();
    const auto slave = platform::serial::SlavePath(L"COM2:");
    ASSERT_TRUE(slave.has_value());
    const int fd = open(slave->c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);

    remote_test::Sink(COMM_PORT_COM2).ForwardTo(port);
    ASSERT_EQ(write(fd, "zs:idn?\r", 8), 8);
    EXPECT_EQ(ReadLine(fd, 5000), "ZE 6173,SN 42\r\n");
    remote_test::Sink(COMM_PORT_COM2).ForwardTo(nullptr);
    close(fd);
}
} // namespace
