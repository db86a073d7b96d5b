// Installing a program and screen description from the USB drive: pair choice, what is
// deleted and kept, the checksum file, and failures that must change nothing installed.
#include "instrument/FwrDownload.h"

#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/text/CodePage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace stdfs = std::filesystem;

const char* const kSuccess = "Install successful. Unplug Flash drive and Reboot";
const char* const kError = "An Error has occurred while downloading.";

// Each test works on a temporary data root holding a "Flash" folder with an installed program,
// screen file and checksum, and an empty "Hard Disk" folder. A test fills the drive with Put,
// calls Run, then compares Flash with Get and Exists. The data manager comes from GetInstance and
// is not rebuilt here, so SetUp sets the model, channel count and priority again before each test.
class FwrDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        stdfs::create_directories(root / "Flash");
        stdfs::create_directories(root / "Hard Disk");
        // Device paths such as \Flash\XMLFile1.xml resolve below this root, so SetFileAttributesW
        // and the host-side Put and Get reach the same file.
        platform::fs::SetDataRoot(root);
        dm = CDataManager::GetInstance();
        dm->SetInstrumentModel(L"QUORVEX 6174-C");
        dm->SetAnalogChan(2);
        // The tests expect to read 75 again after a run, whether it succeeded or failed, so an
        // update may not leave a changed priority behind.
        dm->SetMeasPriority(75);
        Put("Flash/ZE6173App.exe", "old program");
        Put("Flash/XMLFile1.xml", "<old screens/>");
        Put("Flash/Checksum.txt", "1234");
    }
    void TearDown() override
    {
        // A write failure is armed outside the fixture object, so one left set by a test would
        // also hit the tests that run after it.
        platform::fs::fault::ClearWriteFailure();
    }

    void Put(const std::string& rel, const std::string& content)
    {
        // Opening truncates, so a second Put to the same name replaces the content. Binary mode
        // keeps the bytes exact, which the checksum cases depend on.
        std::ofstream(root / rel, std::ios::binary) << content;
    }
    std::optional<std::string> Get(const std::string& rel) const
    {
        std::ifstream in(root / rel, std::ios::binary);
        // A missing file gives nullopt and an empty one gives "", so comparing Get with an
        // expected string also fails when the file is absent.
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& rel) const { return stdfs::exists(root / rel); }

    // Runs one update to its end; the hint it leaves.
    std::string Run()
    {
        CFwrDownload* d = CFwrDownload::Start();
        // The object may only be deleted once its thread has ended, and the hint and files are
        // final only then. The caller owns what Start returns.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(d->GetThread(), INFINITE));
        delete d;
        return std::string(cp1252::FromWide(dm->GetHintText().GetString()));
    }
    // Host-side entries a replace could leave in the flash folder.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> out;
        for (const auto& e : stdfs::directory_iterator(root / "Flash"))
            if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename());
        return out;
    }

    testsupport::TempFolder folder{"ze-update"};
    // This must stay declared after folder: members are initialised in declaration order, and root
    // is taken from folder's path.
    const stdfs::path root = folder.Path();
    CDataManager* dm = nullptr;
};

// One row of the pair table: a model, the files found on the drive, and the two whose content must
// end up installed. When program is null, screen is null too and is not read.
struct SChoice
{
    const char* model;
    std::vector<std::string> onDrive; // files on the drive, each holding its own name
    const char* program;              // expected installed program, null: the error
    const char* screen;
};

