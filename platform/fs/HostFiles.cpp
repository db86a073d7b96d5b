// Host files of the data folder outside the drives: opened component by component from
// the data folder, so that no link below it is followed, and never blocking.
#include "platform/fs/FsInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs
{
namespace
{
namespace stdfs = std::filesystem;

struct Fd
{
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

// The components of p below the data folder, or nullopt when p is not below it.
std::optional<std::vector<std::string>> BelowRoot(const stdfs::path& p, stdfs::path* root)
{
    std::error_code ec;
    const stdfs::path base = GetDataRoot();
    if (base.empty()) return std::nullopt;
    const stdfs::path r = stdfs::absolute(base, ec).lexically_normal();
    const stdfs::path rel = stdfs::absolute(p, ec).lexically_normal().lexically_relative(r);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& c : rel)
        if (!c.empty() && c != ".") parts.push_back(c.string());
    if (parts.empty()) return std::nullopt;
    *root = r;
    return parts;
}

// Opens the folder parts[0..n) below root, each one itself and never through a link;
// makes the missing ones when make.
int OpenFolders(const stdfs::path& root, const std::vector<std::string>& parts, std::size_t n,
                bool make)
{
    Fd cur(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < n && cur.fd >= 0; ++i)
    {
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(cur.fd, parts[i].c_str(), flags);
        if (next < 0 && errno == ENOENT && make)
        {
            if (::mkdirat(cur.fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) return -1;
            next = ::openat(cur.fd, parts[i].c_str(), flags);
        }
        if (next < 0)
        {
            if (errno == ELOOP) errno = ENOTDIR; // a link is no folder here
            return -1;
        }
        ::close(cur.fd);
        cur.fd = next;
    }
    return cur.Release();
}

// Only a regular file: anything else (a FIFO, a device, a socket) is refused as a link is.
int CheckedRegular(int fd)
{
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0)
    {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return -1;
    }
    // Non-blocking was for the open only.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

int OpenHostFolder(const std::filesystem::path& folder, bool make)
{
    stdfs::path root;
    auto parts = BelowRoot(folder, &root);
    if (!parts)
    {
        std::error_code ec;
        if (make) stdfs::create_directories(folder, ec);
        return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return OpenFolders(root, *parts, parts->size(), make);
}

int OpenHostFile(const std::filesystem::path& file, int flags, bool makeFolders)
{
    const stdfs::path parent = file.has_parent_path() ? file.parent_path() : stdfs::path(".");
    Fd dir(OpenHostFolder(parent, makeFolders));
    if (dir.fd < 0) return -1;
    const std::string name = file.filename().string();
    flags |= O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    if (flags & O_CREAT)
    {
        // A new file takes the place of a link, FIFO or device; a folder stays.
        struct stat st;
        if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            detail::IsSpecial(st.st_mode))
            ::unlinkat(dir.fd, name.c_str(), 0);
    }
    return CheckedRegular(::openat(dir.fd, name.c_str(), flags, 0644));
}

std::optional<std::string> ReadHostFile(const std::filesystem::path& file, std::size_t max,
                                        std::string* why)
{
    Fd fd(OpenHostFile(file, O_RDONLY));
    if (fd.fd < 0)
    {
        if (why)
        {
            const int error = errno;
            if (error == ENOENT)
                *why = std::string();
            else if (error == ELOOP || error == ENOTDIR || error == EISDIR) // ENOTDIR: a linked folder
                *why = file.string() + ": refused, not a regular file (a link, a FIFO or a device)";
            else if (error == EACCES) // a special file, or one this user may not read
                *why = file.string() +
                       ": refused, not a regular file (a link, a FIFO or a device) or not readable";
            else
                *why = file.string() + ": " + std::strerror(error);
        }
        return std::nullopt;
    }
    auto tooLarge = [&]
    {
        if (why)
            *why = file.string() + ": refused, larger than " + std::to_string(max) + " bytes";
        return std::nullopt;
    };
    struct stat st;
    if (::fstat(fd.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > max)
        return tooLarge();
    std::string text;
    char buf[65536];
    for (;;)
    {
        ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > max) return tooLarge(); // grew while read
    }
    return text;
}
} // namespace platform::fs
