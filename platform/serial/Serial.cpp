#include "platform/serial/Serial.h"

#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

enum class Kind
{
    Pty,
    Device,
    None
};

constexpr int kSliceMs = 20;           // without an open watch: how often a read looks for a host
constexpr int kFullBufferWaitMs = 100; // how long a write waits for a host that does not read
constexpr DWORD kPaceChunk = 16;       // a paced line hands over this many bytes at a time
constexpr double kPaceSlackUs = 5000;  // a writer back within this keeps the line busy

struct Port
{
    Port(const wchar_t* n, const char* link, bool reg) : name(n), linkName(link), registered(reg) {}

    const wchar_t* name;
    const char* linkName;
    bool registered;

    std::mutex lock;
    Kind kind = Kind::Pty;
    bool configured = false;
    std::string device;
    bool rtscts = false;
    int master = -1; // pseudo-terminal master, held for the process
    std::string slave;
    bool open = false;
    bool paced = false;
};

// "COM5:" appears when the Bluetooth layer registers it.
// Never destroyed: detached threads may still use it while the process exits.
std::array<Port, 3>& Ports()
{
    static auto* ports = new std::array<Port, 3>{
        {{L"COM1:", "COM1", true}, {L"COM2:", "COM2", true}, {L"COM5:", "COM5", false}}};
    return *ports;
}

Port* Find(const wchar_t* name)
{
    if (!name) return nullptr;
    std::wstring n(name);
    for (auto& c : n)
        if (c >= L'a' && c <= L'z') c -= L'a' - L'A';
    for (auto& p : Ports())
        if (n == p.name) return &p;
    return nullptr;
}

