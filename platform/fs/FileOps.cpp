// Whole-file operations on device paths: delete, move, copy, folders, sizes, listing.
#include "platform/fs/FsInternal.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::fs
{
namespace
{
// The entry itself, a link included.
bool StatHost(const std::filesystem::path& p, struct stat& st)
{
    // lstat describes a link itself, where stat would describe what it points to.
    if (::lstat(p.c_str(), &st) == 0) return true;
    detail::SetErrorFromErrno(errno, ERROR_FILE_NOT_FOUND);
    return false;
}

// The host path of an existing entry that is not a folder; a link counts only when
// the caller takes the link itself (a delete), not what it points to.
std::optional<std::filesystem::path> ExistingFile(const wchar_t* path, bool linkItself)
{
    auto host = detail::Resolve(path, false);
    struct stat st;
    if (!host || !StatHost(*host, st)) return std::nullopt;
    // A folder is refused whatever linkItself says; the flag lets through links, FIFOs, devices
    // and sockets.
    if (S_ISDIR(st.st_mode) || (detail::IsSpecial(st.st_mode) && !linkItself))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return host;
}

// Copies from an open source to a new file at to (a link there is never written through).
bool CopyContent(int in, const std::filesystem::path& to)
{
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;)
    {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0)
        {
            if (r < 0)
            {
                detail::SetErrorFromErrno(errno, ERROR_READ_FAULT);
                ok = false;
            }
            break;
        }
        // One write may take only part of the buffer: if 40000 of 65536 bytes go out, the next
        // call starts at buf + 40000 with 25536 left.
        for (ssize_t done = 0; ok && done < r;)
        {
            ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0)
            {
                detail::SetErrorFromErrno(errno, ERROR_WRITE_FAULT);
                ok = false;
            }
            else
                done += w;
        }
        if (!ok) break;
    }
    // Closing can still report a failed write. The test of ok keeps an earlier error from being
    // replaced by this one.
    if (::close(out) != 0 && ok)
    {
        detail::SetErrorFromErrno(errno, ERROR_WRITE_FAULT);
        ok = false;
    }
    return ok;
}
} // namespace

