#pragma once
// The real ze6173app on a fresh data folder, and a host on its pseudo-terminals.
// Every wait is bounded; the process is stopped on every path (guard objects).
#include "../support/TempFolder.h" // relative: the benchmarks include this header too

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace e2e
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bounds only: every wait ends as soon as its condition holds.
constexpr auto kStartTimeout = 30s;   // process up, ports linked
constexpr auto kReadyTimeout = 40s;   // housekeeping has composed the identity
constexpr auto kLineTimeout = 10s;    // one reply
constexpr auto kStopTimeout = 10s;    // SIGTERM to exit

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Waits (bounded) until a file holds the text.
inline bool WaitForText(const fs::path& file, const std::string& text,
                        std::chrono::seconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until)
    {
        if (ReadFile(file).find(text) != std::string::npos) return true;
        ::poll(nullptr, 0, 50);
    }
    return false;
}

// A data folder of its own under the temp folder, removed at the end (kept with ZE_KEEP_TEMP).
class TempFolder : public testsupport::TempFolder
{
public:
    TempFolder() : testsupport::TempFolder("ze6173-e2e") {}
};

// One run of the program on a data folder: started in the constructor, SIGTERMed and
// reaped in Stop or the destructor.
class Instrument
{
public:
    explicit Instrument(const fs::path& dir, std::vector<std::string> extra = {}) : m_dir(dir)
    {
        static int runs = 0;
        m_log = dir / ("app-" + std::to_string(++runs) + ".log");
        std::vector<std::string> args = {ZE_APP_BINARY, "--data", dir.string(), "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = m_log.string();
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0)
        {
            // The program never outlives a test process that dies.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                ::close(fd);
            }
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) ::dup2(devnull, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Instrument() { Stop(); }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Still running (not exited on its own).
    bool Running()
    {
        if (m_pid <= 0) return false;
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid)
        {
            m_pid = -1;
            m_status = status;
            return false;
        }
        return true;
    }

    // SIGTERM (the device's power-off), then wait; SIGKILL if it does not end.
    // True when the process ended by the SIGTERM or exited normally.
    bool Stop()
    {
        if (m_pid <= 0) return true;
        ::kill(m_pid, SIGTERM);
        const auto until = Clock::now() + kStopTimeout;
        int status = 0;
        for (;;)
        {
            pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) break;
            if (Clock::now() >= until)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        m_pid = -1;
        m_status = status;
        return (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
               (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string Log() const { return ReadFile(m_log); }

    // Waits for the program to end on its own; its exit code, or -1 when it is still
    // running at the time-out or ended by a signal.
    int WaitExit(std::chrono::milliseconds timeout = kStartTimeout)
    {
        const auto until = Clock::now() + timeout;
        while (Running())
        {
            if (Clock::now() >= until) return -1;
            ::poll(nullptr, 0, 20);
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    // Waits until the program has printed and linked its three ports; false (with the
    // log in the failure) when it exits or the time is up.
    bool WaitForPorts()
    {
        const auto until = Clock::now() + kStartTimeout;
        while (Clock::now() < until)
        {
            if (!Running()) return false;
            const std::string log = Log();
            bool all = true;
            for (const char* port : {"COM1", "COM2", "COM5"})
            {
                const std::string link = (m_dir / "dev" / port).string();
                if (log.find(std::string(port) + ": ") == std::string::npos ||
                    log.find("(" + link + ")") == std::string::npos)
                    all = false;
            }
            if (all) return true;
            ::poll(nullptr, 0, 20);
        }
        return false;
    }

    // The pseudo-terminal the program printed for a port ("COM1: /dev/pts/7 (...)").
    std::string PrintedPath(const std::string& port) const
    {
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(port + ": ", 0) == 0)
            {
                std::string rest = line.substr(port.size() + 2);
                return rest.substr(0, rest.find(' '));
            }
        return {};
    }

    fs::path Link(const std::string& port) const { return m_dir / "dev" / port; }

private:
    fs::path m_dir;
    fs::path m_log;
    pid_t m_pid = -1;
    int m_status = 0;
};

// A host on one port's pseudo-terminal slave, raw, as a serial client sees it.
class Host
{
public:
    explicit Host(const fs::path& slave)
    {
        m_fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return;
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~Host()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    void Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            ssize_t w = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (w > 0)
                done += static_cast<size_t>(w);
            else if (w < 0 && (errno == EAGAIN || errno == EINTR))
            {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
            else
                break;
        }
    }

    // Reads until the received text satisfies done or the time is up; returns all of
    // it and keeps nothing back.
    std::string ReadUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds timeout = kLineTimeout)
    {
        const auto until = Clock::now() + timeout;
        while (!done(m_pending) && Clock::now() < until)
            Fill(until);
        std::string out;
        out.swap(m_pending);
        return out;
    }

    // Exactly n bytes (fewer when the time is up); what follows stays pending.
    std::string ReadBytes(size_t n, std::chrono::milliseconds timeout = kLineTimeout)
    {
        const auto until = Clock::now() + timeout;
        while (m_pending.size() < n && Clock::now() < until)
            Fill(until);
        std::string out = m_pending.substr(0, std::min(n, m_pending.size()));
        m_pending.erase(0, out.size());
        return out;
    }

    // The next line up to CR LF, without it; "<timeout>" plus what came when none ends.
    std::string Line(std::chrono::milliseconds timeout = kLineTimeout)
    {
        const auto until = Clock::now() + timeout;
        size_t end;
        while ((end = m_pending.find("\r\n")) == std::string::npos && Clock::now() < until)
            Fill(until);
        if (end == std::string::npos) return "<timeout>" + m_pending;
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 2);
        return line;
    }

    // Sends a line ended by CR and returns the reply line (a port without echo). Whatever
    // was waiting before the line went out was not asked for by it: it throws (failing the
    // test or the benchmark), so the line read is only ever the reply to this line.
    std::string Query(const std::string& line)
    {
        const std::string unasked = Drain();
        if (!unasked.empty())
            throw std::runtime_error("unasked output before \"" + line + "\": \"" + unasked + "\"");
        Send(line + "\r");
        return Line();
    }

    // Takes and returns everything that has arrived, without waiting.
    std::string Drain()
    {
        Fill(Clock::now());
        std::string out;
        out.swap(m_pending);
        return out;
    }

    // Whatever has arrived so far, without waiting.
    std::string Pending()
    {
        Fill(Clock::now());
        return m_pending;
    }

private:
    void Fill(Clock::time_point until)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{m_fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 100)));
        if (r <= 0) return;
        char buf[4096];
        for (;;)
        {
            ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                m_pending.append(buf, static_cast<size_t>(n));
            else
                break;
        }
    }

    int m_fd = -1;
    std::string m_pending;
};

