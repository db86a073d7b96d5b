// Open files, the atomic replace and the injected write failure for tests.
#include "platform/fs/FsInternal.h"
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs
{
namespace
{
// State of the injected write failure, shared by every File in the process. The lock guards armed,
// remaining and pathPart, which FailWritesAfter sets and AllowedBytes uses up.
struct WriteFailure
{
    std::mutex lock;
    bool armed = false;
    std::uint64_t remaining = 0;
    std::wstring pathPart; // folded
};
// Never destroyed: detached threads may still use it while the process exits.
WriteFailure& Failure()
{
    static auto* failure = new WriteFailure;
    return *failure;
}
// Lets AllowedBytes skip the lock while no failure is set. It changes only while the lock is held,
// together with armed.
std::atomic<bool> g_failureArmed{false};
// Counts temporaries across all threads, so two replaces of the same target in this process get
// different names.
std::atomic<unsigned> g_tempCounter{0};

// Lowers A to Z only; other letters stay as they are, so an accented capital still differs from
// its small form.
std::wstring FoldAscii(std::wstring s)
{
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c += L'a' - L'A';
    return s;
}

// How many of size bytes the injected failure lets through for this file.
std::size_t AllowedBytes(const std::wstring& label, std::size_t size, bool* fail)
{
    *fail = false;
    if (!g_failureArmed.load()) return size;
    std::lock_guard lock(Failure().lock);
    // Files that don't match pass in full and use up nothing. An empty pathPart matches every
    // file.
    if (!Failure().armed || (!Failure().pathPart.empty() &&
                             FoldAscii(label).find(Failure().pathPart) == std::wstring::npos))
        return size;
    // With 10 bytes remaining, a write of 6 passes and leaves 4; a second write of 6 gets 4
    // through and fails. From then on remaining is 0, so each further write of at least one byte
    // fails with nothing written.
    if (size <= Failure().remaining)
    {
        Failure().remaining -= size;
        return size;
    }
    std::size_t allowed = static_cast<std::size_t>(Failure().remaining);
    Failure().remaining = 0;
    *fail = true;
    return allowed;
}

// Temporaries that an earlier run left when it stopped in the middle of a replace.
// Those of this process may belong to a replace under way on another thread.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix,
                            const std::string& ours)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    {
        const std::string name = e.path().filename().string();
        // The dash that ends ours matters: without it process 12 would take the files of process
        // 123 for its own and leave them.
        if (name.compare(0, prefix.size(), prefix) == 0 && name.compare(0, ours.size(), ours) != 0)
            std::filesystem::remove(e.path(), ec);
    }
}

// Repeats ::write until all n bytes are out, since one call may take fewer. On failure the bytes
// already written stay in the file.
bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0)
    {
        ssize_t w = ::write(fd, p, n);
        if (w < 0)
        {
            if (errno == EINTR) continue;
            detail::SetErrorFromErrno(errno, ERROR_WRITE_FAULT);
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}
} // namespace

namespace fault
{
void FailWritesAfter(std::uint64_t bytes, std::wstring pathPart)
{
    std::lock_guard lock(Failure().lock);
    Failure().armed = true;
    Failure().remaining = bytes;
    // Folded here once, because AllowedBytes searches for it in a folded label.
    Failure().pathPart = FoldAscii(std::move(pathPart));
    g_failureArmed.store(true);
}

// The old remaining and pathPart may stay: they are not used while armed is false, and
// FailWritesAfter sets both anew.
void ClearWriteFailure()
{
    std::lock_guard lock(Failure().lock);
    Failure().armed = false;
    g_failureArmed.store(false);
}
} // namespace fault

File::~File()
{
    Close();
}