bool DeleteFile(const wchar_t* path)
{
    auto host = ExistingFile(path, true);
    if (!host) return false;
    // Needed because unlink asks for write permission on the folder, not on the file, and would
    // delete a read-only file.
    if (detail::IsReadOnly(*host))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(host->c_str()) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Works on folders and links as well as files, since it takes any entry that StatHost finds. A
// link is moved itself.
bool MoveFile(const wchar_t* from, const wchar_t* to)
{
    auto src = detail::Resolve(from, false);
    struct stat st;
    if (!src || !StatHost(*src, st)) return false;
    auto dst = detail::Resolve(to, false);
    if (!dst) return false;
    struct stat dt;
    // rename would silently replace an existing file, so a target that exists has to be caught
    // first.
    if (::lstat(dst->c_str(), &dt) == 0)
    {
        // Names resolve whatever their case, so moving \Flash\a.txt to \Flash\A.TXT finds a.txt as
        // its own target. Equal device and inode numbers tell this from a different file in the
        // way.
        if (dt.st_dev != st.st_dev || dt.st_ino != st.st_ino)
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        // The same entry in another case: a rename to the case given.
        dst = dst->parent_path() / WideToUtf8(detail::LastComponent(to));
    }
    if (::rename(src->c_str(), dst->c_str()) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Writes straight into the target, without a temporary as AtomicFile has. All checks that can
// refuse the copy therefore come before CopyContent, which empties the target on opening it.
bool CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists)
{
    auto src = ExistingFile(from, false);
    if (!src) return false;
    auto dst = detail::Resolve(to, false);
    if (!dst) return false;
    struct stat st, dt;
    ::lstat(src->c_str(), &st);
    // When this fails there is no target yet, and the checks below don't apply.
    if (::lstat(dst->c_str(), &dt) == 0)
    {
        if (failIfExists)
        {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // The last condition catches a file copied onto itself, where truncating the target would
        // wipe the source before it is read.
        if (S_ISDIR(dt.st_mode) || detail::IsReadOnly(*dst) ||
            (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    // The source opens first: a source that cannot be read leaves the target as it was.
    int in = ::open(src->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat is;
    // Looks at what was really opened, as the entry may have changed since ExistingFile saw it.
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    if (in >= 0 && (::fstat(in, &is) != 0 || !S_ISREG(is.st_mode)))
    {
        ::close(in);
        in = -1;
        // Set after the close, which may change errno itself.
        errno = EACCES;
    }
    if (in < 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    // A link at the target is removed first, because CopyContent opens with O_NOFOLLOW and would
    // fail on it.
    bool ok = detail::RemoveSpecial(*dst) && CopyContent(in, *dst);
    ::close(in);
    if (!ok)
    {
        // Kept over the clean-up, so the caller gets the error of the step that failed.
        DWORD e = GetLastError();
        ::unlink(dst->c_str()); // no half copy left behind
        SetLastError(e);
        return false;
    }
    // Comes last, so that a read-only source can't make the target unwritable before its content
    // is in.
    detail::CopyAttributes(*src, *dst);
    return true;
}

// Makes one level only: Resolve already fails when a folder on the way is missing. An existing
// entry of that name is an error.
bool CreateDirectory(const wchar_t* path)
{
    auto host = detail::Resolve(path, false);
    if (!host) return false;
    if (::mkdir(host->c_str(), 0777) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool RemoveDirectory(const wchar_t* path)
{
    auto host = detail::Resolve(path, false);
    if (!host) return false;
    // rmdir itself refuses files, links and folders that are not empty, so no check is needed
    // before it.
    if (::rmdir(host->c_str()) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Folders and links give nullopt too, with ERROR_ACCESS_DENIED from ExistingFile.
std::optional<std::uint64_t> FileSize(const wchar_t* path)
{
    auto host = ExistingFile(path, false);
    struct stat st;
    if (!host || !StatHost(*host, st)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> FreeSpace(const wchar_t* path)
{
    auto host = detail::Resolve(path, false);
    if (!host) return std::nullopt;
    std::filesystem::path p = *host;
    struct stat st;
    if (::stat(p.c_str(), &st) != 0)
        p = p.parent_path(); // a file yet to be written: its folder, not a missing drive
    struct statvfs vfs;
    // For \Flash\new.txt not yet written, p is now DIR/Flash and its space is reported. If \Flash
    // itself is missing, p has become the data folder, which must not answer for an absent drive.
    if (p == GetDataRoot() || ::stat(p.c_str(), &st) != 0 || ::statvfs(p.c_str(), &vfs) != 0)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes. The cast comes first so that the product is computed in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::vector<FindEntry> FindFiles(const wchar_t* pattern)
{
    std::vector<FindEntry> out;
    auto host = detail::Resolve(pattern, true);
    if (!host) return out;
    // For \Flash\*.txt the name pattern is *.txt and the folder is DIR/Flash.
    const std::wstring namePattern = detail::LastComponent(pattern);
    const std::filesystem::path folder = host->parent_path();
    if (folder == GetDataRoot() || folder.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND); // the drives themselves are not listed
        return out;
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    {
        std::wstring name = Utf8ToWide(e.path().filename().string());
        // Skipping dot names also hides the temporaries of an AtomicFile at work in this folder.
        if (name.empty() || name[0] == L'.' || !MatchesPattern(name, namePattern)) continue;
        FindEntry entry;
        entry.name = name;
        entry.attributes = detail::HostAttributes(e.path());
        // The entry may have vanished since the folder was read; it is left out and the listing
        // goes on.
        if (entry.attributes == INVALID_FILE_ATTRIBUTES) continue;
        struct stat st;
        // Folders, links and other special entries keep size 0.
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && ::lstat(e.path().c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            entry.size = static_cast<std::uint64_t>(st.st_size);
        out.push_back(std::move(entry));
    }
    // An empty result thus has two causes that the last error tells apart: the folder could not be
    // read, or nothing matched.
    if (ec)
        detail::SetErrorFromErrno(ec.value(), ERROR_PATH_NOT_FOUND);
    else if (out.empty())
        SetLastError(ERROR_FILE_NOT_FOUND);
    // The host returns entries in no fixed order. Names compare by character code, so B.txt comes
    // before a.txt.
    std::sort(out.begin(), out.end(),
              [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
    return out;
}
} // namespace platform::fs
