#pragma once
// A fresh folder of its own in the system's temporary folder ($TMPDIR, else /tmp), removed
// with everything in it when the object goes. Two checkouts' runs, or one test run twice,
// never share it. With ZE_KEEP_TEMP set in the environment the folders are left in place
// to be looked at after the run (an e2e run's app logs, say).
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport
{
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "ze-test")
    {
        std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed for " + templ);
        m_path = templ;
    }
    ~TempFolder()
    {
        if (std::getenv("ZE_KEEP_TEMP")) return;
        std::error_code ec;
        // A test may have taken the write permission away to make a write fail.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return m_path / rel; }

private:
    std::filesystem::path m_path;
};
}  // namespace testsupport