void SetRaw(termios& t, const DCB* dcb, bool rtscts)
{
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    int size = dcb ? dcb->ByteSize : 8;
    t.c_cflag |= size == 5 ? CS5 : size == 6 ? CS6 : size == 7 ? CS7 : CS8;
    if (dcb && dcb->Parity == ODDPARITY)
        t.c_cflag |= PARENB | PARODD;
    else if (dcb && dcb->Parity == EVENPARITY)
        t.c_cflag |= PARENB;
    if (dcb && dcb->StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    if (rtscts && dcb && dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

std::optional<speed_t> Speed(DWORD baud)
{
    static constexpr std::pair<DWORD, speed_t> speeds[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},    {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto& [rate, speed] : speeds)
        if (rate == baud) return speed;
    return std::nullopt;
}

// Makes the port's pseudo-terminal; lock held.
bool MakePty(Port& p, std::string* error)
{
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0)
    {
        if (error) *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    char name[128];
    if (::ptsname_r(fd, name, sizeof name) != 0)
    {
        if (error) *error = "cannot name the pseudo-terminal";
        ::close(fd);
        return false;
    }
    // The terminal calls on the master set the slave's line: raw from the start, so
    // that nothing the program writes is echoed back or altered.
    termios t{};
    ::tcgetattr(fd, &t);
    DCB dcb;
    SetRaw(t, &dcb, false);
    ::cfsetispeed(&t, B38400);
    ::cfsetospeed(&t, B38400);
    ::tcsetattr(fd, TCSANOW, &t);
    // Open and close the slave once: from then on the master reports a hang-up whenever
    // no host holds the slave, which is how a write knows that nobody listens.
    int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s >= 0) ::close(s);
    if (p.master >= 0) ::close(p.master);
    p.master = fd;
    p.slave = name;
    return true;
}

void Link(Port& p, FILE* out)
{
    std::filesystem::path root = platform::fs::GetDataRoot();
    std::string shown = p.slave;
    // DIR/dev itself, never a linked folder: nothing outside the data folder is replaced.
    const int dev = root.empty() ? -1 : platform::fs::OpenHostFolder(root / "dev", true);
    if (dev >= 0)
    {
        ::unlinkat(dev, p.linkName, 0);
        if (::symlinkat(p.slave.c_str(), dev, p.linkName) == 0)
            shown += " (" + (root / "dev" / p.linkName).string() + ")";
        ::close(dev);
    }
    else if (!root.empty())
        shown += " (not linked: " + (root / "dev").string() + " is not a folder of its own)";
    if (out)
    {
        std::string port = p.linkName;
        std::fprintf(out, "%s: %s\n", port.c_str(), shown.c_str());
        std::fflush(out);
    }
}

// A port that is no pseudo-terminal now has no link: one left by an earlier run would
// point at a terminal that may since belong to someone else.
void Unlink(Port& p)
{
    std::filesystem::path root = platform::fs::GetDataRoot();
    if (root.empty()) return;
    const int dev = platform::fs::OpenHostFolder(root / "dev", false);
    if (dev < 0) return;
    struct stat st;
    if (::fstatat(dev, p.linkName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        ::unlinkat(dev, p.linkName, 0);
    ::close(dev);
}

bool ConfigureOne(Port& p, const std::string& option, std::string* error, FILE* out)
{
    std::lock_guard lock(p.lock);
    if (p.open)
    {
        if (error) *error = std::string(p.linkName) + " is open";
        return false;
    }
    if (option.empty() || option == "pty")
    {
        if (!MakePty(p, error)) return false;
        p.kind = Kind::Pty;
        Link(p, out);
    }
    else
    {
        if (p.master >= 0) ::close(p.master);
        p.master = -1;
        p.slave.clear();
        Unlink(p);
        if (option == "none")
            p.kind = Kind::None;
        else
        {
            p.kind = Kind::Device;
            p.device = option;
            p.rtscts = false;
            const std::string suffix = ",rtscts";
            if (p.device.size() > suffix.size() &&
                p.device.compare(p.device.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                p.device.resize(p.device.size() - suffix.size());
                p.rtscts = true;
            }
            if (out)
            {
                std::fprintf(out, "%s: %s%s\n", std::string(p.linkName).c_str(),
                             p.device.c_str(), p.rtscts ? " (RTS/CTS handshake)" : "");
                std::fflush(out);
            }
        }
    }
    p.configured = true;
    return true;
}

// An open port behind a kernel handle.
class PortHandle : public platform::kernel::HandleObject
{
public:
    PortHandle(Port& port, int fd, bool pty)
        : m_port(port), m_fd(fd), m_pty(pty), m_paced(pty && port.paced), m_slave(port.slave)
    {
        // The master of a pseudo-terminal without a host reports a hang-up at once
        // instead of waiting: a watch on the slave's opens tells when a host comes.
        if (m_pty)
        {
            m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_watch >= 0 && ::inotify_add_watch(m_watch, m_slave.c_str(), IN_OPEN) < 0)
            {
                ::close(m_watch);
                m_watch = -1;
            }
        }
    }
    ~PortHandle() override
    {
        if (!m_pty) ::close(m_fd);
        if (m_watch >= 0) ::close(m_watch);
        std::lock_guard lock(m_port.lock);
        m_port.open = false;
    }

    bool Read(char* buffer, DWORD size, DWORD* read);
    bool Write(const char* data, DWORD size, DWORD* written);
    bool SetState(const DCB& dcb);
    DCB State()
    {
        std::lock_guard lock(m_lock);
        return m_dcb;
    }
    COMMTIMEOUTS Timeouts()
    {
        std::lock_guard lock(m_lock);
        return m_timeouts;
    }
    void SetTimeouts(const COMMTIMEOUTS& t)
    {
        std::lock_guard lock(m_lock);
        m_timeouts = t;
    }
    // Errors since the last call, from the driver's counters.
    DWORD TakeErrors()
    {
        if (m_pty) return 0;
        serial_icounter_struct now{};
        if (::ioctl(m_fd, TIOCGICOUNT, &now) != 0) return 0;
        std::lock_guard lock(m_lock);
        DWORD e = 0;
        if (m_counted)
        {
            if (now.brk != m_count.brk) e |= CE_BREAK;
            if (now.frame != m_count.frame) e |= CE_FRAME;
            if (now.parity != m_count.parity) e |= CE_RXPARITY;
            if (now.overrun != m_count.overrun) e |= CE_OVERRUN;
            if (now.buf_overrun != m_count.buf_overrun) e |= CE_RXOVER;
        }
        m_count = now;
        m_counted = true;
        return e;
    }
    COMSTAT Status()
    {
        COMSTAT s;
        int lines = 0;
        if (!m_pty && m_port.rtscts && State().fRtsControl == RTS_CONTROL_HANDSHAKE &&
            ::ioctl(m_fd, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS))
            s.fCtsHold = 1;
        int n = 0;
        if (::ioctl(m_fd, FIONREAD, &n) == 0 && n > 0) s.cbInQue = static_cast<DWORD>(n);
        if (!m_pty && ::ioctl(m_fd, TIOCOUTQ, &n) == 0 && n > 0) s.cbOutQue = static_cast<DWORD>(n);
        return s;
    }

private:
    // Writes what fits now; a pseudo-terminal drops what its host does not take.
    bool WriteNow(const char* data, DWORD size, DWORD* written);
    // Waits until the line, sending at the port's speed, would have sent size more bytes.
    void PaceLine(DWORD size);
    // Waits until bytes can be read or the time is up; false on a device error.
    bool WaitReadable(Clock::time_point until, bool forever, bool* readable);
    // A pseudo-terminal without a host: waits until one opens the slave or the time is up.
    void WaitForHost(Clock::time_point until, bool forever);
    void DrainWatch()
    {
        char events[1024];
        while (::read(m_watch, events, sizeof events) > 0)
        {
        }
    }
    // True while a host holds the slave of the pseudo-terminal open.
    bool HostAttached()
    {
        pollfd pfd{m_fd, 0, 0};
        bool attached = ::poll(&pfd, 1, 0) >= 0 && !(pfd.revents & POLLHUP);
        NoteHost(attached);
        return attached;
    }
    // A host that leaves takes nothing with it: what it left unread is dropped, so that
    // the next host does not get old output.
    void NoteHost(bool attached)
    {
        if (attached)
            m_hostSeen.store(true);
        else if (m_hostSeen.exchange(false))
        {
            m_stalled.store(false);
            int s = ::open(m_slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (s >= 0)
            {
                ::tcflush(s, TCIFLUSH); // the program's output that the host left
                ::close(s);
            }
        }
    }

    Port& m_port;
    const int m_fd;
    const bool m_pty;
    const bool m_paced; // sends no faster than the port's speed (pseudo-terminal)
    const std::string m_slave;
    int m_watch = -1; // inotify watch on the slave's opens (pseudo-terminal)
    std::atomic<bool> m_hostSeen{false};
    // The host holds the slave but has stopped reading: writes drop at once what does not
    // fit, until one fits whole again or the host sends something.
    std::atomic<bool> m_stalled{false};
    std::mutex m_paceLock;
    double m_lineFreeUs = 0; // platform clock, µs: when the paced line is done
    std::mutex m_lock;
    serial_icounter_struct m_count{};
    bool m_counted = false;
    DCB m_dcb;
    COMMTIMEOUTS m_timeouts;
};

namespace
{
int MsUntil(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Rounded up, so that a wait never returns just before its time.
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1 << 30));
}
} // namespace

bool PortHandle::WaitReadable(Clock::time_point until, bool forever, bool* readable)
{
    *readable = false;
    for (;;)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, forever ? -1 : MsUntil(until));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && !m_pty)
        {
            if (pfd.revents & POLLIN)
            {
                *readable = true;
                return true;
            }
            return false; // the device went away or failed
        }
        if (r > 0)
        {
            // A pseudo-terminal: bytes may wait even after the host left; without bytes a
            // hang-up means no host, and the read waits its time like a line without a cable.
            const bool hungUp = pfd.revents & (POLLHUP | POLLERR);
            int waiting = 0;
            if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0)
            {
                if (!hungUp) NoteHost(true);
                *readable = true;
                return true;
            }
            if (hungUp)
            {
                NoteHost(false);
                WaitForHost(until, forever);
            }
        }
        if (!forever && Clock::now() >= until) return true;
    }
}

