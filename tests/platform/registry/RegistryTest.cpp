/*
 * Exercises the registry calls against a registry.txt in a temporary folder, so that what a test
 * stores can be checked both through the API and in the file's own text. The fixture points the
 * data root at a new folder for each test and reloads; within a test, Reload stands in for a
 * restart and shows what really reached the file. The tests cover the round trip of strings,
 * numbers and binary data, name lookup without regard to case, refused handles and arguments, a
 * save that fails, and a registry.txt that is a symbolic link.
 */
#include "platform/registry/Registry.h"
#include "platform/fs/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>

using platform::registry::RegGetString;
using platform::registry::RegSetString;

namespace
{
class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root has to be set before Reload, which reads registry.txt from it; the other way
        // round, a test would start with the keys of the previous root.
        platform::fs::SetDataRoot(root);
        platform::registry::Reload();
    }
    void TearDown() override
    {
        // Cleared here as well as in the test that arms it, so that a test that ends early cannot
        // make the next one's saves fail.
        platform::fs::fault::ClearWriteFailure();
        platform::fs::SetDataRoot({});
        platform::registry::Reload();
    }
    std::string FileText()
    {
        // Binary mode keeps the line ends as stored. If the file does not exist the result is an
        // empty string.
        std::ifstream in(root / "registry.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Start-up's identity step: open (not create) HKLM\Ident and set the two strings.
    void WriteIdentity()
    {
        HKEY key = nullptr;
        // This succeeds in a folder that has no registry.txt yet, so the Ident key exists without
        // having been saved. A failed ASSERT in here returns from this helper only; the calling
        // test goes on.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, 0, &key));
        for (auto [name, text] :
             {std::pair{L"Name", L"QUORVEX"}, std::pair{L"Desc", L"Quorvex Optical Power Meter"}})
            ASSERT_EQ(ERROR_SUCCESS,
                      RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                    static_cast<DWORD>(sizeof(wchar_t) * std::wcslen(text))));
        RegCloseKey(key);
    }

    // Must stay declared before root, which is initialised from it.
    testsupport::TempFolder folder{"ze-reg"};
    const std::filesystem::path root = folder.Path();
};
} // namespace

TEST_F(Registry, IdentityIsWrittenToRegistryTxtAndReadBack)
{
    WriteIdentity();
    const std::string text = FileText();
    EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\Ident]\n"));
    EXPECT_NE(std::string::npos, text.find("Name\tREG_SZ\tQUORVEX\n"));
    EXPECT_NE(std::string::npos, text.find("Desc\tREG_SZ\tQuorvex Optical Power Meter\n"));

    platform::registry::Reload(); // as after a restart
    HKEY key = nullptr;
    // Key and value names are looked up in a different case from the one they were written in.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"IDENT", 0, KEY_READ, &key));
    EXPECT_EQ(L"QUORVEX", RegGetString(key, L"name").value_or(L"?"));
    wchar_t buf[64] = {};
    // size goes in as the buffer's capacity in bytes and comes out as the data's size, so it is
    // set again before each query.
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueEx(key, L"Desc", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ(REG_SZ, type);
    // WriteIdentity passed 27 characters without a terminator; the query counts 28 because it
    // includes the terminating null.
    EXPECT_EQ(28 * sizeof(wchar_t), size);
    EXPECT_STREQ(L"Quorvex Optical Power Meter", buf);
    // Too small a buffer: the size needed, nothing written past it.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    size = sizeof small;
    EXPECT_EQ(
        static_cast<LONG>(ERROR_MORE_DATA),
        RegQueryValueEx(key, L"Desc", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(28 * sizeof(wchar_t), size);
    EXPECT_EQ(L'x', small[0]);
    RegCloseKey(key);
}

TEST_F(Registry, OpenFindsOnlyExistingKeysCreateMakesThem)
{
    HKEY key = nullptr;
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
              RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Quorvex Power Meter", 0, 0, &key));
    DWORD disp = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Quorvex Power Meter", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disp));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disp);
    // Four different bytes, so a change of byte order in the file would show.
    DWORD n = 0x12345678;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueEx(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4));
    const BYTE blob[] = {0, 1, 0xFE, 0xFF};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, L"Blob", 0, REG_BINARY, blob, sizeof blob));
    // The file separates fields with tabs and ends records with newlines, so these characters come
    // back only if saving escapes them.
    ASSERT_EQ(ERROR_SUCCESS, RegSetString(key, L"Odd", L"tab\there\r\nline \\ end"));
    RegCloseKey(key);

    platform::registry::Reload();
    HKEY parent = nullptr, again = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, L"software", 0, 0, &parent));
    // The path is relative to the parent handle, and creating a key that exists opens it with its
    // values intact.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(parent, L"QUORVEX POWER METER", 0, nullptr, 0, 0,
                                            nullptr, &again, &disp));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);
    DWORD type = 0, got = 0, size = sizeof got;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, L"count", nullptr, &type,
                                             reinterpret_cast<BYTE*>(&got), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(n, got);
    BYTE back[8] = {};
    size = sizeof back;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, L"Blob", nullptr, &type, back, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(std::vector<BYTE>(blob, blob + 4), std::vector<BYTE>(back, back + size));
    EXPECT_EQ(L"tab\there\r\nline \\ end", RegGetString(again, L"Odd").value_or(L"?"));

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(again, L"ODD"));
    EXPECT_FALSE(RegGetString(again, L"Odd"));
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteValue(again, L"Odd"));
    RegCloseKey(again);
    RegCloseKey(parent);
}

