#include "platform/gui/KeyFifo.h"

#include "platform/gui/Backend.h"
#include "platform/gui/Wnd.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Debug.h"
#include "platform/text/CString.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::gui
{
namespace
{
// Lower case without blanks: "Page Up", "pageup" and "PageUp" are one name.
std::string Folded(const std::string& s)
{
    std::string out;
    for (unsigned char c : s)
        if (!std::isspace(c)) out += static_cast<char>(std::tolower(c));
    return out;
}

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}
} // namespace

KeyFifo::~KeyFifo()
{
    Close();
}

UINT KeyFifo::KeyFor(const std::string& line)
{
    const std::string name = Folded(line);
    if (name.empty()) return 0;
    for (const auto& b : KeyBindings())
        if (Folded(b.pcKey) == name) return b.vk;
    return name.size() == 1 ? VirtualKeyFor(name.c_str()) : 0;
}

bool KeyFifo::Press(const std::string& line)
{
    const std::string name = Trimmed(line);
    if (name.empty()) return true;
    const UINT vk = KeyFor(name);
    if (!vk)
    {
        platform::debug::Line(Utf8ToWide("keys: no front-panel key is called \"" + name + "\""));
        return false;
    }
    // As the window delivers it: down, then up (bits 14 and 15 of the flags).
    PostKey(vk, true, 1, 0);
    PostKey(vk, false, 1, 0xC000);
    return true;
}

bool KeyFifo::Open(const std::string& path, std::string* error)
{
    Close();
    auto fail = [&](const std::string& why)
    {
        if (error) *error = path + ": " + why;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return false;
    };
    // Made as the port links are: in the folder itself, never through a link to it; what
    // an earlier run left in its place (a FIFO, a link) goes, a link is not followed.
    const std::filesystem::path file(path);
    const int dir = platform::fs::OpenHostFolder(file.parent_path(), true);
    if (dir < 0) return fail(std::string("cannot use its folder: ") + std::strerror(errno));
    const std::string name = file.filename().string();
    ::unlinkat(dir, name.c_str(), 0);
    if (::mkfifoat(dir, name.c_str(), 0600) != 0)
    {
        const int e = errno;
        ::close(dir);
        return fail(std::string("cannot make the key FIFO: ") + std::strerror(e));
    }
    // Read and write: the FIFO then always has a writer, so a host's echo that ends
    // never leaves it at end of file.
    m_fd = ::openat(dir, name.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    ::close(dir);
    if (m_fd < 0) return fail(std::string("cannot open the key FIFO: ") + std::strerror(e));
    struct stat st{};
    if (::fstat(m_fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return fail("it is not a FIFO");
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return fail(std::string("no event: ") + std::strerror(errno));
    m_thread = std::thread([this] { Run(); });
    return true;
}

void KeyFifo::Close()
{
    if (m_thread.joinable())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_wake >= 0) ::close(m_wake);
    if (m_fd >= 0) ::close(m_fd);
    m_wake = m_fd = -1;
}

void KeyFifo::Run()
{
    std::string line;
    bool tooLong = false;
    for (;;)
    {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
        {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        char buf[256];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i)
        {
            if (buf[i] != '\n')
            {
                if (line.size() < kMaxLine)
                    line += buf[i];
                else
                    tooLong = true;
                continue;
            }
            if (tooLong)
                platform::debug::Line(Utf8ToWide("keys: a line of more than " +
                                                 std::to_string(kMaxLine) +
                                                 " characters names no key"));
            else
                Press(line);
            line.clear();
            tooLong = false;
        }
    }
}
} // namespace platform::gui