void PortHandle::WaitForHost(Clock::time_point until, bool forever)
{
    if (m_watch < 0)
    {
        ::poll(nullptr, 0, forever ? kSliceMs : std::min(MsUntil(until), kSliceMs));
        return;
    }
    // Opens seen so far are stale (among them the port's own, when it drops what a
    // leaving host left); a host that came meanwhile is seen by the poll below.
    DrainWatch();
    pollfd master{m_fd, 0, 0};
    if (::poll(&master, 1, 0) >= 0 && !(master.revents & POLLHUP)) return;
    pollfd watch{m_watch, POLLIN, 0};
    ::poll(&watch, 1, forever ? -1 : MsUntil(until));
    DrainWatch();
}

bool PortHandle::Read(char* buffer, DWORD size, DWORD* read)
{
    const COMMTIMEOUTS t = Timeouts();
    DWORD got = 0;
    auto readNow = [&]() -> bool
    {
        while (got < size)
        {
            ssize_t r = ::read(m_fd, buffer + got, size - got);
            if (r > 0)
                got += static_cast<DWORD>(r);
            else if (r < 0 && errno == EINTR)
                continue;
            else if (r == 0 || errno == EAGAIN || (m_pty && errno == EIO))
                return true; // nothing more now (EIO: the host went away)
            else
                return false;
        }
        return true;
    };
    bool ok = true;
    if (size == 0)
        ;
    else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
             t.ReadTotalTimeoutConstant == 0)
        ok = readNow();
    else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
             t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD)
    {
        ok = readNow();
        if (ok && got == 0)
        {
            bool readable = false;
            ok = WaitReadable(Clock::now() + std::chrono::milliseconds(t.ReadTotalTimeoutConstant),
                              false, &readable);
            if (ok && readable) ok = readNow();
        }
    }
    else
    {
        const bool total = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
        const auto end = Clock::now() + std::chrono::milliseconds(
                                            std::uint64_t(t.ReadTotalTimeoutMultiplier) * size +
                                            t.ReadTotalTimeoutConstant);
        while (ok && got < size)
        {
            auto until = end;
            bool forever = !total;
            if (got > 0 && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD)
            {
                auto gap = Clock::now() + std::chrono::milliseconds(t.ReadIntervalTimeout);
                until = forever ? gap : std::min(end, gap);
                forever = false;
            }
            bool readable = false;
            ok = WaitReadable(until, forever, &readable);
            if (!ok || !readable) break;
            ok = readNow();
            if (t.ReadIntervalTimeout == MAXDWORD) break;
        }
    }
    // A host that sends is back: the answer gets the wait of a first write.
    if (got > 0) m_stalled.store(false);
    if (read) *read = got;
    if (!ok) SetLastError(ERROR_GEN_FAILURE);
    return ok;
}

