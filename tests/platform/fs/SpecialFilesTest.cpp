// FIFOs and links where files are expected, on the drives and among the data folder's
// own files: nothing blocks, nothing is followed, nothing outside is touched.
#include "DataFolderFixture.h"

#include "platform/kernel/Kernel.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::fs;
namespace stdfs = std::filesystem;

namespace
{
// Looks at the entry itself without following links, so a link to a FIFO gives false, as does a
// missing path.
bool IsFifo(const stdfs::path& p)
{
    return stdfs::is_fifo(stdfs::symlink_status(p));
}
} // namespace

// A plain open of a FIFO for reading waits until a writer appears, so a missing check would show
// here as a test that hangs, not as a failed expectation.
TEST_F(DataFolder, FifoOnADriveCannotBeOpenedAndIsReplacedWhenWritten)
{
    ASSERT_EQ(0, ::mkfifo((root / "Flash/f.txt").c_str(), 0644));
    // These three modes work with what is already in the file, so a FIFO is refused with an access
    // error. Access::Write starts a new file and is tried separately below.
    for (Access a : {Access::Read, Access::ReadWrite, Access::ReadWriteExisting})
    {
        File f;
        EXPECT_FALSE(f.Open(L"\\Flash\\f.txt", a)) << static_cast<int>(a);
        EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    }
    EXPECT_FALSE(ReadFile(L"\\Flash\\f.txt"));
    EXPECT_FALSE(FileSize(L"\\Flash\\f.txt"));
    EXPECT_FALSE(CopyFile(L"\\Flash\\f.txt", L"\\Flash\\copy.txt", false));
    // The refused copy must not leave an empty destination behind.
    EXPECT_FALSE(HostExists("Flash/copy.txt"));
    EXPECT_FALSE(SetFileAttributesW(L"\\Flash\\f.txt", FILE_ATTRIBUTE_HIDDEN));
    // None of the refused calls may have removed or replaced the FIFO.
    EXPECT_TRUE(IsFifo(root / "Flash/f.txt"));

    // Writing puts a regular file in the FIFO's place. Writing into the FIFO itself would need a
    // reader at the other end, and there is none.
    File w(L"\\Flash\\f.txt", Access::Write);
    ASSERT_TRUE(w.IsOpen());
    EXPECT_TRUE(w.Write("file"));
    w.Close();
    EXPECT_FALSE(IsFifo(root / "Flash/f.txt"));
    EXPECT_EQ("file", HostRead("Flash/f.txt"));

    // The same rule holds for the destination of a copy. By now f.txt is a regular file and can
    // serve as the source.
    ASSERT_EQ(0, ::mkfifo((root / "Flash/g.txt").c_str(), 0644));
    EXPECT_TRUE(CopyFile(L"\\Flash\\f.txt", L"\\Flash\\g.txt", false));
    EXPECT_EQ("file", HostRead("Flash/g.txt"));
    EXPECT_TRUE(ReplaceFileAtomically(L"\\Flash\\f.txt", "atomic"));
    EXPECT_EQ("atomic", HostRead("Flash/f.txt"));
}

// The links lead to a second temporary folder, so anything that follows one shows up there as a
// new or changed file.
TEST_F(DataFolder, HostFilesFollowNoLinkBelowTheDataFolder)
{
    const testsupport::TempFolder outsideFolder("ze-fs-out");
    const stdfs::path& outside = outsideFolder.Path();
    std::ofstream(outside / "analog0.eeprom") << "outside";
    // Here the link is a folder in the middle of the path and the file behind it is an ordinary
    // one, so checking only the last part of a path would miss it.
    stdfs::create_directory_symlink(outside, root / "board");
    stdfs::create_directories(root / "dev");
    stdfs::create_symlink(outside / "analog0.eeprom", root / "dev/file");
    ASSERT_EQ(0, ::mkfifo((root / "dev/fifo").c_str(), 0644));

    // Through a linked folder, a link or a FIFO: refused, at once.
    for (const char* rel : {"board/analog0.eeprom", "dev/file", "dev/fifo"})
    {
        EXPECT_EQ(-1, OpenHostFile(root / rel, O_RDONLY)) << rel;
        std::string why;
        EXPECT_FALSE(ReadHostFile(root / rel, 1000, &why)) << rel;
        EXPECT_NE(why.find((root / rel).string() + ": refused"), std::string::npos) << why;
    }
    // Asking for creation does not relax the rule: the linked folder is refused, and nor.bin must
    // not appear behind it.
    EXPECT_EQ(-1, OpenHostFile(root / "board/nor.bin", O_RDWR | O_CREAT, true));
    EXPECT_EQ(-1, OpenHostFolder(root / "board", true));
    EXPECT_FALSE(stdfs::exists(outside / "nor.bin"));

    // Created in the file's place, a link and a FIFO are replaced, never written through.
    for (const char* rel : {"dev/file", "dev/fifo"})
    {
        // If the link were followed, O_TRUNC alone would already empty the outside file, before
        // anything is written. Its content is checked after the loop.
        const int fd = OpenHostFile(root / rel, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_GE(fd, 0) << rel;
        EXPECT_EQ(2, ::write(fd, "in", 2));
        ::close(fd);
        EXPECT_EQ("in", HostRead(rel));
    }
    std::ifstream in(outside / "analog0.eeprom");
    EXPECT_EQ("outside", std::string(std::istreambuf_iterator<char>(in), {}));

    // A folder made below the data folder is a real one; a missing file says nothing.
    const int dir = OpenHostFolder(root / "made/deep", true);
    EXPECT_GE(dir, 0);
    ::close(dir);
    EXPECT_TRUE(stdfs::is_directory(stdfs::symlink_status(root / "made/deep")));
    // Filled beforehand to show that the call empties the text for a missing file. A caller can
    // thus tell "not there" from "refused", which gives a reason.
    std::string why = "x";
    EXPECT_FALSE(ReadHostFile(root / "made/none.txt", 10, &why));
    EXPECT_EQ("", why);
}

// The bound is inclusive: 100 bytes pass a bound of 100 and are refused at 99. An oversized file
// gives no content at all, not its first 99 bytes.
TEST_F(DataFolder, HostFileLargerThanItsBoundIsRefused)
{
    HostWrite("registry.txt", std::string(100, 'r'));
    EXPECT_EQ(std::string(100, 'r'), ReadHostFile(root / "registry.txt", 100).value_or(""));
    std::string why;
    EXPECT_FALSE(ReadHostFile(root / "registry.txt", 99, &why));
    EXPECT_EQ((root / "registry.txt").string() + ": refused, larger than 99 bytes", why);
}
