#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "board/NorFlash.h"
#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/HostTree.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "remote/commands/FlashCommands.h"
#include "ui/shell/ViewMessages.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

using remote_test::Executive;
namespace fs = std::filesystem;

namespace
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

// The board's flash seen through a device that notes how far it has been read.
class ReadExtent : public board::MmioDevice
{
public:
    // Holds a reference and takes no ownership, so the wrapped flash must outlive this object.
    explicit ReadExtent(board::MmioDevice& nor) : m_nor(nor) {}
    std::uint32_t Read(std::uint32_t phys, unsigned width) override
    {
        // Keeps a high-water mark one past the last byte read: a 4-byte read at 0x3FFFC leaves
        // 0x40000, and a later read at a lower address does not pull it back.
        if (phys + width > m_end) m_end = phys + width;
        return m_nor.Read(phys, width);
    }
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override
    {
        m_nor.Write(phys, value, width);
    }
    std::uint32_t End() const { return m_end; }

private:
    board::MmioDevice& m_nor;
    std::atomic<std::uint32_t> m_end{0};
};

// A host on COM2, a board with a NOR flash and a data folder with a drive, on the
// simulated clock. Hint text, serial number and the drive are put back after each test.
class FlashCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("ze_flash_commands_" + std::to_string(getpid()));
        Executive(); // with the keyword table and the recording sinks
    }
    void SetUp() override
    {
        platform::clock::SetSimulated(true);
        fs::remove_all(s_dir);
        fs::create_directories(s_dir / "Flash");
        fs::create_directories(s_dir / "Hard Disk");
        platform::fs::SetDataRoot(s_dir);
        m_nor = std::make_unique<board::NorFlash>();
        m_board = std::make_unique<board::Board>();
        m_board->SetNorFlash(m_nor.get());
        m_board->Attach();
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        CDataManager* dm = CDataManager::GetInstance();
        m_serial = dm->GetInstrumentSerialNumber();
        dm->SetHintText(L"Ready");
        dm->SetDownloadPercent(0);
    }
    void TearDown() override
    {
        m_board->Detach();
        CDataManager::GetInstance()->SetInstrumentSerialNumber(m_serial);
        CDataManager::GetInstance()->SetHintText(L" ");
        SetSwitchViewReceiver(nullptr);
        platform::clock::SetSimulated(false);
        fs::remove_all(s_dir);
    }

    static std::pair<Replies, Errors> Run(const wchar_t* line)
    {
        return remote_test::RunLine(line);
    }
    static void Put(const fs::path& rel, const std::string& content)
    {
        // Creates missing parent folders, so a test may name a path such as "Flash/Sub/deep.txt"
        // directly. An existing file is truncated.
        fs::create_directories((s_dir / rel).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the next command runs.
        std::ofstream(s_dir / rel, std::ios::binary) << content;
    }
    static std::string Get(const fs::path& rel)
    {
        // A missing file gives an empty string, the same as an empty file; tests that care about
        // the difference ask fs::exists.
        std::ifstream in(s_dir / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::wstring Hint() { return CDataManager::GetInstance()->GetHintText().str(); }
    static std::string Pattern(std::size_t n)
    {
        std::string s(n, '\0');
        // The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0, while
        // byte 256 is 3328 + 1, which is 0x01 in the low eight bits. Data written at a wrong
        // 256-byte multiple therefore does not compare equal.
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(i * 13 + i / 251);
        return s;
    }
    std::string NorBytes(std::uint32_t at, std::size_t n) const
    {
        std::string s(n, '\0');
        // The flash is read in aligned 32-bit words and the wanted byte is shifted out, lowest
        // byte first. For address 6 that is the word at 4 shifted right by 16 bits, so the start
        // address needs no alignment.
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(m_nor->Word(static_cast<std::uint32_t>((at + i) & ~3u)) >>
                                     (8 * ((at + i) & 3)));
        return s;
    }

    static fs::path s_dir;
    std::unique_ptr<board::NorFlash> m_nor;
    std::unique_ptr<board::Board> m_board;
    CString m_serial;
};
fs::path FlashCommands::s_dir;

// These commands each accept one form, query or action. The other form gives no reply and leaves
// error 116.
TEST_F(FlashCommands, FormsThatOnlyReportSyntax)
{
    remote_test::ExpectLines({
        {L"COPYTXT?", {}, {116}},
        {L"PM:FLASH:COPY_TXT_FILES?", {}, {116}},
        {L"APPCS", {}, {116}},
        {L"DIR", {}, {116}},
        {L"MFG:FLASH:ERASE_DISK?", {}, {116}},
        {L"MFG:FLASH:SPLASH?", {}, {116}},
        {L"FID", {}, {116}},
        {L"OP:FLASH:ID 1", {}, {116}},
    });
    // The refused erase and splash forms must not have touched the flash on their way to the
    // error.
    EXPECT_EQ(m_nor->Erases(), 0u);
}

TEST_F(FlashCommands, DirListsTheFilesOfTheFlashDisk)
{
    // An empty folder is answered with a sentence, not with an error.
    EXPECT_EQ(Run(L"DIR?"), (std::pair<Replies, Errors>{{L"No File Has Been Found.\n"}, {}}));
    Put("Flash/UsrCfg1.txt", "x");
    Put("Flash/XMLFile1.xml", "y");
    fs::create_directories(s_dir / "Flash" / "Sub");
    // The whole listing is one reply, with ">" before each path and a line feed after it. The
    // plain subfolder "Sub" does not appear.
    EXPECT_EQ(Run(L"DIR?"), (std::pair<Replies, Errors>{
                                {L">\\Flash\\UsrCfg1.txt\n>\\Flash\\XMLFile1.xml\n"}, {}}));
}

TEST_F(FlashCommands, AppChecksumAnswersTheRecordedSum)
{
    platform::debug::Capture debug;
    // Without a checksum file the answer is "0" and no error is left.
    EXPECT_EQ(Run(L"APPCS?"), (std::pair<Replies, Errors>{{L"0"}, {}}));
    EXPECT_TRUE(debug.Contains(L"AppCS=0"));
    // This value is above the signed 32-bit range, where it would print as -127; it must come back
    // unchanged.
    Put("Flash/Checksum.txt", "4294967169");
    EXPECT_EQ(Run(L"APPCS?"), (std::pair<Replies, Errors>{{L"4294967169"}, {}}));
    Put("Flash/Checksum.txt", std::string(100, '7'));
    // The file's text is passed on as text and cut at 79 characters, so 100 digits give 79 and not
    // a number that overflowed.
    EXPECT_EQ(Run(L"APPCS?"), (std::pair<Replies, Errors>{{std::wstring(79, L'7')}, {}}));
}

TEST_F(FlashCommands, CopyTextFilesToTheDrive)
{
    Put("Flash/UsrCfg0.txt", "zero");
    Put("Flash/UsrCfg1.txt", "one");
    Put("Flash/XMLFile1.xml", "xml");
    // Differs from the source name in case alone, so the copy has to recognise it as the same file
    // instead of placing a second one beside it.
    Put("Hard Disk/USRCFG1.TXT", "old");
    EXPECT_EQ(Run(L"COPYTXT"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_EQ(Get("Hard Disk/UsrCfg0.txt"), "zero");
    EXPECT_EQ(Get("Hard Disk/USRCFG1.TXT"), "one"); // replaced, whatever its case
    // Files with another extension stay behind.
    EXPECT_FALSE(fs::exists(s_dir / "Hard Disk" / "XMLFile1.xml"));
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, ImageConfirmationsNeedTheImageOnTheDrive)
{
    std::vector<int> views;
    SetSwitchViewReceiver(
        [&](int view, bool wait)
        {
            EXPECT_FALSE(wait);
            views.push_back(view);
        });
    // A value other than 0, so that the reset checked further down is visible.
    CDataManager::GetInstance()->SetDownloadPercent(40);
    // Without an image on the drive both commands do nothing and say nothing: no reply, no error,
    // no view change and no new hint.
    EXPECT_EQ(Run(L"MFG:FLASH:OS"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_EQ(Run(L"MFG:FLASH:BOOT?"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(Hint(), L"Ready");

    Put("Hard Disk/nk.nb0", "os");
    Put("Hard Disk/DBOOT.nb0", "boot");
    Run(L"MFG:FLASH:OS?");
    EXPECT_EQ(Hint(), L"Download OS Firmware?");
    // Asking for confirmation also sets the progress back from 40 to 0, ready for the download.
    EXPECT_EQ(CDataManager::GetInstance()->GetDownloadPercent(), 0.0f);
    Run(L"MFG:FLASH:BOOT");
    EXPECT_EQ(Hint(), L"Download BOOT Firmware?");
    // One view per confirmation, in the order the lines were sent. The query form and the plain
    // form both lead to the confirmation.
    EXPECT_EQ(views, (std::vector<int>{114, 118}));
}

TEST_F(FlashCommands, FlashIdentifierQuery)
{
    platform::debug::Capture debug;
    const std::wstring text = L"FlashCode=0x8802 Addr=0xA8600000 1";
    EXPECT_EQ(Run(L"FID?"), (std::pair<Replies, Errors>{{text}, {}}));
    // The debug line repeats the reply and appends the last error. Its value is left out of the
    // check, which stops at "LastError=".
    EXPECT_TRUE(debug.Contains(text + L" LastError="));
    m_board->SetNorFlash(nullptr); // nothing answers: erased bus
    // With no flash the code reads as all ones, and the last field changes from 1 to 0. The query
    // still answers and leaves no error.
    EXPECT_EQ(Run(L"OP:FLASH:ID?"),
              (std::pair<Replies, Errors>{{L"FlashCode=0xFFFF Addr=0xA8600000 0"}, {}}));
}

TEST_F(FlashCommands, SplashIsWrittenToItsRegion)
{
    // 1001 bytes are 250 whole words and one byte, so the writer has to deal with an incomplete
    // last word.
    const std::string bmp = Pattern(1001);
    Put("Hard Disk/SPLASHBOOT.BMP", bmp);
    m_nor->SetWord(0x01F50000 + 0x3FFFC, 0); // inside the region, past the file
    EXPECT_EQ(Run(L"MFG:FLASH:SPLASH"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_EQ(NorBytes(0x01F50000, bmp.size()), bmp);
    // The last byte lands in the low byte of the word at offset 1000, and the three bytes after it
    // stay 0xFF. Here bmp[1000] is 13000 + 3, low byte 0xCB, so the word is 0xFFFFFFCB.
    EXPECT_EQ(m_nor->Word(0x01F50000 + 1000), 0xFFFFFF00u | static_cast<unsigned char>(bmp[1000]));
    // The word just before the region still reads as erased, so the write did not start too early.
    EXPECT_EQ(m_nor->Word(0x01F4FFFC), 0xFFFFFFFFu);
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, SplashTooBigOrMissingLeavesTheFlashAlone)
{
    platform::debug::Capture debug;
    // The functions are called directly here because the remote command gives neither a reply nor
    // an error from which a refusal could be told.
    EXPECT_FALSE(flashimage::WriteSplash());
    EXPECT_TRUE(debug.Contains(L"File not found"));
    // One byte more than the 0x40000 limit. The debug line shows the count in hexadecimal, hence
    // 40001.
    Put("Hard Disk/SPLASHBOOT.BMP", std::string(0x40001, 'a'));
    EXPECT_FALSE(flashimage::WriteSplash());
    EXPECT_TRUE(debug.Contains(L"(nCount > 0x40000) || (nCount==0) 40001"));
    Put("Hard Disk/SPLASHBOOT.BMP", "");
    EXPECT_FALSE(flashimage::WriteSplash());
    // Missing, oversized and empty files must all be refused before the first erase, or a bad file
    // would cost the splash already stored.
    EXPECT_EQ(m_nor->Erases() + m_nor->Programs(), 0u);
    // Sets a known text again, so the last check speaks for the command alone and not for the
    // direct calls before it.
    CDataManager::GetInstance()->SetHintText(L"Ready");
    EXPECT_EQ(Run(L"MFG:FLASH:SPLASH"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, BackupWritesTheWholeFlash)
{
    CDataManager::GetInstance()->SetInstrumentSerialNumber(L"P1001");
    m_nor->SetWord(0, 0x11223344);
    // The last word of the flash: 0x1FFFFFC + 4 is 0x2000000, or 33554432 bytes, the file size
    // expected below.
    m_nor->SetWord(0x1FFFFFC, 0xA5A5A5A5);
    EXPECT_EQ(Run(L"OP:BU?"), (std::pair<Replies, Errors>{{}, {}}));
    const fs::path image = s_dir / "Hard Disk" / "FULL_IMAGE_OF_P1001.nb0";
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(fs::file_size(image), 33554432u);
    const std::string content = Get("Hard Disk/FULL_IMAGE_OF_P1001.nb0");
    // Words are stored lowest byte first, so 0x11223344 begins the file as 44 33 22 11.
    EXPECT_EQ(content.substr(0, 4), std::string("\x44\x33\x22\x11"));
    EXPECT_EQ(content.substr(content.size() - 4), std::string(4, '\xA5'));
    // A byte from the middle that no one programmed; erased flash must be copied as 0xFF, not
    // skipped or zeroed.
    EXPECT_EQ(content[0x1000000], '\xFF');
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, BackupNamesOnlyAFileOfTheDrive)
{
    // The serial number is text from a host: it cannot reach another folder.
    for (const wchar_t* serial : {L"..\\..\\X", L"A\\B", L"../Y"})
    {
        // With this folder present, the serial number "A\B" would have a real place to go if its
        // backslash counted as a separator. Without it the write might fail for lack of a folder
        // and prove nothing.
        fs::create_directories(s_dir / "Hard Disk" / "FULL_IMAGE_OF_A");
        CDataManager::GetInstance()->SetInstrumentSerialNumber(serial);
        flashimage::BackUpFlash();
        EXPECT_EQ(Hint(), L"Ready");
    }
    EXPECT_TRUE(fs::is_empty(s_dir / "Hard Disk" / "FULL_IMAGE_OF_A"));
    EXPECT_FALSE(fs::exists(s_dir.parent_path() / "X.nb0"));
    EXPECT_FALSE(fs::exists(s_dir / "Y.nb0"));
}

TEST_F(FlashCommands, BackupThatCannotBeWrittenKeepsTheHint)
{
    fs::remove_all(s_dir / "Hard Disk"); // no drive
    CDataManager::GetInstance()->SetInstrumentSerialNumber(L"P1");
    EXPECT_EQ(Run(L"OP:BU"), (std::pair<Replies, Errors>{{}, {}}));
    // A backup that cannot create its file leaves no error either, and the hint is back at its
    // former text.
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, BackupStopsAtTheFirstFailedWrite)
{
    CDataManager::GetInstance()->SetInstrumentSerialNumber(L"P2");
    // Lets 0x8000A bytes through: two full sections of 0x40000 and ten bytes of the third. The
    // name limits the failure to the backup file.
    platform::fs::fault::FailWritesAfter(0x80000 + 10, L"FULL_IMAGE");
    ReadExtent nor(*m_nor);
    // Puts the counting wrapper between the board and the same flash, so the backup reads the
    // usual data while its progress is recorded.
    m_board->SetNorFlash(&nor);
    flashimage::BackUpFlash();
    // The wrapper is a local object, so the board must point at the real flash again before the
    // test returns.
    m_board->SetNorFlash(m_nor.get());
    // The failure setting belongs to the file layer and not to the fixture, so it would carry over
    // into later tests.
    platform::fs::fault::ClearWriteFailure();
    // The section whose write failed is the last one read; going on would have read
    // all 128.
    EXPECT_EQ(nor.End(), 3 * flashimage::kSection);
    // Two sections and the start of the third; nothing after the failure.
    EXPECT_EQ(fs::file_size(s_dir / "Hard Disk" / "FULL_IMAGE_OF_P2.nb0"), 0x80000u + 10);
    EXPECT_EQ(Hint(), L"Ready");
}

TEST_F(FlashCommands, EraseDiskErasesTheAreaAndOnlyTheFlashFolder)
{
    Put("Flash/UsrCfg1.txt", "one");
    Put("Flash/Sub/deep.txt", "deep");
    Put("Hard Disk/keep.txt", "keep");
    Put("Windows/Splash.bmp", "bmp");
    platform::fs::SetDataRoot(s_dir); // re-resolve nothing: same root
    // A read-only file must not survive the erase.
    SetFileAttributesW(L"\\Flash\\UsrCfg1.txt", FILE_ATTRIBUTE_READONLY);
    // The first and last word of the area, 0x01000000 to 0x019FFFFF, are cleared so that erasing
    // shows. The two words just outside are cleared as well, to show an erase that runs too far.
    m_nor->SetWord(0x01000000, 0);
    m_nor->SetWord(0x019FFFFC, 0);
    m_nor->SetWord(0x00FFFFFC, 0); // before the area
    m_nor->SetWord(0x01A00000, 0); // after it
    EXPECT_EQ(Run(L"MFG:FLASH:ERASE_DISK"), (std::pair<Replies, Errors>{{}, {}}));
    EXPECT_EQ(m_nor->Word(0x01000000), 0xFFFFFFFFu);
    EXPECT_EQ(m_nor->Word(0x019FFFFC), 0xFFFFFFFFu);
    EXPECT_EQ(m_nor->Word(0x00FFFFFC), 0u);
    EXPECT_EQ(m_nor->Word(0x01A00000), 0u);
    EXPECT_EQ(CDataManager::GetInstance()->GetDownloadPercent(), 100.0f);
    EXPECT_EQ(Hint(), L"Erasing successful. Please Reboot");
    EXPECT_TRUE(fs::is_empty(s_dir / "Flash"));
    EXPECT_EQ(Get("Hard Disk/keep.txt"), "keep");
    EXPECT_EQ(Get("Windows/Splash.bmp"), "bmp");
}

TEST_F(FlashCommands, EraseDiskOnAnUnknownFlashReportsTheError)
{
    m_board->SetNorFlash(nullptr);
    Put("Flash/UsrCfg1.txt", "one");
    // With no flash to identify, the erase returns false and tells the operator through the hint.
    EXPECT_FALSE(flashimage::EraseFileSystem());
    EXPECT_EQ(Hint(), L"An Error has occurred Please Reboot.");
}

TEST_F(FlashCommands, OperatingSystemWriter)
{
    // Called as a plain function, so it runs on the test's own thread and its result is complete
    // on return. No image is on the drive yet.
    EXPECT_FALSE(flashimage::OSDownloadThread(nullptr));
    EXPECT_EQ(Hint(), L"An Error has occurred while downloading.");

    // Longer than 0x40000 bytes and, at 274489 bytes, not a multiple of four, so the write spans
    // more than one section and ends inside a word.
    const std::string os = Pattern(0x40000 + 12345);
    Put("Hard Disk/nk.nb0", os);
    EXPECT_TRUE(flashimage::OSDownloadThread(nullptr));
    EXPECT_EQ(Hint(), L"Install successful. Unplug Flash drive and Reboot");
    EXPECT_EQ(NorBytes(0x40000, os.size()), os);
    EXPECT_EQ(CDataManager::GetInstance()->GetDownloadPercent(), 100.0f);

    // An image that does not fit below the end of the flash.
    Put("Hard Disk/nk.nb0", std::string(0x2000000 - 0x40000 + 1, 'x'));
    // The image starts at 0x40000 of a 0x2000000-byte flash, which leaves room for 0x1FC0000
    // bytes. This one is a single byte longer.
    EXPECT_FALSE(flashimage::OSDownloadThread(nullptr));
    EXPECT_EQ(Hint(), L"An Error has occurred while downloading.");
    EXPECT_EQ(NorBytes(0x40000, os.size()), os); // refused before anything was erased
}

TEST_F(FlashCommands, BootWriter)
{
    EXPECT_FALSE(flashimage::BootDownloadThread(nullptr));
    EXPECT_EQ(Hint(), L"An Error has occurred while downloading.");
    const std::string boot = Pattern(70000);
    Put("Hard Disk/DBOOT.nb0", boot);
    EXPECT_TRUE(flashimage::BootDownloadThread(nullptr));
    EXPECT_EQ(NorBytes(0, boot.size()), boot);
    EXPECT_EQ(CDataManager::GetInstance()->GetDownloadPercent(), 100.0f);
    EXPECT_EQ(Hint(), L"Install successful. Unplug Flash drive and Reboot");
    m_nor->SetStuckBits(0x100, 0xFFFFFFFF);
    EXPECT_FALSE(flashimage::BootDownloadThread(nullptr));
    EXPECT_EQ(Hint(), L"An Error has occurred while downloading.");
}
// Each image is checked against what its region holds before it is read: a huge
// (sparse) file costs no memory and leaves the flash as it was.
TEST_F(FlashCommands, ImagesLargerThanTheirRegionAreRefusedUnread)
{
    const std::string boot = Pattern(0x40000);
    Put("Hard Disk/DBOOT.nb0", boot);
    ASSERT_TRUE(flashimage::BootDownloadThread(nullptr)); // the whole region
    const std::string os = Pattern(0x1000);
    Put("Hard Disk/nk.nb0", os);
    ASSERT_TRUE(flashimage::OSDownloadThread(nullptr));
    const struct
    {
        const char* file;
        std::uint64_t size;
        UINT (*writer)(LPVOID);
    } cases[] = {
        {"Hard Disk/DBOOT.nb0", 0x40000 + 1, &flashimage::BootDownloadThread},
        {"Hard Disk/DBOOT.nb0", 100ull << 30, &flashimage::BootDownloadThread},
        {"Hard Disk/nk.nb0", 0x01000000 - 0x40000 + 1, &flashimage::OSDownloadThread},
        {"Hard Disk/nk.nb0", 100ull << 30, &flashimage::OSDownloadThread},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
        Put(c.file, "");
        fs::resize_file(s_dir / c.file, c.size); // sparse
        EXPECT_FALSE(c.writer(nullptr));
        EXPECT_EQ(Hint(), L"An Error has occurred while downloading.");
        EXPECT_EQ(NorBytes(0, boot.size()), boot);
        EXPECT_EQ(NorBytes(0x40000, os.size()), os);
        fs::remove(s_dir / c.file);
    }
}

// Links planted in the data folder that lead out of it: each file command leaves
// everything outside as it was and reads nothing from there.
TEST_F(FlashCommands, FileCommandsNeverReachThroughLinks)
{
    const fs::path outside = s_dir.string() + "-outside";
    const std::string secret = "outside the data folder";
    struct Case
    {
        const wchar_t* what;
        std::vector<std::pair<const char*, const char*>> links; // in the data folder -> outside
        std::function<void()> run;
        std::function<void()> check;
    } cases[] = {
        {L"COPYTXT",
         {{"Flash/link.txt", "secret.txt"}, {"Hard Disk/UsrCfg1.txt", "secret.txt"}},
         [] { Run(L"COPYTXT"); },
         [&]
         {
             EXPECT_FALSE(fs::is_symlink(s_dir / "Hard Disk" / "UsrCfg1.txt"));
             EXPECT_EQ(Get("Hard Disk/UsrCfg1.txt"), "one");
             EXPECT_FALSE(fs::exists(s_dir / "Hard Disk" / "link.txt"));
         }},
        {L"APPCS?",
         {{"Flash/Checksum.txt", "secret.txt"}},
         [] {
             EXPECT_EQ(Run(L"APPCS?"), (std::pair<Replies, Errors>{{L"0"}, {}}));
         },
         [] {}},
        {L"DIR?",
         {{"Flash/folder", "dir"}, {"Flash/link.txt", "secret.txt"}},
         []
         {
             EXPECT_EQ(
                 Run(L"DIR?"),
                 (std::pair<Replies, Errors>{
                     {L">\\Flash\\UsrCfg1.txt\n>\\Flash\\folder\n>\\Flash\\link.txt\n"}, {}}));
         },
         [] {}},
        {L"MFG:FLASH:ERASE_DISK",
         {{"Flash/folder", "dir"}, {"Flash/locked.txt", "locked.txt"}},
         [] { Run(L"MFG:FLASH:ERASE_DISK"); },
         [] { EXPECT_TRUE(fs::is_empty(s_dir / "Flash")); }},
        {L"MFG:FLASH:SPLASH",
         {{"Hard Disk/SPLASHBOOT.BMP", "secret.txt"}},
         [] { Run(L"MFG:FLASH:SPLASH"); },
         [&] { EXPECT_NE(NorBytes(flashimage::kSplashStart, secret.size()), secret); }},
        {L"OP:BU",
         {{"Hard Disk/FULL_IMAGE_OF_P1001.nb0", "secret.txt"}},
         []
         {
             CDataManager::GetInstance()->SetInstrumentSerialNumber(L"P1001");
             Run(L"OP:BU");
         },
         []
         {
             const fs::path image = s_dir / "Hard Disk" / "FULL_IMAGE_OF_P1001.nb0";
             EXPECT_FALSE(fs::is_symlink(image));
             EXPECT_EQ(fs::file_size(image), 33554432u);
         }},
        {L"the operating-system writer",
         {{"Hard Disk/nk.nb0", "secret.txt"}},
         [] { EXPECT_FALSE(flashimage::OSDownloadThread(nullptr)); },
         [&] { EXPECT_NE(NorBytes(flashimage::kOsStart, secret.size()), secret); }},
        {L"the boot writer",
         {{"Hard Disk/DBOOT.nb0", "secret.txt"}},
         [] { EXPECT_FALSE(flashimage::BootDownloadThread(nullptr)); },
         [&] { EXPECT_NE(NorBytes(flashimage::kBootStart, secret.size()), secret); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(fs::path(c.what).string());
        TearDown();
        SetUp();
        fs::remove_all(outside);
        fs::create_directories(outside / "dir");
        std::ofstream(outside / "secret.txt") << secret;
        std::ofstream(outside / "locked.txt") << "locked";
        std::ofstream(outside / "dir" / "inner.txt") << "inner";
        fs::permissions(outside / "locked.txt", fs::perms::owner_read);
        Put("Flash/UsrCfg1.txt", "one");
        for (const auto& [link, target] : c.links)
            fs::create_symlink(outside / target, s_dir / link);
        const auto before = HostTree(outside);
        c.run();
        EXPECT_EQ(HostTree(outside), before);
        c.check();
    }
    fs::remove_all(outside);
}

} // namespace
