#pragma once
// Every entry below a host folder with its content and permissions, to show that
// nothing there changed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>

inline std::map<std::string, std::string> HostTree(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    {
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        std::string content = "<dir>";
        if (!e.is_directory())
        {
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        out[std::filesystem::relative(e.path(), dir).string()] =
            content + " mode " + std::to_string(st.st_mode & 07777);
    }
    return out;
}