TEST_F(FwrDownload, ChoosesThePairOfTheModel)
{
    // A pair counts only when complete: with XMLFile4.xml missing, the 6174-C takes ZE6173App.exe
    // and XMLFile1.xml instead of mixing the two. That pair also serves the other models, but the
    // 6174-T and 6173-X never take the 6174-C's files, even when nothing else is there. The model
    // "174-C" shows that a matching ending is not enough to select the 6174-C pair.
    const SChoice cases[] = {
        {"QUORVEX 6174-C",
         {"VA6174App.exe", "XMLFile4.xml", "ZE6173App.exe", "XMLFile1.xml"},
         "VA6174App.exe",
         "XMLFile4.xml"},
        {"QUORVEX 6174-C",
         {"VA6174App.exe", "ZE6173App.exe", "XMLFile1.xml"},
         "ZE6173App.exe",
         "XMLFile1.xml"},
        {"QUORVEX 6174-T",
         {"VA6174TApp.exe", "XMLFile6.xml", "ZE6173App.exe", "XMLFile1.xml"},
         "VA6174TApp.exe",
         "XMLFile6.xml"},
        {"QUORVEX 6174-T", {"ZE6173App.exe", "XMLFile1.xml"}, "ZE6173App.exe", "XMLFile1.xml"},
        {"QUORVEX 6174-T", {"VA6174App.exe", "XMLFile4.xml"}, nullptr, nullptr},
        {"QUORVEX 6174-T", {}, nullptr, nullptr},
        {"QUORVEX 6173-X", {"VA6174App.exe", "XMLFile4.xml"}, nullptr, nullptr},
        {"QUORVEX 6173-X",
         {"VA6174App.exe", "XMLFile4.xml", "ZE6173App.exe", "XMLFile1.xml"},
         "ZE6173App.exe",
         "XMLFile1.xml"},
        {"174-C",
         {"VA6174App.exe", "XMLFile4.xml", "ZE6173App.exe", "XMLFile1.xml"},
         "ZE6173App.exe",
         "XMLFile1.xml"},
    };
    for (const SChoice& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " with " + std::to_string(c.onDrive.size()) + " files");
        // Files of the case before would complete a pair that this case leaves incomplete. The
        // second case, for example, would find the first one's XMLFile4.xml.
        stdfs::remove_all(root / "Hard Disk");
        stdfs::create_directories(root / "Hard Disk");
        // The installed names are the same whichever pair is chosen, so the content carries the
        // source name and shows which file was copied.
        for (const auto& f : c.onDrive)
            Put("Hard Disk/" + f, "new " + f);
        // An earlier successful case has overwritten these two, and the error cases need the old
        // content to prove that nothing was installed.
        Put("Flash/ZE6173App.exe", "old program");
        Put("Flash/XMLFile1.xml", "<old screens/>");
        dm->SetInstrumentModel(CString(c.model));

        const std::string hint = Run();
        if (c.program)
        {
            EXPECT_EQ(kSuccess, hint);
            EXPECT_EQ("new " + std::string(c.program), Get("Flash/ZE6173App.exe"));
            EXPECT_EQ("new " + std::string(c.screen), Get("Flash/XMLFile1.xml"));
        }
        else
        {
            EXPECT_EQ(kError, hint);
            EXPECT_EQ("old program", Get("Flash/ZE6173App.exe"));
            EXPECT_EQ("<old screens/>", Get("Flash/XMLFile1.xml"));
        }
        EXPECT_EQ(75, dm->GetMeasPriority());
    }
}

TEST_F(FwrDownload, InstallsKeepsThePreviousProgramAndClearsStaleData)
{
    Put("Hard Disk/VA6174App.exe", "new program");
    Put("Hard Disk/XMLFile4.xml", "<new screens/>");
    Put("Flash/ZE6173App.prv", "older program");
    // Bins 0 and 6 lie just outside the deleted range of 1 to 5, so an off-by-one at either end
    // shows up.
    for (int bin = 0; bin <= 6; ++bin)
        Put("Flash/UsrCfg" + std::to_string(bin) + ".txt", "bin");
    // SetUp counts two analog channels, so head files of both channel 0 and channel 1 are due for
    // deletion.
    Put("Flash/DetData0-0.txt", "head");
    Put("Flash/DetData1-4.txt", "head");
    Put("Flash/Other.txt", "user file");
    // A read-only installed file must not stop the update. Afterwards it carries only the archive
    // attribute, like the program.
    SetFileAttributesW(L"\\Flash\\XMLFile1.xml", FILE_ATTRIBUTE_READONLY);
    const std::uint64_t before = platform::clock::NowMs();

    EXPECT_EQ(kSuccess, Run());
    EXPECT_GE(platform::clock::NowMs() - before, 100u); // the pause before the copies

    EXPECT_EQ("new program", Get("Flash/ZE6173App.exe"));
    EXPECT_EQ("<new screens/>", Get("Flash/XMLFile1.xml"));
    // One generation is kept: the program just replaced becomes the .prv file, and the "older
    // program" that was there is gone.
    EXPECT_EQ("old program", Get("Flash/ZE6173App.prv"));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(L"\\Flash\\ZE6173App.exe"));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(L"\\Flash\\XMLFile1.xml"));
    EXPECT_TRUE(Exists("Flash/UsrCfg0.txt"));
    for (int bin = 1; bin <= 5; ++bin)
        EXPECT_FALSE(Exists("Flash/UsrCfg" + std::to_string(bin) + ".txt"));
    EXPECT_TRUE(Exists("Flash/UsrCfg6.txt"));
    EXPECT_FALSE(Exists("Flash/DetData0-0.txt"));
    EXPECT_FALSE(Exists("Flash/DetData1-4.txt"));
    EXPECT_TRUE(Exists("Flash/Other.txt"));
    EXPECT_TRUE(Exists("Hard Disk/VA6174App.exe")); // the drive is only read
    EXPECT_EQ(75, dm->GetMeasPriority());
    EXPECT_TRUE(Leftovers().empty());
}

