// File attributes with the device's bits.
#include "platform/fs/FsInternal.h"
#include "platform/kernel/Kernel.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::fs::detail
{
namespace
{
// Hidden and archive live in this extended attribute, one byte of the device's bits.
constexpr const char* kAttrName = "user.ze6173.attributes";
// Only these two need storing: read-only is derived from the owner's write permission and
// directory from the file type.
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// If the attribute cannot be read, for whatever reason, the default applies. The mask on reading
// keeps other bits of the stored byte away from callers.
DWORD StoredBits(const std::filesystem::path& host, bool isDir)
{
    unsigned char v = 0;
    if (::getxattr(host.c_str(), kAttrName, &v, 1) == 1) return v & kStoredBits;
    return isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE; // a file is archived until told otherwise
}

// Where the host refuses extended attributes, the call still succeeds if the wanted bits equal the
// default that StoredBits reports: archive alone for a file, none for a folder. Hiding a file
// there fails.
bool StoreBits(const std::filesystem::path& host, bool isDir, DWORD bits)
{
    unsigned char v = static_cast<unsigned char>(bits & kStoredBits);
    if (::setxattr(host.c_str(), kAttrName, &v, 1, 0) == 0) return true;
    // Without extended attributes only the default can be kept.
    if ((errno == ENOTSUP || errno == EPERM) && v == StoredBits(host, isDir)) return true;
    SetErrorFromErrno(errno, ERROR_NOT_SUPPORTED);
    return false;
}
} // namespace

bool StoreAttributeBits(const std::filesystem::path& host, bool isDir, DWORD bits)
{
    return StoreBits(host, isDir, bits);
}

// Translates a host error into the last error that callers of the device's file functions read.
// The fallback covers codes not listed, so each caller can name the failure that fits its own
// operation.
void SetErrorFromErrno(int err, DWORD fallback)
{
    switch (err)
    {
    case ENOENT:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case ENOTDIR:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    case EEXIST:
        SetLastError(ERROR_ALREADY_EXISTS);
        break;
    case ENOTEMPTY:
        SetLastError(ERROR_DIR_NOT_EMPTY);
        break;
    case ENOSPC:
        SetLastError(ERROR_DISK_FULL);
        break;
    case ENAMETOOLONG:
        SetLastError(ERROR_INVALID_NAME);
        break;
    case ENOTSUP:
        SetLastError(ERROR_NOT_SUPPORTED);
        break;
    default:
        SetLastError(fallback);
    }
}

DWORD HostAttributes(const std::filesystem::path& host)
{
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
    {
        SetErrorFromErrno(errno, ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A link (or a FIFO...) is a plain file of its own; what it points to is not looked at.
    if (IsSpecial(st.st_mode)) return FILE_ATTRIBUTE_ARCHIVE;
    const bool isDir = S_ISDIR(st.st_mode);
    DWORD a = StoredBits(host, isDir);
    if (isDir) return a | FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// False for a path that does not exist, so that a new file can be created there, and for folders,
// which are not given the read-only bit.
bool IsReadOnly(const std::filesystem::path& host)
{
    DWORD a = HostAttributes(host);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
           (a & FILE_ATTRIBUTE_READONLY);
}

bool IsSpecial(const std::filesystem::path& host)
{
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0 && IsSpecial(st.st_mode);
}

bool RemoveSpecial(const std::filesystem::path& host)
{
    if (!IsSpecial(host) || ::unlink(host.c_str()) == 0 || errno == ENOENT) return true;
    SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
    return false;
}

void CopyAttributes(const std::filesystem::path& from, const std::filesystem::path& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0 || IsSpecial(st.st_mode)) return;
    unsigned char v = 0;
    if (::getxattr(from.c_str(), kAttrName, &v, 1) == 1)
        ::setxattr(to.c_str(), kAttrName, &v, 1, 0);
    ::chmod(to.c_str(), st.st_mode & 07777);
}

// Syncing a file does not cover its name. A rename is sure to survive a power cut only after the
// folder that holds the entry is synced as well.
bool FsyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace platform::fs::detail

using namespace platform::fs;

DWORD GetFileAttributesW(const wchar_t* path)
{
    auto host = detail::Resolve(path, false);
    if (!host) return INVALID_FILE_ATTRIBUTES;
    return detail::HostAttributes(*host);
}

BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes)
{
    auto host = detail::Resolve(path, false);
    if (!host) return FALSE;
    struct stat st;
    if (::lstat(host->c_str(), &st) != 0)
    {
        detail::SetErrorFromErrno(errno, ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (detail::IsSpecial(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED); // the bits would land on what it points to
        return FALSE;
    }
    const bool isDir = S_ISDIR(st.st_mode);
    if (!detail::StoreAttributeBits(*host, isDir, attributes)) return FALSE;
    if (!isDir)
    {
        mode_t mode = st.st_mode & 07777;
        mode = (attributes & FILE_ATTRIBUTE_READONLY)
                   ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                   : (mode | S_IWUSR);
        if (::chmod(host->c_str(), mode) != 0)
        {
            detail::SetErrorFromErrno(errno, ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    return TRUE;
}
