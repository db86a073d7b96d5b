#pragma once
// The device's drives on the data folder. Device paths ("\Flash\UsrCfg1.txt",
// "\Hard Disk\EE1.TXT", "\Windows\Splash.bmp") map onto DIR/Flash/..., DIR/Hard Disk/...
// and DIR/Windows/...; every component is found whatever its case, a new entry takes
// the case given. A path that is empty, host-absolute ("/..."), has a ".." or "."
// component, a drive letter, a character the device refuses in names, or does not start
// on one of the three drives is refused. Failures set the kernel's last error
// (GetLastError) to one of the ERROR_ codes below.
//
// Symbolic links are never followed, so nothing outside the data folder is reached
// through one: a link is an entry of its own that lists as a plain file, is never a
// folder on the way, cannot be read or have its attributes set, is deleted as itself,
// and is replaced by a new file when written or copied to. Anything else that is neither
// a regular file nor a folder (a FIFO, a device, a socket) is treated as a link is, and
// no open ever blocks on one.
//
// Attributes: read-only is the owner's write permission; hidden and archive are kept in
// an extended attribute of the host file. A file without any is "normal" (0x80). The
// layer honours read-only itself (the program may run as root): a read-only file is not
// opened for writing, deleted, replaced or moved over.
#include "platform/kernel/Types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;

// The attributes of a file or folder, or INVALID_FILE_ATTRIBUTES.
DWORD GetFileAttributesW(const wchar_t* path);
// Sets read-only, hidden and archive (FILE_ATTRIBUTE_NORMAL alone clears them).
BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes);
// The same under the names without the W (the device's text is always wide).
inline DWORD GetFileAttributes(const wchar_t* path)
{
    return GetFileAttributesW(path);
}
inline BOOL SetFileAttributes(const wchar_t* path, DWORD attributes)
{
    return SetFileAttributesW(path, attributes);
}

namespace platform::fs
{
// The data folder that holds the drives (app: --data DIR).
void SetDataRoot(const std::filesystem::path& dir);
std::filesystem::path GetDataRoot();

// The host path of a device path; nullopt when refused or when a folder on the way
// does not exist (last error set). The last component need not exist.
std::optional<std::filesystem::path> Resolve(const wchar_t* devicePath);

enum class Access
{
    Read,              // open an existing file for reading
    Write,             // create for writing, emptying an existing file
    ReadWrite,         // open for reading and writing, creating it empty when missing
    ReadWriteExisting, // open an existing file for reading and writing
};

// An open file. Unbuffered: every Write reaches the host file at once.
class File
{
public:
    File() = default;
    File(const wchar_t* path, Access access) { Open(path, access); }
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const wchar_t* path, Access access);
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to size bytes at the current position; false on an error.
    bool Read(void* buffer, std::size_t size, std::size_t* read);
    // Reads from the current position to the end, at most max bytes.
    std::string ReadAll(std::size_t max = SIZE_MAX);
    // Writes the whole of data; false when any of it could not be written.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Commits what was written to the storage (fsync).
    bool Flush();
    bool Close();
    bool Seek(std::uint64_t position);
    std::uint64_t Size() const;
    // True once any write on this file has failed.
    bool HadWriteError() const { return m_writeError; }

private:
    friend class AtomicFile;
    bool OpenHost(const std::filesystem::path& host, int flags, std::wstring label);

    int m_fd = -1;
    bool m_writeError = false;
    std::wstring m_label; // the device path, for the injected write failure
};

// Writes a file so that it is replaced whole or not at all: the text goes to a
// temporary in the same folder, is flushed and synced, and is renamed over the target
// on Commit. Destroying it without a successful Commit leaves the target as it was.
class AtomicFile
{
public:
    AtomicFile() = default;
    explicit AtomicFile(const wchar_t* target) { Open(target); }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const wchar_t* target);
    bool IsOpen() const { return m_file.IsOpen(); }
    bool Write(const void* data, std::size_t size) { return m_file.Write(data, size); }
    bool Write(std::string_view text) { return m_file.Write(text); }
    // The temporary, for writers that take an open file.
    File& Stream() { return m_file; }
    // Replaces the target; false (target unchanged) when any write failed.
    bool Commit();
    void Abandon();

private:
    friend bool ReplaceHostFileAtomically(const std::filesystem::path&, std::string_view);
    bool OpenHost(const std::filesystem::path& hostTarget, std::wstring label);

    File m_file;
    std::filesystem::path m_temp;
    std::filesystem::path m_target;
};

// The whole of data as the file, replaced atomically (AtomicFile).
bool ReplaceFileAtomically(const wchar_t* path, std::string_view data);
// The same for a host file of the data folder outside the drives (registry.txt).
bool ReplaceHostFileAtomically(const std::filesystem::path& host, std::string_view data);
// Reads a whole file (at most max bytes); nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const wchar_t* path, std::size_t max = SIZE_MAX);

// Host files of the data folder outside the drives (registry.txt, board.json, board/,
// dev/). Below the data folder no link is followed, on the way or at the end; a path
// outside it is opened as given. Nothing blocks: only a regular file opens, a FIFO,
// device or socket is refused as a link is (errno set). With O_CREAT a link or such an
// entry in the file's place is replaced by the new file.
int OpenHostFile(const std::filesystem::path& file, int flags, bool makeFolders = false);
// A folder as an O_DIRECTORY descriptor, made with its parents when make; -1 with errno.
int OpenHostFolder(const std::filesystem::path& folder, bool make);
// A whole host file of at most max bytes; nullopt when it cannot be opened or is larger,
// with why naming the file and the cause (empty when the file does not exist).
std::optional<std::string> ReadHostFile(const std::filesystem::path& file, std::size_t max,
                                        std::string* why = nullptr);

bool DeleteFile(const wchar_t* path);
// Fails when the target exists.
bool MoveFile(const wchar_t* from, const wchar_t* to);
// Copies content and attributes; an existing target is replaced unless failIfExists.
bool CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists);
bool CreateDirectory(const wchar_t* path);
// Removes an empty folder.
bool RemoveDirectory(const wchar_t* path);
// Size of a file in bytes; nullopt when it does not exist.
std::optional<std::uint64_t> FileSize(const wchar_t* path);
// Bytes free for the caller on the drive that holds path; nullopt when it is absent.
std::optional<std::uint64_t> FreeSpace(const wchar_t* path);

struct FindEntry
{
    std::wstring name; // as stored, without the folder
    DWORD attributes = 0;
    std::uint64_t size = 0;
};
// The entries of a folder whose names match the last component of pattern ('*' and '?',
// any case; "*.*" matches every name), sorted by name; host dot-files are not listed.
// "\Flash\*.txt" lists the text files of the flash disk.
std::vector<FindEntry> FindFiles(const wchar_t* pattern);
// Case-insensitive wildcard match as FindFiles does it.
bool MatchesPattern(std::wstring_view name, std::wstring_view pattern);

namespace fault
{
// Makes writes fail once `bytes` more bytes have been written (the write that crosses
// the limit writes only up to it), as a full or failing disk would. Only files whose
// device path contains pathPart (any case; empty: every file) count and fail. The
// failure then stays until ClearWriteFailure.
void FailWritesAfter(std::uint64_t bytes, std::wstring pathPart = {});
void ClearWriteFailure();
} // namespace fault
} // namespace platform::fs