bool PortHandle::Write(const char* data, DWORD size, DWORD* written)
{
    if (!m_paced) return WriteNow(data, size, written);
    // Each piece reaches the host when the line would have sent its last byte.
    std::lock_guard lock(m_paceLock);
    DWORD done = 0;
    while (done < size)
    {
        const DWORD n = std::min(kPaceChunk, size - done);
        PaceLine(n);
        DWORD w = 0;
        if (!WriteNow(data + done, n, &w))
        {
            if (written) *written = done + w;
            return false;
        }
        done += n;
    }
    if (written) *written = done;
    return true;
}

void PortHandle::PaceLine(DWORD size)
{
    const DCB dcb = State();
    const double stopBits = dcb.StopBits == ONESTOPBIT     ? 1.0
                            : dcb.StopBits == ONE5STOPBITS ? 1.5
                                                           : 2.0;
    const double bits = 1.0 + dcb.ByteSize + (dcb.Parity != NOPARITY ? 1.0 : 0.0) + stopBits;
    const double lineUs = bits * 1e6 * size / std::max<DWORD>(dcb.BaudRate, 1);
    // A line left idle starts afresh: idle time is not saved up for a later burst.
    const double now = static_cast<double>(platform::clock::NowUs());
    m_lineFreeUs = (now > m_lineFreeUs + kPaceSlackUs ? now : m_lineFreeUs) + lineUs;
    for (double t = now; t + 1000 <= m_lineFreeUs;
         t = static_cast<double>(platform::clock::NowUs()))
        Sleep(static_cast<DWORD>((m_lineFreeUs - t) / 1000));
}

bool PortHandle::WriteNow(const char* data, DWORD size, DWORD* written)
{
    DWORD done = 0;
    bool ok = true;
    if (m_pty && !HostAttached()) done = size; // no host: the bytes go nowhere
    bool dropped = false;
    while (ok && done < size)
    {
        ssize_t w = ::write(m_fd, data + done, size - done);
        if (w > 0)
        {
            done += static_cast<DWORD>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN)
        {
            // A host that has stopped reading is waited for once; until it reads again,
            // a full pseudo-terminal costs its writer no time.
            pollfd pfd{m_fd, POLLOUT, 0};
            int r = ::poll(&pfd, 1, m_pty ? (m_stalled.load() ? 0 : kFullBufferWaitMs) : -1);
            if (r > 0 && (pfd.revents & POLLOUT)) continue;
            if (m_pty)
            {
                m_stalled.store(true);
                dropped = true;
                done = size; // a host that does not read loses what does not fit
                break;
            }
            if (r < 0 && errno == EINTR) continue;
        }
        if (m_pty && w < 0 && errno == EIO)
        {
            done = size; // the host went away meanwhile
            break;
        }
        ok = false;
    }
    if (m_pty && ok && !dropped) m_stalled.store(false);
    if (written) *written = done;
    if (!ok) SetLastError(ERROR_GEN_FAILURE);
    return ok;
}

