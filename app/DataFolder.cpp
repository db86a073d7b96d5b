#include "DataFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string DefaultDataFolder(const char* argv0)
{
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return (exe.parent_path().parent_path() / "var").string();
}

bool SeedDataFolder(const std::string& dir, const std::string& seed, std::string& err)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
    {
        err = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    if (seed.empty() || !fs::is_directory(seed)) return true;
    for (auto it = fs::recursive_directory_iterator(seed, ec); !ec && it != fs::end(it);
         it.increment(ec))
    {
        fs::path rel = fs::relative(it->path(), seed, ec);
        fs::path target = fs::path(dir) / rel;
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