TEST_F(Registry, BadHandlesAndArguments)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, 0, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    // key still holds the old handle value after the close, which makes it a stale handle for
    // these three calls.
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(key));
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegSetString(key, L"Name", L"x"));
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegOpenKeyEx(key, L"Sub", 0, 0, &key));
    // The doubled backslash leaves an empty name inside the path: that is a bad parameter, not a
    // missing key.
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
              RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident\\\\x", 0, 0, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, 0, &key));
    // A REG_DWORD takes exactly four bytes, so three are refused.
    const BYTE three[3] = {};
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
              RegSetValueEx(key, L"N", 0, REG_DWORD, three, 3));
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
              RegQueryValueEx(key, L"Missing", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
}

TEST_F(Registry, AFailedSaveChangesNothing)
{
    WriteIdentity();
    const std::string before = FileText();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, 0, &key));
    platform::fs::fault::FailWritesAfter(10, L"registry.txt");
    EXPECT_EQ(static_cast<LONG>(ERROR_WRITE_FAULT), RegSetString(key, L"Name", L"OTHER"));
    EXPECT_EQ(before, FileText());
    // Read with no Reload in between: the value held in memory must be the old one too, not just
    // the file.
    EXPECT_EQ(L"QUORVEX", RegGetString(key, L"Name").value_or(L"?"));
    platform::fs::fault::ClearWriteFailure();
    RegCloseKey(key);
}

// registry.txt as a symbolic link is not followed: nothing of its target is read, and
// the next save replaces the link itself, leaving the target as it was.
TEST_F(Registry, ALinkedFileIsNeitherReadNorWrittenThrough)
{
    const std::filesystem::path outside = root / "outside.txt";
    // Well-formed registry text, so that following the link would yield PLANTED; with malformed
    // text the missing value would prove nothing.
    const std::string planted = "[HKEY_LOCAL_MACHINE\\Ident]\nName\tREG_SZ\tPLANTED\n";
    {
        std::ofstream(outside, std::ios::binary) << planted;
    }
    std::filesystem::create_symlink(outside, root / "registry.txt");
    // SetUp loaded the registry before the link existed, so it has to be loaded again to meet it.
    platform::registry::Reload();

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, 0, &key));
    EXPECT_FALSE(RegGetString(key, L"Name").has_value()) << "the link's target was read";
    RegCloseKey(key);

    WriteIdentity();
    EXPECT_FALSE(std::filesystem::is_symlink(root / "registry.txt"));
    EXPECT_NE(std::string::npos, FileText().find("Name\tREG_SZ\tQUORVEX\n"));
    // Opens the target by its own path, since FileText now reads the regular file that replaced
    // the link.
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(planted, std::string(std::istreambuf_iterator<char>(in), {}));
}
