/*
 * Checks how a device path becomes a host path below the data root, and how names are matched
 * against wildcards. Resolve takes the path apart, finds the drive and existing entries regardless
 * of case, and refuses a path that is malformed or leads outside. The other file calls are given
 * the same bad paths to show that they refuse them as well. The wildcard test needs no folder and
 * runs without the fixture.
 */
#include "DataFolderFixture.h"

#include "platform/kernel/Kernel.h"

using namespace platform::fs;

TEST_F(DataFolder, DevicePathsMapOntoTheDrives)
{
    PlugUsbDrive();
    // The drive takes the spelling it has on disk, while the name of a missing file is kept as
    // given: \HARD DISK\EE2.TXT becomes Hard Disk/EE2.TXT. A missing leading backslash, forward
    // slashes inside the path and doubled separators are accepted.
    struct Case
    {
        const wchar_t* device;
        const char* host;
    } cases[] = {
        {L"\\Flash\\UsrCfg1.txt", "Flash/UsrCfg1.txt"},
        {L"\\Hard Disk\\EE1.TXT", "Hard Disk/EE1.TXT"},
        {L"\\HARD DISK\\EE2.TXT", "Hard Disk/EE2.TXT"},
        {L"\\Windows\\Splash.bmp", "Windows/Splash.bmp"},
        {L"\\flash\\DetData0-1.txt", "Flash/DetData0-1.txt"},
        {L"Flash\\Checksum.txt", "Flash/Checksum.txt"},
        {L"\\Flash/sub\\\\x.txt", "Flash/sub/x.txt"},
        {L"\\Flash", "Flash"},
    };
    // The parent folder must exist for a path to resolve. The last part need not, which is what
    // lets new files be created.
    std::filesystem::create_directories(root / "Flash/sub");
    for (const auto& c : cases)
    {
        auto host = Resolve(c.device);
        ASSERT_TRUE(host) << c.host;
        EXPECT_EQ(root / c.host, *host);
    }
}

TEST_F(DataFolder, ExistingEntriesAreFoundWhateverTheirCase)
{
    std::filesystem::create_directories(root / "Flash/Sub Dir");
    HostWrite("Flash/Sub Dir/XMLFile1.xml", "<screens/>");
    auto text = ReadFile(L"\\FLASH\\sub dir\\xmlfile1.XML");
    ASSERT_TRUE(text);
    EXPECT_EQ("<screens/>", *text);
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(L"\\flash\\SUB DIR\\XMLFILE1.XML"));

    // Writing through another case replaces the existing entry, no twin appears.
    ASSERT_TRUE(File(L"\\Flash\\sub dir\\xmlFILE1.xml", Access::Write).Write(std::string("new")));
    EXPECT_EQ(std::vector<std::string>{"XMLFile1.xml"}, HostNames("Flash/Sub Dir"));
    EXPECT_EQ("new", HostRead("Flash/Sub Dir/XMLFile1.xml"));

    // A new file takes the case it is given.
    ASSERT_TRUE(File(L"\\FLASH\\SUB DIR\\NewFile.TXT", Access::Write).IsOpen());
    EXPECT_TRUE(HostExists("Flash/Sub Dir/NewFile.TXT"));
}

// Two kinds of refusal: INVALID_NAME for a path whose form is not allowed, and PATH_NOT_FOUND for
// a well-formed one whose drive or parent folder does not exist. A leading forward slash is
// refused, although slashes further in are accepted.
TEST_F(DataFolder, PathsThatLeaveTheDataFolderAreRefused)
{
    // Lies beside the drives, exactly where a path that climbs out of Flash would arrive, so a
    // leak would find a real file.
    HostWrite("registry.txt", "secret");
    std::filesystem::create_directories(root / "Flash/sub");
    struct Case
    {
        const wchar_t* path;
        DWORD error;
    } cases[] = {
        {nullptr, ERROR_INVALID_NAME},
        {L"", ERROR_INVALID_NAME},
        {L"\\", ERROR_INVALID_NAME},
        {L"/etc/passwd", ERROR_INVALID_NAME},
        {L"/Flash/x.txt", ERROR_INVALID_NAME},
        {L"\\Flash\\..\\registry.txt", ERROR_INVALID_NAME},
        {L"\\Flash\\sub\\..\\..\\registry.txt", ERROR_INVALID_NAME},
        {L"\\Flash/../registry.txt", ERROR_INVALID_NAME},
        {L"\\Flash\\.\\x.txt", ERROR_INVALID_NAME},
        {L"\\..\\x", ERROR_INVALID_NAME},
        {L"C:\\Flash\\x", ERROR_INVALID_NAME},
        {L"\\Flash\\a:b", ERROR_INVALID_NAME},
        {L"\\Flash\\a*b", ERROR_INVALID_NAME},
        {L"\\Flash\\a\nb", ERROR_INVALID_NAME},
        {L"\\registry.txt", ERROR_PATH_NOT_FOUND},
        {L"\\board\\nor.bin", ERROR_PATH_NOT_FOUND},
        {L"\\Flash\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path ? std::filesystem::path(std::wstring(c.path)).string() : "null");
        EXPECT_FALSE(Resolve(c.path));
        // Read straight after Resolve, before the calls below can set an error of their own.
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.path));
        EXPECT_FALSE(File(c.path, Access::Write).IsOpen());
        EXPECT_FALSE(ReadFile(c.path));
        EXPECT_FALSE(DeleteFile(c.path));
        EXPECT_FALSE(CreateDirectory(c.path));
    }
    EXPECT_EQ("secret", HostRead("registry.txt"));
    // The refused write and folder creation must not have made the missing parent either.
    EXPECT_FALSE(HostExists("Flash/missing"));
}

TEST_F(DataFolder, WithoutARootNothingResolves)
{
    // TearDown works from the fixture's own root member, so the folder is still deleted after
    // this.
    SetDataRoot({});
    EXPECT_FALSE(Resolve(L"\\Flash\\x.txt"));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

// A pattern must cover the whole name, so a.txt.bak does not match *.txt. A ? stands for exactly
// one character: DetData?-?.txt takes 0-1 but not 0-12. A final .* also accepts a name without a
// dot, as with UsrCfg.
TEST(MatchesPattern, WildcardsAsOnTheDevice)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"UsrCfg1.txt", L"*.txt", true},
        {L"USRCFG1.TXT", L"*.txt", true},
        {L"XMLFile1.xml", L"*.txt", false},
        {L"a.txt.bak", L"*.txt", false},
        {L"noext", L"*.*", true},
        {L"a.b", L"*.*", true},
        {L"DetData0-1.txt", L"DetData?-?.txt", true},
        {L"DetData0-12.txt", L"DetData?-?.txt", false},
        {L"UsrCfg", L"UsrCfg*.*", true},
        {L"abc", L"a*c", true},
        {L"ab", L"a*c", false},
        {L"", L"*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, MatchesPattern(c.name, c.pattern))
            << std::filesystem::path(std::wstring(c.name)).string() << " ~ "
            << std::filesystem::path(std::wstring(c.pattern)).string();
}