// With nothing installed there is nothing to keep, so the run must succeed without the old files
// and must not make an empty .prv file.
TEST_F(FwrDownload, FirstInstallWithoutAnInstalledProgram)
{
    stdfs::remove(root / "Flash/ZE6173App.exe");
    stdfs::remove(root / "Flash/XMLFile1.xml");
    Put("Hard Disk/ZE6173App.exe", "new program");
    Put("Hard Disk/XMLFile1.xml", "<new screens/>");
    EXPECT_EQ(kSuccess, Run());
    EXPECT_EQ("new program", Get("Flash/ZE6173App.exe"));
    EXPECT_EQ("<new screens/>", Get("Flash/XMLFile1.xml"));
    EXPECT_FALSE(Exists("Flash/ZE6173App.prv"));
}

TEST_F(FwrDownload, DeletesTheHeadFilesOfTheCountedChannelsOnly)
{
    Put("Hard Disk/ZE6173App.exe", "p");
    Put("Hard Disk/XMLFile1.xml", "s");
    // With one channel counted, the five slot files of channel 0 go and those of channel 1 stay.
    // Both sets are complete, so the channel number alone decides.
    dm->SetAnalogChan(1);
    for (int slot = 0; slot < 5; ++slot)
    {
        Put("Flash/DetData0-" + std::to_string(slot) + ".txt", "a");
        Put("Flash/DetData1-" + std::to_string(slot) + ".txt", "b");
    }
    EXPECT_EQ(kSuccess, Run());
    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_FALSE(Exists("Flash/DetData0-" + std::to_string(slot) + ".txt"));
        EXPECT_TRUE(Exists("Flash/DetData1-" + std::to_string(slot) + ".txt"));
    }
}

// The checksum is the sum of the program's bytes, each taken as signed, written as an unsigned
// 32-bit decimal. Bytes 01 and 80 give 1 - 128 = -127, which wraps to 4294967296 - 127 =
// 4294967169. The screen file is not counted: with an empty program the result is "0" although
// XMLFile1.xml holds a byte.
TEST_F(FwrDownload, ChecksumAddsEveryByteAsSigned)
{
    struct SCase
    {
        std::string program;
        std::string expected;
    };
    std::string long2049(2049, '\x7f'); // two full chunks and one byte
    // The single byte after the full chunks counts as -1, giving 2048 * 127 - 1 = 260095. Losing
    // the tail would give 260096, and reading it as unsigned would give 260351.
    long2049.back() = '\xff';
    const SCase cases[] = {
        {std::string("\x01\x80", 2), "4294967169"},
        {"", "0"},
        {long2049, std::to_string(2048u * 127u - 1u)},
        {std::string(1024, '\x80'), std::to_string(0x100000000ull - 1024u * 128u)},
    };
    Put("Hard Disk/XMLFile1.xml", "s");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Put("Hard Disk/ZE6173App.exe", c.program);
        EXPECT_EQ(kSuccess, Run());
        EXPECT_EQ(c.program, Get("Flash/ZE6173App.exe"));
        EXPECT_EQ(c.expected, Get("Flash/Checksum.txt")); // digits only, no line end
    }
}

