// Symbolic links planted in the data folder that lead out of it: no operation reads,
// writes or deletes anything behind them.
#include "DataFolderFixture.h"
#include "HostTree.h"

#include "platform/kernel/Kernel.h"

#include <functional>
#include <map>

using namespace platform::fs;
namespace sfs = std::filesystem;

namespace
{
// Adds to the data folder a second host folder, outside it, and links that lead there: to a file,
// a read-only file, a folder, and in place of a whole drive. The snapshot in before is compared
// with a new one after an operation, so a change of content, permissions or names behind a link
// shows up.
class Links : public DataFolder
{
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        // A sibling of root and not a child, so that its entries really lie outside the data
        // folder. The unique name of root makes this one unique too.
        outside = root.string() + "-outside";
        sfs::create_directories(outside / "dir");
        std::ofstream(outside / "secret.txt") << "secret";
        std::ofstream(outside / "locked.txt") << "locked";
        std::ofstream(outside / "dir" / "inner.txt") << "inner";
        // The unusual mode makes a permission change through the link visible: HostTree records
        // the mode bits, so a change made on the target would differ from the snapshot.
        sfs::permissions(outside / "locked.txt", sfs::perms::owner_read);
        PlugUsbDrive();
        HostWrite("Flash/real.txt", "real");
        HostWrite("Flash/kept.txt", "kept");
        sfs::create_symlink(outside / "secret.txt", root / "Flash" / "file.txt");
        sfs::create_symlink(outside / "locked.txt", root / "Flash" / "locked.txt");
        sfs::create_symlink(outside / "dir", root / "Flash" / "folder");
        // The base fixture has already made Windows as a real folder, which must go before a link
        // can take its name. This covers a link at the drive itself and not just below it.
        sfs::remove_all(root / "Windows");
        sfs::create_symlink(outside / "dir", root / "Windows");
        // Taken last, once the contents and modes outside are final.
        before = HostTree(outside);
    }
    void TearDown() override
    {
        sfs::permissions(outside / "locked.txt", sfs::perms::owner_all);
        sfs::remove_all(outside);
        DataFolder::TearDown();
    }
    // symlink_status looks at the entry itself, where status would follow the link and describe
    // its target.
    bool IsLink(const char* rel) { return sfs::is_symlink(sfs::symlink_status(root / rel)); }

    sfs::path outside;
    std::map<std::string, std::string> before;
};

// True just when open, write and close all succeed, so a failure at a later step is not mistaken
// for a success.
bool WriteNew(const wchar_t* path, Access access)
{
    File f(path, access);
    return f.IsOpen() && f.Write("new") && f.Close();
}
} // namespace