// Waits until the detector scan has found a head on each channel given (status word
// bit 3 of "PM:PWS?" on a port without echo, which raises no error while a head is
// missing), and with reading also until the channel has a reading (bit 0 clear: the
// measurement thread has made one); false with the last reply when the time is up.
inline bool WaitForHeads(Host& host, bool a, bool b, std::string* reply, bool reading = false)
{
    const auto until = Clock::now() + kReadyTimeout;
    while (Clock::now() < until)
    {
        *reply = host.Query("PM:PWS?");
        std::istringstream in(*reply);
        std::string lmvA, statusA, lmvB, statusB;
        in >> lmvA >> statusA >> lmvB >> statusB;
        const unsigned long want = reading ? 8u | 1u : 8u;
        const bool hasA = (std::strtoul(statusA.c_str(), nullptr, 16) & want) == 8u;
        const bool hasB = (std::strtoul(statusB.c_str(), nullptr, 16) & want) == 8u;
        if ((!a || hasA) && (!b || hasB)) return true;
        ::poll(nullptr, 0, 50);
    }
    return false;
}

// A started instrument with a host on each port, ready for commands: the identity
// has been composed by the start-up (its version is the program's, not the default's).
struct Session
{
    explicit Session(const fs::path& dir, std::vector<std::string> extra = {})
        : app(dir, std::move(extra))
    {
    }

    // Opens the three hosts and waits for the instrument; fails the test otherwise.
    void Connect()
    {
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForPorts()) << "ports not linked; log:\n" << app.Log();
        for (const char* port : {"COM1", "COM2", "COM5"})
        {
            ASSERT_EQ(fs::canonical(app.Link(port)), fs::canonical(app.PrintedPath(port)))
                << port;
        }
        com1 = std::make_unique<Host>(app.Link("COM1"));
        com2 = std::make_unique<Host>(app.Link("COM2"));
        com5 = std::make_unique<Host>(app.Link("COM5"));
        ASSERT_TRUE(com1->IsOpen() && com2->IsOpen() && com5->IsOpen());
        WaitReady();
    }

    // Asks "*IDN?" on COM2 (no echo) until the start-up has set the identity, then
    // lines up with the replies of the tries ("BUILD?" answers after all of them).
    void WaitReady()
    {
        const auto until = Clock::now() + kReadyTimeout;
        bool ready = false;
        while (!ready && Clock::now() < until && app.Running())
        {
            com2->Send("*IDN?\r");
            std::string line = com2->Line(500ms);
            while (line.rfind("<timeout>", 0) != 0)
            {
                if (line.find(" v1.3.4 ") != std::string::npos)
                {
                    identity = line;
                    ready = true;
                }
                line = com2->Line(0ms);
            }
        }
        ASSERT_TRUE(ready) << "no identity; log:\n" << app.Log();
        com2->Send("BUILD?\r");
        std::string line;
        do
            line = com2->Line();
        while (line != "v1.3.4" && line.rfind("<timeout>", 0) != 0);
        ASSERT_EQ(line, "v1.3.4");
        // COM1 and COM5 have nothing to say until asked; errors of the tries would show.
        Drain(*com1);
        Drain(*com5);
    }

    // Waits until the detector scan has found a head on each channel given.
    void WaitForHeads(bool a, bool b)
    {
        std::string reply;
        if (!e2e::WaitForHeads(*com2, a, b, &reply))
            FAIL() << "heads not found: " << reply << "\nlog:\n" << app.Log();
    }

    // Waits until each channel given has its head and a first reading.
    void WaitForReadings(bool a, bool b)
    {
        std::string reply;
        if (!e2e::WaitForHeads(*com2, a, b, &reply, true))
            FAIL() << "no reading: " << reply << "\nlog:\n" << app.Log();
    }

    // Lines up a port that echoes: whatever it has sent so far is taken, up to the
    // answer of a marker query.
    static void Drain(Host& host)
    {
        host.Send("BUILD?\r");
        std::string got = host.ReadUntil(
            [](const std::string& s) { return s.find("v1.3.4\r\n") != std::string::npos; });
        ASSERT_NE(got.find("v1.3.4\r\n"), std::string::npos) << got;
    }

    Instrument app;
    std::unique_ptr<Host> com1, com2, com5;
    std::string identity;
};
} // namespace e2e
