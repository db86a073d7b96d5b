/*
 * Gives a test a private temporary directory that platform::fs treats as its data root. SetUp
 * creates and registers it, and the Host helpers reach the same directory through the standard
 * library, so a test can plant files and check results without relying on the calls it is testing.
 * TearDown unregisters the root before deleting the tree.
 */
#pragma once
// A fresh data folder with the flash disk and the Windows folder, set as the root.
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a string
        // literal.
        char tmpl[] = "/tmp/ze-fs-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        root = tmpl;
        std::filesystem::create_directories(root / "Flash");
        std::filesystem::create_directories(root / "Windows");
        platform::fs::SetDataRoot(root);
    }
    void TearDown() override
    {
        platform::fs::fault::ClearWriteFailure();
        platform::fs::SetDataRoot({});
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(root);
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

    std::filesystem::path root;
};