bool PortHandle::SetState(const DCB& dcb)
{
    auto speed = Speed(dcb.BaudRate);
    if (!speed || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > EVENPARITY ||
        dcb.StopBits > TWOSTOPBITS)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    SetRaw(t, &dcb, !m_pty && m_port.rtscts);
    ::cfsetispeed(&t, *speed);
    ::cfsetospeed(&t, *speed);
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    std::lock_guard lock(m_lock);
    m_dcb = dcb;
    return true;
}

std::shared_ptr<PortHandle> PortOf(HANDLE h)
{
    auto p = std::dynamic_pointer_cast<PortHandle>(platform::kernel::GetHandleObject(h));
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}
} // namespace

HANDLE CreateFile(const wchar_t* name, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    Port* p = Find(name);
    if (!p)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(p->lock);
    if (!p->registered || (p->configured && p->kind == Kind::None))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (p->open)
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    int fd = -1;
    bool pty = p->kind == Kind::Pty;
    if (pty)
    {
        if (p->master < 0 && !MakePty(*p, nullptr))
        {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
        fd = p->master;
    }
    else
    {
        fd = ::open(p->device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        termios t{};
        if (::tcgetattr(fd, &t) == 0)
        {
            DCB dcb;
            SetRaw(t, &dcb, false);
            ::cfsetispeed(&t, B38400);
            ::cfsetospeed(&t, B38400);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    auto handle = std::make_shared<PortHandle>(*p, fd, pty);
    handle->TakeErrors(); // errors count from the open
    HANDLE h = platform::kernel::NewHandle(std::move(handle));
    p->open = true;
    return h;
}

BOOL ReadFile(HANDLE port, void* buffer, DWORD size, DWORD* read, void*)
{
    if (read) *read = 0;
    auto p = PortOf(port);
    if (!p || (buffer == nullptr && size != 0)) return FALSE;
    return p->Read(static_cast<char*>(buffer), size, read) ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE port, const void* data, DWORD size, DWORD* written, void*)
{
    if (written) *written = 0;
    auto p = PortOf(port);
    if (!p || (data == nullptr && size != 0)) return FALSE;
    return p->Write(static_cast<const char*>(data), size, written) ? TRUE : FALSE;
}

BOOL GetCommState(HANDLE port, DCB* dcb)
{
    auto p = PortOf(port);
    if (!p || !dcb) return FALSE;
    *dcb = p->State();
    return TRUE;
}

BOOL SetCommState(HANDLE port, const DCB* dcb)
{
    auto p = PortOf(port);
    if (!p || !dcb) return FALSE;
    return p->SetState(*dcb) ? TRUE : FALSE;
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts)
{
    auto p = PortOf(port);
    if (!p || !timeouts) return FALSE;
    *timeouts = p->Timeouts();
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts)
{
    auto p = PortOf(port);
    if (!p || !timeouts) return FALSE;
    p->SetTimeouts(*timeouts);
    return TRUE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status)
{
    auto p = PortOf(port);
    if (!p) return FALSE;
    if (errors) *errors = 0; // overruns and framing errors are not reported by the host
    if (status) *status = p->Status();
    return TRUE;
}

namespace platform::serial
{
bool Configure(const wchar_t* port, const std::string& option, std::string* error)
{
    Port* p = Find(port);
    if (!p)
    {
        if (error) *error = "unknown port";
        return false;
    }
    return ConfigureOne(*p, option, error, nullptr);
}

bool ConfigurePorts(const std::string& com1, const std::string& com2, const std::string& com5,
                    std::FILE* out, std::string* error)
{
    const std::string* options[] = {&com1, &com2, &com5};
    for (std::size_t i = 0; i < Ports().size(); ++i)
        if (!ConfigureOne(Ports()[i], *options[i], error, out)) return false;
    return true;
}

std::optional<std::string> SlavePath(const wchar_t* port)
{
    Port* p = Find(port);
    if (!p) return std::nullopt;
    std::lock_guard lock(p->lock);
    if (p->configured && p->kind != Kind::Pty) return std::nullopt;
    if (p->master < 0 && !MakePty(*p, nullptr)) return std::nullopt;
    return p->slave;
}

void SetRegistered(const wchar_t* port, bool registered)
{
    if (Port* p = Find(port))
    {
        std::lock_guard lock(p->lock);
        p->registered = registered;
    }
}

void SetPaced(const wchar_t* port, bool paced)
{
    if (Port* p = Find(port))
    {
        std::lock_guard lock(p->lock);
        p->paced = paced;
    }
}

bool IsRegistered(const wchar_t* port)
{
    Port* p = Find(port);
    if (!p) return false;
    std::lock_guard lock(p->lock);
    return p->registered;
}
} // namespace platform::serial