File::File(File&& other) noexcept
    : m_fd(other.m_fd), m_writeError(other.m_writeError), m_label(std::move(other.m_label))
{
    // Leaves the other object closed, so that its destructor doesn't close the descriptor that now
    // belongs here.
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept
{
    // Without this test, assigning a file to itself would close its descriptor.
    if (this != &other)
    {
        Close();
        m_fd = other.m_fd;
        m_writeError = other.m_writeError;
        m_label = std::move(other.m_label);
        other.m_fd = -1;
    }
    return *this;
}

bool File::Open(const wchar_t* path, Access access)
{
    Close();
    auto host = detail::Resolve(path, false);
    if (!host) return false;
    // A link is never opened through; a new file replaces it.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    switch (access)
    {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::Write:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    case Access::ReadWriteExisting:
        flags |= O_RDWR;
        break;
    }
    // Must come before the open, since O_TRUNC empties the file at that moment.
    if (access != Access::Read && detail::IsReadOnly(*host))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Only Write clears a link out of the way. In the other modes the entry stays and O_NOFOLLOW
    // makes the open fail.
    if (access == Access::Write && !detail::RemoveSpecial(*host)) return false;
    return OpenHost(*host, flags, path);
}

// Shared by Open and AtomicFile::OpenHost. It overwrites m_fd without closing it, so callers close
// the old file first. The members change only once the new descriptor has passed the checks.
bool File::OpenHost(const std::filesystem::path& host, int flags, std::wstring label)
{
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    // Only a regular file: a FIFO or device opened without blocking is let go again.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_writeError = false;
    m_label = std::move(label);
    return true;
}

// Reaching the end of the file is no error: the result is true with a count below size. The count
// is set on failure too, and read may be null.
bool File::Read(void* buffer, std::size_t size, std::size_t* read)
{
    std::size_t got = 0;
    auto* p = static_cast<char*>(buffer);
    bool ok = IsOpen();
    if (!ok) SetLastError(ERROR_INVALID_HANDLE);
    while (ok && got < size)
    {
        ssize_t r = ::read(m_fd, p + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
        {
            detail::SetErrorFromErrno(errno, ERROR_READ_FAULT);
            ok = false;
        }
        else if (r == 0)
            break;
        else
            got += static_cast<std::size_t>(r);
    }
    if (read) *read = got;
    return ok;
}

std::string File::ReadAll(std::size_t max)
{
    std::string out;
    char chunk[65536];
    while (out.size() < max)
    {
        std::size_t got = 0;
        // With max 70000 the first round asks for 65536 bytes and the second for 4464.
        std::size_t want = std::min(sizeof chunk, max - out.size());
        if (!Read(chunk, want, &got) || got == 0) break;
        out.append(chunk, got);
        // Read stops short without an error only at the end of the file, so no further call is
        // needed.
        if (got < want) break;
    }
    return out;
}

bool File::Write(const void* data, std::size_t size)
{
    if (!IsOpen())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    bool injected = false;
    std::size_t allowed = AllowedBytes(m_label, size, &injected);
    bool ok = WriteAll(m_fd, static_cast<const char*>(data), allowed);
    // A real error from WriteAll keeps its own code; the injected one is reported only when the
    // allowed part was written.
    if (ok && injected)
    {
        SetLastError(ERROR_WRITE_FAULT);
        ok = false;
    }
    // Stays set until another file is opened or moved in, so Commit refuses even when later writes
    // succeed.
    if (!ok) m_writeError = true;
    return ok;
}

bool File::Flush()
{
    if (!IsOpen())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (::fsync(m_fd) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_WRITE_FAULT);
        // Counts as a write error, so a later fsync that succeeds can't let Commit through.
        m_writeError = true;
        return false;
    }
    return true;
}

bool File::Close()
{
    if (!IsOpen()) return false;
    int fd = m_fd;
    // Cleared before ::close, so the object counts as closed even when that fails, and the number,
    // which the system may hand out again, is never closed twice.
    m_fd = -1;
    if (::close(fd) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

// A position beyond the end is accepted, as lseek allows it; the file grows only when something is
// written there.
bool File::Seek(std::uint64_t position)
{
    if (!IsOpen() || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

std::uint64_t File::Size() const
{
    struct stat st;
    if (!IsOpen() || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

AtomicFile::~AtomicFile()
{
    Abandon();
}

bool AtomicFile::Open(const wchar_t* target)
{
    auto host = detail::Resolve(target, false);
    // The label is the target's device path, so an injected failure matches the target and not the
    // temporary's name.
    return host && OpenHost(*host, target);
}

bool AtomicFile::OpenHost(const std::filesystem::path& host, std::wstring label)
{
    Abandon();
    if (detail::IsReadOnly(host))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A dot name: host-side, never listed as a device file.
    const std::string prefix = "." + host.filename().string() + ".~";
    const std::string ours = prefix + std::to_string(::getpid()) + "-";
    RemoveStaleTemporaries(host.parent_path(), prefix, ours);
    // For a.txt in process 812 the first name is .a.txt.~812-0. It lies in the target's own folder
    // because rename can't cross file systems.
    std::filesystem::path temp =
        host.parent_path() / (ours + std::to_string(g_tempCounter.fetch_add(1)));
    if (!m_file.OpenHost(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         std::move(label)))
        return false;
    // Set only after O_EXCL has created the file, so Abandon never deletes one that this object
    // didn't make.
    m_temp = temp;
    m_target = host;
    return true;
}

// The order matters: content is synced and the file closed before the rename, so the target's name
// never points to data that is not yet stored.
bool AtomicFile::Commit()
{
    if (!m_file.IsOpen())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    bool ok = !m_file.HadWriteError() && m_file.Flush();
    if (ok)
    {
        // Done before the rename, so the new file takes the target's name with the attributes
        // already on it.
        detail::CopyAttributes(m_target, m_temp);
        ok = m_file.Close();
    }
    if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        ok = false;
    }
    if (!ok)
    {
        // Closing inside Abandon can set another error; the caller should see the one that stopped
        // the commit.
        DWORD e = GetLastError();
        Abandon();
        SetLastError(e);
        return false;
    }
    // The rename is a change to the folder, which needs its own sync to last through a power loss.
    detail::FsyncFolder(m_target.parent_path());
    // The temporary's name no longer exists; with m_temp empty, Abandon has nothing to delete.
    m_temp.clear();
    return true;
}

// May be called at any time and repeatedly; after a successful Commit it does nothing.
void AtomicFile::Abandon()
{
    m_file.Close();
    if (!m_temp.empty())
    {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool ReplaceFileAtomically(const wchar_t* path, std::string_view data)
{
    AtomicFile f;
    // When a step fails, the rest is skipped and the destructor of f removes the temporary.
    return f.Open(path) && f.Write(data) && f.Commit();
}

bool ReplaceHostFileAtomically(const std::filesystem::path& host, std::string_view data)
{
    AtomicFile f;
    return f.OpenHost(host, host.wstring()) && f.Write(data) && f.Commit();
}

std::optional<std::string> ReadFile(const wchar_t* path, std::size_t max)
{
    File f;
    if (!f.Open(path, Access::Read)) return std::nullopt;
    // An empty file gives an empty string, not nullopt.
    return f.ReadAll(max);
}
} // namespace platform::fs
