#pragma once
// A fresh data folder with the flash disk and the Windows folder, set as the root.
#include "platform/fs/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

class DataFolder : public ::testing::Test
{
protected:
    // A test may tear down and set up again for a fresh folder.
    void SetUp() override
    {
        folder.emplace("ze-fs");
        root = folder->Path();
        std::filesystem::create_directories(root / "Flash");
        std::filesystem::create_directories(root / "Windows");
        platform::fs::SetDataRoot(root);
    }
    void TearDown() override
    {
        platform::fs::fault::ClearWriteFailure();
        platform::fs::SetDataRoot({});
        folder.reset();
    }

    void PlugUsbDrive() { std::filesystem::create_directories(root / "Hard Disk"); }

    void HostWrite(const std::filesystem::path& rel, const std::string& text)
    {
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    std::string HostRead(const std::filesystem::path& rel)
    {
        std::ifstream in(root / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool HostExists(const std::filesystem::path& rel)
    {
        return std::filesystem::exists(root / rel);
    }
    // Names in a host folder, dot-files included.
    std::vector<std::string> HostNames(const std::filesystem::path& rel)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root / rel))
            names.push_back(e.path().filename().string());
        // Directory iteration order is unspecified, so the names are sorted to make comparisons
        // repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<testsupport::TempFolder> folder;
    std::filesystem::path root;
};