// Operations that act on the name itself may succeed: deleting or moving affects the link, and
// writing, replacing or copying onto it puts a plain file in its place. Operations that need what
// lies behind the link, or a path that runs through one, must fail. Either way the outside folder
// stays as it was.
TEST_F(Links, NothingBehindALinkIsReadWrittenOrDeleted)
{
    struct Case
    {
        const char* what;
        std::function<bool()> op;
        // What the operation must report. Success is no proof of following the link: "write a
        // linked file" expects true, yet the new text must land in the data folder and secret.txt
        // must keep its own.
        bool result;
        // What the data folder holds afterwards: "link" while the link is still there.
        const char* entry;
        // Null means the entry must be gone. Text other than "link" is the exact content of a
        // plain file.
        const char* holds;
    } cases[] = {
        {"read a linked file", [] { return ReadFile(L"\\Flash\\file.txt").has_value(); }, false,
         "Flash/file.txt", "link"},
        {"open a linked file to read and write",
         [] { return File(L"\\Flash\\file.txt", Access::ReadWrite).IsOpen(); }, false,
         "Flash/file.txt", "link"},
        {"open a linked file to change it",
         [] { return File(L"\\Flash\\file.txt", Access::ReadWriteExisting).IsOpen(); }, false,
         "Flash/file.txt", "link"},
        {"the size of a linked file", [] { return FileSize(L"\\Flash\\file.txt").has_value(); },
         false, "Flash/file.txt", "link"},
        {"write a linked file", [] { return WriteNew(L"\\Flash\\file.txt", Access::Write); }, true,
         "Flash/file.txt", "new"},
        {"replace a linked file", [] { return ReplaceFileAtomically(L"\\Flash\\file.txt", "new"); },
         true, "Flash/file.txt", "new"},
        {"copy onto a linked file",
         [] { return CopyFile(L"\\Flash\\real.txt", L"\\Flash\\file.txt", false); }, true,
         "Flash/file.txt", "real"},
        {"copy onto a linked file that must not exist",
         [] { return CopyFile(L"\\Flash\\real.txt", L"\\Flash\\file.txt", true); }, false,
         "Flash/file.txt", "link"},
        {"copy from a linked file",
         [] { return CopyFile(L"\\Flash\\file.txt", L"\\Hard Disk\\copy.txt", false); }, false,
         "Flash/file.txt", "link"},
        {"copy from a linked file onto a file",
         [] { return CopyFile(L"\\Flash\\file.txt", L"\\Flash\\kept.txt", false); }, false,
         "Flash/kept.txt", "kept"},
        {"set a linked file's attributes",
         [] { return SetFileAttributesW(L"\\Flash\\locked.txt", FILE_ATTRIBUTE_NORMAL) != FALSE; },
         false, "Flash/locked.txt", "link"},
        {"set a linked folder's attributes",
         [] { return SetFileAttributesW(L"\\Flash\\folder", FILE_ATTRIBUTE_HIDDEN) != FALSE; },
         false, "Flash/folder", "link"},
        {"delete a linked file", [] { return DeleteFile(L"\\Flash\\file.txt") != FALSE; }, true,
         "Flash/file.txt", nullptr},
        {"delete a linked folder", [] { return DeleteFile(L"\\Flash\\folder") != FALSE; }, true,
         "Flash/folder", nullptr},
        {"remove a linked folder", [] { return RemoveDirectory(L"\\Flash\\folder") != FALSE; },
         false, "Flash/folder", "link"},
        {"move a linked file", [] { return MoveFile(L"\\Flash\\file.txt", L"\\Flash\\moved.txt"); },
         true, "Flash/moved.txt", "link"},
        {"read through a linked folder",
         [] { return ReadFile(L"\\Flash\\folder\\inner.txt").has_value(); }, false, "Flash/folder",
         "link"},
        {"write through a linked folder",
         [] { return WriteNew(L"\\Flash\\folder\\new.txt", Access::Write); }, false, "Flash/folder",
         "link"},
        {"delete through a linked folder",
         [] { return DeleteFile(L"\\Flash\\folder\\inner.txt") != FALSE; }, false, "Flash/folder",
         "link"},
        {"move into a linked folder",
         [] { return MoveFile(L"\\Flash\\real.txt", L"\\Flash\\folder\\real.txt"); }, false,
         "Flash/real.txt", "real"},
        {"make a folder in a linked folder",
         [] { return CreateDirectory(L"\\Flash\\folder\\sub") != FALSE; }, false, "Flash/folder",
         "link"},
        {"list a linked folder", [] { return !FindFiles(L"\\Flash\\folder\\*.*").empty(); }, false,
         "Flash/folder", "link"},
        {"read from a linked drive", [] { return ReadFile(L"\\Windows\\inner.txt").has_value(); },
         false, "Windows", "link"},
        {"write to a linked drive", [] { return WriteNew(L"\\Windows\\new.txt", Access::Write); },
         false, "Windows", "link"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp for the first case, so the old folders are removed
        // before new ones are built. A case thus can't see what an earlier one deleted or
        // replaced, and the framework's own TearDown pairs with the last SetUp.
        TearDown();
        SetUp();
        EXPECT_EQ(c.op(), c.result);
        EXPECT_EQ(HostTree(outside), before);
        // Built after SetUp, because root is a new temporary directory for each case.
        const sfs::path entry = root / c.entry;
        // exists on the path itself would follow the link and call a dangling one absent. Asking
        // about the link's own status proves that the entry is gone.
        if (!c.holds)
            EXPECT_FALSE(sfs::exists(sfs::symlink_status(entry)));
        else if (std::string(c.holds) == "link")
            EXPECT_TRUE(IsLink(c.entry));
        else
        {
            // Content alone would not tell a replaced link from one that was written through, so
            // the entry must also have stopped being a link.
            EXPECT_FALSE(IsLink(c.entry));
            EXPECT_EQ(HostRead(c.entry), c.holds);
        }
    }
    EXPECT_FALSE(HostExists("Hard Disk/copy.txt"));
}

// The link to a folder shows as a file and not as a directory, so a caller that walks the tree has
// no reason to descend into it.
TEST_F(Links, ALinkListsAsAPlainFileOfItsOwn)
{
    EXPECT_EQ(GetFileAttributesW(L"\\Flash\\file.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(L"\\Flash\\folder"), FILE_ATTRIBUTE_ARCHIVE);
    std::map<std::wstring, std::pair<DWORD, std::uint64_t>> listed;
    for (const FindEntry& e : FindFiles(L"\\Flash\\*.*"))
        listed[e.name] = {e.attributes, e.size};
    // The size is 0 although the target holds 6 bytes, so nothing about the target leaks. A name
    // absent from the listing would yield attributes 0 here and fail the comparison too.
    EXPECT_EQ(listed[L"file.txt"], std::make_pair(FILE_ATTRIBUTE_ARCHIVE, std::uint64_t{0}));
    EXPECT_EQ(listed[L"folder"], std::make_pair(FILE_ATTRIBUTE_ARCHIVE, std::uint64_t{0}));
    EXPECT_EQ(listed[L"real.txt"], std::make_pair(FILE_ATTRIBUTE_ARCHIVE, std::uint64_t{4}));
    EXPECT_EQ(HostTree(outside), before);
}
