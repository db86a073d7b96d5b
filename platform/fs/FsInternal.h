#pragma once
// Helpers shared by the files of the fs layer.
#include "platform/fs/FileSystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform::fs::detail
{
// Resolve, optionally letting the last component hold the wildcards '*' and '?'.
std::optional<std::filesystem::path> Resolve(const wchar_t* devicePath, bool wildcardsInLast);
// The last component of a device path as written (for a new entry's case).
std::wstring LastComponent(const wchar_t* devicePath);
// Sets the last error from an errno value.
void SetErrorFromErrno(int err, DWORD fallback);
// Attributes of a host path (INVALID_FILE_ATTRIBUTES when missing).
DWORD HostAttributes(const std::filesystem::path& host);
// Stores hidden and archive of attributes.
bool StoreAttributeBits(const std::filesystem::path& host, bool isDir, DWORD attributes);
bool IsReadOnly(const std::filesystem::path& host);
// Neither a regular file nor a folder: a link, a FIFO, a device or a socket, which the
// layer never opens through.
inline bool IsSpecial(mode_t mode)
{
    return !S_ISREG(mode) && !S_ISDIR(mode);
}
bool IsSpecial(const std::filesystem::path& host);
// Removes such an entry at host, so that a file written there takes its place.
bool RemoveSpecial(const std::filesystem::path& host);
// Copies hidden/archive and the write permission from one host file to another.
void CopyAttributes(const std::filesystem::path& from, const std::filesystem::path& to);
bool FsyncFolder(const std::filesystem::path& folder);
} // namespace platform::fs::detail
