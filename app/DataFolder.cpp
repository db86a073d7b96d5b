#include "DataFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Why dir cannot hold files, or empty when a file can be made in it.
std::string CannotHoldFiles(const fs::path& dir)
{
    struct statfs st
    {
    };
    if (::statfs(dir.c_str(), &st) == 0)
    {
        switch (st.f_type)
        {
        case PROC_SUPER_MAGIC:
            return "it is the kernel's process file system (proc), which holds no files";
        case SYSFS_MAGIC:
            return "it is the kernel's sysfs, which holds no files";
        case DEVPTS_SUPER_MAGIC:
            return "it is the pseudo-terminal file system (devpts)";
        default:
            break;
        }
    }
    fs::path probe = dir / ".ze6173app-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return std::string("no file can be created in it: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}
// The lock that makes one instance the owner of a data folder: an flock on this file,
// which also holds the owner's process id for the message of the next one.
constexpr const char* kLockFile = ".ze6173app.lock";

bool LockDataFolder(const fs::path& dir, std::string& err)
{
    const fs::path file = dir / kLockFile;
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        const bool special = fd >= 0 || errno == ELOOP;
        err = "cannot lock the data folder " + dir.string() + ": " + file.string() +
              (special ? " is not a file of its own" : std::string(": ") + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        char pid[32] = {};
        const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        std::string owner = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : "";
        owner.erase(owner.find_last_not_of("\n") + 1);
        ::close(fd);
        err = "the data folder " + dir.string() + " is in use by another ze6173app" +
              (owner.empty() ? "" : " (process " + owner + ")") +
              "; stop that one first or give this one another --data folder";
        return false;
    }
    // Held (never closed) until the process ends, however it ends.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)noted; // the lock holds all the same; only a second start's message is poorer
    return true;
}
} // namespace

std::string DefaultDataFolder(const char* argv0)
{
    std::error_code ec;
    // This link names the running binary whatever the working directory; argv0 serves when it
    // cannot be resolved.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    // Two levels up from the binary: /opt/x/bin/app gives /opt/x/var.
    return (exe.parent_path().parent_path() / "var").string();
}

bool SeedDataFolder(const std::string& dir, const std::string& seed, std::string& err,
                    std::string* created)
{
    std::error_code ec;
    if (created) created->clear();
    // The nearest existing ancestor tells why a folder cannot be made under it.
    fs::path top = fs::absolute(dir, ec);
    fs::path existing = top;
    while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec)))
    {
        top = existing;
        existing = existing.parent_path();
    }
    if (existing.empty()) existing = "/";
    if (!fs::is_directory(existing, ec))
    {
        err = "cannot use " + dir + " as the data folder: " + existing.string() +
              " is a file, not a folder";
        return false;
    }
    if (std::string why = CannotHoldFiles(existing); !why.empty())
    {
        err = "cannot use " + dir + " as the data folder: " + existing.string() + ": " + why;
        return false;
    }
    bool made = !fs::exists(fs::absolute(dir, ec));
    fs::create_directories(dir, ec);
    if (ec)
    {
        err = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    if (made && created) *created = top.string();
    // Before anything is seeded; a folder that another instance holds is never removed.
    if (!LockDataFolder(dir, err))
    {
        if (created) created->clear();
        return false;
    }
    if (seed.empty() || !fs::is_directory(seed)) return true;
    for (auto it = fs::recursive_directory_iterator(seed, ec); !ec && it != fs::end(it);
         it.increment(ec))
    {
        fs::path rel = fs::relative(it->path(), seed, ec);
        fs::path target = fs::path(dir) / rel;
        // A link in the folder stays as it is: nothing is seeded through it.
        std::error_code linkEc;
        if (fs::is_symlink(fs::symlink_status(target, linkEc)))
        {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
            fs::create_directories(target, ec);
        else if (!fs::exists(target))
            fs::copy_file(it->path(), target, ec);
        if (ec)
        {
            err = "cannot seed " + target.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void RemoveCreated(const std::string& created)
{
    if (created.empty()) return;
    std::error_code ec;
    fs::remove_all(created, ec);
}