// Each of the three files is made to fail at its first byte and again partway through. Whichever
// one fails, all must keep their old content, the .prv file included, so a failure on the checksum
// may not leave a new program installed.
TEST_F(FwrDownload, AFailedWriteLeavesTheInstalledFilesAsTheyWere)
{
    struct SCase
    {
        const wchar_t* file;
        std::uint64_t after;
    };
    // The later limits fall inside the data: 1500 of 3000 program bytes, 700 of 2000 screen bytes,
    // and 3 of the 6 digits of the checksum, since 3000 times 'P' (80) is 240000.
    const SCase cases[] = {
        {L"ZE6173App.exe", 0},  {L"ZE6173App.exe", 1500}, {L"XMLFile1.xml", 0},
        {L"XMLFile1.xml", 700}, {L"Checksum.txt", 0},     {L"Checksum.txt", 3},
    };
    Put("Hard Disk/ZE6173App.exe", std::string(3000, 'P'));
    Put("Hard Disk/XMLFile1.xml", std::string(2000, 'S'));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(cp1252::FromWide(c.file)) + " after " + std::to_string(c.after));
        // All four files are set again for each case, so a change made by one failed run cannot be
        // mistaken for the result of the next.
        Put("Flash/ZE6173App.exe", "old program");
        Put("Flash/XMLFile1.xml", "<old screens/>");
        Put("Flash/ZE6173App.prv", "older program");
        Put("Flash/Checksum.txt", "1234");
        platform::fs::fault::FailWritesAfter(c.after, c.file);
        EXPECT_EQ(kError, Run());
        // Cleared inside the loop so that the last case does not also fail the successful run that
        // follows it.
        platform::fs::fault::ClearWriteFailure();
        EXPECT_EQ("old program", Get("Flash/ZE6173App.exe"));
        EXPECT_EQ("<old screens/>", Get("Flash/XMLFile1.xml"));
        EXPECT_EQ("1234", Get("Flash/Checksum.txt"));
        EXPECT_EQ("older program", Get("Flash/ZE6173App.prv"));
        EXPECT_EQ(75, dm->GetMeasPriority());
        EXPECT_TRUE(Leftovers().empty());
    }
    // A later try with a sound disk installs.
    EXPECT_EQ(kSuccess, Run());
    EXPECT_EQ(std::string(3000, 'P'), Get("Flash/ZE6173App.exe"));
    EXPECT_EQ("old program", Get("Flash/ZE6173App.prv"));
}

TEST_F(FwrDownload, AFailedCopyKeepsAReadOnlyInstalledFileReadOnly)
{
    Put("Hard Disk/ZE6173App.exe", "new program");
    Put("Hard Disk/XMLFile1.xml", "<new screens/>");
    SetFileAttributesW(L"\\Flash\\XMLFile1.xml", FILE_ATTRIBUTE_READONLY);
    // The failure comes after one byte, when the copy has already begun. An update that drops the
    // read-only attribute to make the copy must therefore have it back at the end.
    platform::fs::fault::FailWritesAfter(1, L"XMLFile1.xml");
    EXPECT_EQ(kError, Run());
    EXPECT_EQ("<old screens/>", Get("Flash/XMLFile1.xml"));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesW(L"\\Flash\\XMLFile1.xml"));
}

// Both runs are started before either is waited for, yet the result must be that of two complete
// runs in sequence. The first moves "old program" to the .prv file, and the second then moves the
// first one's "new program" there. Overlapping runs could leave "old program" or dot entries
// behind.
TEST_F(FwrDownload, TwoConfirmationsRunOneAfterTheOther)
{
    Put("Hard Disk/ZE6173App.exe", "new program");
    Put("Hard Disk/XMLFile1.xml", "<new screens/>");
    CFwrDownload* a = CFwrDownload::Start();
    CFwrDownload* b = CFwrDownload::Start();
    WaitForSingleObject(a->GetThread(), INFINITE);
    WaitForSingleObject(b->GetThread(), INFINITE);
    delete a;
    delete b;
    EXPECT_EQ("new program", Get("Flash/ZE6173App.exe"));
    EXPECT_EQ("<new screens/>", Get("Flash/XMLFile1.xml"));
    // The second run kept the first one's program as the previous one.
    EXPECT_EQ("new program", Get("Flash/ZE6173App.prv"));
    EXPECT_TRUE(Leftovers().empty());
}
} // namespace
