/*
 * Checks the file calls that take device paths: attributes, opening, moving, copying, deleting,
 * folders and searches. The tests prepare or inspect files through the host helpers and run the
 * call under test on the same file, often spelled in another case. Failed calls are judged by
 * their result, in many places by GetLastError read right after, and by what is left on the disk.
 * Within a test the blocks build on each other, so their order matters.
 */
#include "DataFolderFixture.h"

#include "platform/kernel/Kernel.h"

using namespace platform::fs;

TEST_F(DataFolder, AttributesCarryTheDeviceBits)
{
    HostWrite("Flash/a.txt", "x");
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(L"\\Flash"));
    // A file made by the host, with no attributes ever set, reads as ARCHIVE.
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(L"\\Flash\\a.txt"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\\Flash\\b.txt"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

    // All cases run on one file, so each set must replace the earlier bits and not add to them.
    // NORMAL after READONLY shows that the read-only mark can be cleared again, and READONLY |
    // ARCHIVE after HIDDEN | ARCHIVE shows that HIDDEN is dropped.
    struct Case
    {
        DWORD set, get;
    } cases[] = {
        {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
    };
    for (auto c : cases)
    {
        ASSERT_TRUE(SetFileAttributes(L"\\FLASH\\A.TXT", c.set));
        EXPECT_EQ(c.get, GetFileAttributesW(L"\\Flash\\a.txt")) << c.set;
    }
    EXPECT_FALSE(SetFileAttributesW(L"\\Flash\\b.txt", FILE_ATTRIBUTE_NORMAL));
}

TEST_F(DataFolder, ReadOnlyFilesAreNotChanged)
{
    HostWrite("Flash/ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(L"\\Flash\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // Access::Write empties a file it opens, so the refusal has to come before the truncation. The
    // final read of "keep" would catch a late check.
    for (Access a : {Access::Write, Access::ReadWrite, Access::ReadWriteExisting})
    {
        EXPECT_FALSE(File(L"\\Flash\\ro.txt", a).IsOpen());
        EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    }
    EXPECT_FALSE(DeleteFile(L"\\Flash\\ro.txt"));
    // On a POSIX host, deleting or renaming over a file depends on the rights of its folder, not
    // of the file, so the read-only mark has to be honoured by the file layer itself.
    EXPECT_FALSE(ReplaceFileAtomically(L"\\Flash\\ro.txt", "lost"));
    HostWrite("Flash/other.txt", "other");
    EXPECT_FALSE(CopyFile(L"\\Flash\\other.txt", L"\\Flash\\ro.txt", false));
    EXPECT_EQ("keep", *ReadFile(L"\\Flash\\ro.txt"));
}

TEST_F(DataFolder, OpenModes)
{
    // Read: only an existing file.
    EXPECT_FALSE(File(L"\\Flash\\UsrCfg1.txt", Access::Read).IsOpen());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // ReadWriteExisting differs from ReadWrite just here: a missing file is an error and is not
    // created.
    EXPECT_FALSE(File(L"\\Flash\\UsrCfg1.txt", Access::ReadWriteExisting).IsOpen());
    EXPECT_FALSE(HostExists("Flash/UsrCfg1.txt"));

    // Read-write creates a missing file empty.
    {
        File f(L"\\Flash\\UsrCfg1.txt", Access::ReadWrite);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ("", f.ReadAll(8192));
        ASSERT_TRUE(f.Write(std::string("[SYSTEM]\r\nEnd of File\r\n")));
    }
    // ... and keeps an existing one.
    {
        // The lower-case name must reach the file made above. Reading continues from the current
        // position: 8 bytes into buf, then ReadAll returns the other 15, while Size still reports
        // the whole 23.
        File f(L"\\Flash\\usrcfg1.txt", Access::ReadWrite);
        char buf[8];
        std::size_t got = 0;
        ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
        EXPECT_EQ("[SYSTEM]", std::string(buf, got));
        EXPECT_EQ("\r\nEnd of File\r\n", f.ReadAll());
        EXPECT_EQ(23u, f.Size());
    }
    // Write empties it.
    {
        File f(L"\\Flash\\UsrCfg1.txt", Access::Write);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(0u, f.Size());
        EXPECT_TRUE(f.Write("abc", 3));
        EXPECT_TRUE(f.Flush());
        EXPECT_TRUE(f.Close());
        // Close ends the use of the object, so a later write reports failure and the file keeps
        // its 3 bytes.
        EXPECT_FALSE(f.Write("x", 1));
    }
    EXPECT_EQ("abc", HostRead("Flash/UsrCfg1.txt"));
    // The second argument caps the bytes returned: "abc" with a limit of 2 gives "ab", and the
    // read still succeeds.
    EXPECT_EQ("ab", *ReadFile(L"\\Flash\\UsrCfg1.txt", 2));
    EXPECT_EQ(3u, *FileSize(L"\\Flash\\UsrCfg1.txt"));
    EXPECT_FALSE(FileSize(L"\\Flash\\none.txt"));
    // A folder is not opened as a file.
    EXPECT_FALSE(File(L"\\Flash", Access::Read).IsOpen());
}

TEST_F(DataFolder, TheUsbDriveIsPresentWhileItsFolderExists)
{
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\\Hard Disk"));
    EXPECT_FALSE(File(L"\\Hard Disk\\VA6174000.dat", Access::Write).IsOpen());
    // A missing drive gives PATH_NOT_FOUND, unlike a missing file on a present drive, which gives
    // FILE_NOT_FOUND.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_FALSE(FreeSpace(L"\\Hard Disk"));
    // Creating the folder is the whole plug-in event. The calls below must notice it at once, so a
    // drive's absence must not be remembered.
    PlugUsbDrive();
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(L"\\HARD DISK"));
    EXPECT_TRUE(File(L"\\Hard Disk\\VA6174000.dat", Access::Write).IsOpen());
    // VA6174001.dat does not exist. The free space is that of the drive, so a path to a file not
    // yet written is good enough.
    auto free = FreeSpace(L"\\Hard Disk\\VA6174001.dat");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
}

TEST_F(DataFolder, DeleteMoveCopy)
{
    PlugUsbDrive();
    HostWrite("Flash/a.txt", "alpha");
    HostWrite("Flash/b.txt", "beta");

    // B.TXT names the existing b.txt, and a move does not overwrite.
    EXPECT_FALSE(MoveFile(L"\\Flash\\a.txt", L"\\Flash\\B.TXT"));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_FALSE(MoveFile(L"\\Flash\\none.txt", L"\\Flash\\c.txt"));
    ASSERT_TRUE(MoveFile(L"\\FLASH\\A.TXT", L"\\Flash\\c.txt"));
    EXPECT_EQ("alpha", HostRead("Flash/c.txt"));
    EXPECT_FALSE(HostExists("Flash/a.txt"));
    // A rename that only changes the case.
    ASSERT_TRUE(MoveFile(L"\\Flash\\c.txt", L"\\Flash\\C.TXT"));
    // The target lookup for C.TXT finds the source itself, which must not count as an existing
    // file. Capitals sort first in this list, and two names show that no twin was left.
    EXPECT_EQ((std::vector<std::string>{"C.TXT", "b.txt"}), HostNames("Flash"));

    ASSERT_TRUE(SetFileAttributesW(L"\\Flash\\b.txt", FILE_ATTRIBUTE_HIDDEN));
    // A copy takes the attributes along with the content, here HIDDEN, even onto another drive.
    ASSERT_TRUE(CopyFile(L"\\Flash\\b.txt", L"\\HARD DISK\\b.txt", true));
    EXPECT_EQ("beta", HostRead("Hard Disk/b.txt"));
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributesW(L"\\Hard Disk\\b.txt"));
    // With true as the last argument an existing target is an error, and B.TXT counts as b.txt.
    // With false, below, the content is replaced under the name already on disk.
    EXPECT_FALSE(CopyFile(L"\\Flash\\C.TXT", L"\\Hard Disk\\B.TXT", true));
    EXPECT_EQ(ERROR_FILE_EXISTS, GetLastError());
    ASSERT_TRUE(CopyFile(L"\\Flash\\C.TXT", L"\\Hard Disk\\B.TXT", false));
    EXPECT_EQ("alpha", HostRead("Hard Disk/b.txt"));
    // Emptying the target first would destroy the source here, so the copy is refused and the
    // content must survive.
    EXPECT_FALSE(CopyFile(L"\\Flash\\C.TXT", L"\\flash\\c.txt", false)); // onto itself
    EXPECT_EQ("alpha", HostRead("Flash/C.TXT"));

    ASSERT_TRUE(DeleteFile(L"\\flash\\c.txt"));
    EXPECT_FALSE(DeleteFile(L"\\Flash\\c.txt"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(DeleteFile(L"\\Flash")); // a folder
}

TEST_F(DataFolder, Folders)
{
    ASSERT_TRUE(CreateDirectory(L"\\Flash\\Logs"));
    EXPECT_FALSE(CreateDirectory(L"\\flash\\LOGS"));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    // Parents are not created on the way: \Flash\a is missing, so b fails.
    EXPECT_FALSE(CreateDirectory(L"\\Flash\\a\\b"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(L"\\Flash\\logs"));
    // An empty file is enough to make the folder count as not empty.
    HostWrite("Flash/Logs/x", "");
    EXPECT_FALSE(RemoveDirectory(L"\\Flash\\Logs"));
    EXPECT_EQ(ERROR_DIR_NOT_EMPTY, GetLastError());
    ASSERT_TRUE(DeleteFile(L"\\Flash\\Logs\\x"));
    EXPECT_TRUE(RemoveDirectory(L"\\Flash\\logs"));
    EXPECT_FALSE(HostExists("Flash/Logs"));
}

TEST_F(DataFolder, FindFilesListsMatchingEntriesSorted)
{
    for (const char* n : {"UsrCfg1.txt", "UsrCfg0.txt", "DETDATA0-0.TXT", "XMLFile1.xml",
                          "Checksum", ".hidden.txt"})
        HostWrite(std::string("Flash/") + n, "12345");
    std::filesystem::create_directories(root / "Flash/Sub.txt");

    auto names = [](const std::vector<FindEntry>& v)
    {
        std::vector<std::wstring> n;
        for (const auto& e : v)
            n.push_back(e.name);
        return n;
    };
    auto txt = FindFiles(L"\\flash\\*.TXT");
    // The folder Sub.txt matches like a file. The dot-file .hidden.txt fits the pattern too but is
    // left out.
    EXPECT_EQ(
        (std::vector<std::wstring>{L"DETDATA0-0.TXT", L"Sub.txt", L"UsrCfg0.txt", L"UsrCfg1.txt"}),
        names(txt));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, txt[1].attributes);
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, txt[0].attributes);
    EXPECT_EQ(5u, txt[0].size);
    // Seven entries exist, six files and one folder. Without the dot-file six remain, and Checksum
    // is among them because *.* also matches a name with no dot.
    EXPECT_EQ(6u, FindFiles(L"\\Flash\\*.*").size());
    EXPECT_TRUE(FindFiles(L"\\Flash\\*.bmp").empty());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_TRUE(FindFiles(L"\\Hard Disk\\*.*").empty());
    // The root above the drives is not listed, and a pattern that climbs there with .. gives
    // nothing either.
    EXPECT_TRUE(FindFiles(L"\\*.*").empty());
    EXPECT_TRUE(FindFiles(L"\\Flash\\..\\*.*").empty());
}
