// The real program's screens at start-up: a broken screen description ends it with the
// error and a non-zero exit; a good one shows the start-up view, then the home view.
#include "ui/shell/DamagedDescriptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace screen_e2e
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the real program as a child process on a throw-away data folder and judges it from outside,
// by exit status, captured console text and replies on COM1. App makes the folder first, so a test
// can put Flash/XMLFile1.xml in place before Start forks the child; WaitExit collects the status
// and Output reads the log back through Slurp. Port opens the dev/COM1 entry that the running
// program creates in that folder, and Ask trades one line for one reply. The folder goes with the
// App, so files and log must be read while it lives.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program on its own data folder; stopped when the object goes.
class App
{
public:
    explicit App(const std::string& tag)
    {
        m_dir =
            fs::temp_directory_path() / ("ze-screen-e2e-" + tag + "-" + std::to_string(::getpid()));
        // Leftovers of an earlier run with the same tag and process id would otherwise be taken
        // for this run's settings or output.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Flash");
    }
    ~App()
    {
        // The child has to be gone before its folder is, or it could still write into it. The
        // error_code overload below keeps a failed removal from throwing out of a destructor.
        Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const fs::path& Dir() const { return m_dir; }
    void Start(bool com1)
    {
        std::string out = (m_dir / "output.txt").string();
        m_pid = fork();
        if (m_pid == 0)
        {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Both streams share one open file and so one write position; messages and errors land
            // in order and do not overwrite each other.
            dup2(fd, 1);
            dup2(fd, 2);
            std::string data = m_dir.string();
            execl(ZE_APP_BINARY, ZE_APP_BINARY, "--data", data.c_str(), "--headless", "--com1",
                  com1 ? "pty" : "none", "--com2", "none", "--com5", "none",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers and
            // stream buffers that the fork copied from the test process.
            _exit(127);
        }
    }
    // The exit status, or -1 when it is still running after the time-out.
    int WaitExit(std::chrono::seconds timeout)
    {
        auto end = Clock::now() + timeout;
        while (Clock::now() < end)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                // Once collected, the process id may be given to another process, so it is
                // forgotten here and Stop then does nothing.
                m_pid = -1;
                // A death by signal becomes 128 plus its number, for example 134 for SIGABRT (6),
                // so a crash cannot pass for the program's own exit code 1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void Stop()
    {
        // The guard also matters for kill itself: an id of -1 would signal every process the user
        // may signal.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        if (WaitExit(std::chrono::seconds(10)) < 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    std::string Output() const { return Slurp(m_dir / "output.txt"); }

private:
    fs::path m_dir;
    pid_t m_pid = -1;
};

// A raw line to COM1 and its reply lines (the echo included), within the time-out.
class Port
{
public:
    bool Open(const fs::path& link, std::chrono::seconds timeout)
    {
        auto end = Clock::now() + timeout;
        while (Clock::now() < end)
        {
            m_fd = open(link.c_str(), O_RDWR | O_NOCTTY);
            if (m_fd >= 0)
            {
                termios t{};
                tcgetattr(m_fd, &t);
                // Raw mode switches off line editing, echo and CR/LF translation on this side, so
                // Ask sees the "\r\n" endings just as the program sent them.
                cfmakeraw(&t);
                tcsetattr(m_fd, TCSANOW, &t);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~Port()
    {
        if (m_fd >= 0) close(m_fd);
    }
    std::string Ask(const std::string& line)
    {
        std::string l = line + "\r";
        if (write(m_fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "";
        std::string got;
        auto end = Clock::now() + std::chrono::seconds(5);
        // The echo line, then the reply line.
        while (Clock::now() < end && std::count(got.begin(), got.end(), '\n') < 2)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0)
            {
                char buf[256];
                ssize_t n = read(m_fd, buf, sizeof buf);
                if (n > 0) got.append(buf, static_cast<size_t>(n));
            }
        }
        auto nl = got.find("\r\n");
        // For "DISP:SCREEN?\r\n100\r\n" the first line end is at 12 and the second at 17, so 3
        // characters from 14 are taken: "100".
        return nl == std::string::npos ? "" : got.substr(nl + 2, got.find("\r\n", nl + 2) - nl - 2);
    }

private:
    int m_fd = -1;
};
} // namespace screen_e2e

using namespace screen_e2e;

TEST(ScreenStartup, BrokenScreenDescriptionGivesTheErrorAndANonZeroExit)
{
    App app("broken");
    std::ofstream(app.Dir() / "Flash" / "XMLFile1.xml")
        << "<root><colors/><screens><view id=\"100\" channels=\"3\" priority=\"75\">"
           "<control id=\"1\" channels=\"3\"><type>NOSUCH</type></control></view></screens></root>";
    app.Start(false);
    int code = app.WaitExit(std::chrono::seconds(60));
    std::string out = app.Output();
    // WaitExit gives -1 for a program that is still running, so asking for more than 0 rejects a
    // hang as well as a normal exit.
    EXPECT_GT(code, 0) << out;
    EXPECT_NE(
        out.find("ERROR: CXMLReader::BStrToControlType threw Invalid type parameter:  NOSUCH"),
        std::string::npos)
        << out;
    // The description on disk was not replaced by the seed.
    EXPECT_NE(Slurp(app.Dir() / "Flash" / "XMLFile1.xml").find("NOSUCH"), std::string::npos);
}

TEST(ScreenStartup, DamagedScreenDescriptionsEndTheProgramWithTheirError)
{
    for (const auto& c : screen_docs::DamagedDescriptions())
    {
        // The App is destroyed at the end of each pass, which lets every description use the same
        // tag and still start from an empty folder.
        App app("damaged");
        std::ofstream(app.Dir() / "Flash" / "XMLFile1.xml", std::ios::binary) << c.doc;
        app.Start(false);
        int code = app.WaitExit(std::chrono::seconds(60));
        std::string out = app.Output();
        EXPECT_EQ(code, 1) << c.what << "\n" << out;
        EXPECT_NE(out.find("ERROR: " + c.error), std::string::npos) << c.what << "\n" << out;
        // Neither sanitizer had anything to say.
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << c.what << "\n" << out;
    }
}

TEST(ScreenStartup, ShowsTheStartUpViewThenTheHomeView)
{
    App app("good");
    app.Start(true);
    Port com1;
    ASSERT_TRUE(com1.Open(app.Dir() / "dev" / "COM1", std::chrono::seconds(30))) << app.Output();
    std::string view;
    auto end = Clock::now() + std::chrono::seconds(90);
    std::string first = com1.Ask("DISP:SCREEN?");
    while (Clock::now() < end && (view = com1.Ask("DISP:SCREEN?")) != "100")
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(view, "100") << app.Output();
    // The first answer came from the start-up view or, on a fast start, already from home.
    EXPECT_TRUE(first == "1" || first == "100") << first;
    EXPECT_EQ(com1.Ask("DISP:SCREEN 112"), "");
    EXPECT_EQ(com1.Ask("DISP:SCREEN?"), "112");
    app.Stop();
}
