// What the data folder may hold that is not a file of its own: FIFOs and links in place
// of the program's files and folders, oversized descriptions, and a second instance.
#include "e2e/Instrument.h"

#include <sys/stat.h>

namespace e2e
{
namespace
{
void MakeFifo(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
}

bool IsFifo(const fs::path& p)
{
    return fs::is_fifo(fs::symlink_status(p));
}

// A FIFO is a file that cannot be opened: the start goes on with each file's fall-back,
// and a query that reads one answers at once.
TEST(DataFolderTest, FifosInPlaceOfFilesNeitherHangTheStartNorAPort)
{
    TempFolder folder;
    const char* fifos[] = {"Flash/UsrCfg1.txt",      "Flash/UsrCfg0.txt",
                           "registry.txt",           "board/analog0.eeprom",
                           "Windows/Splash.bmp",     "Flash/DetData0-0.txt",
                           "Flash/Checksum.txt"};
    for (const char* f : fifos)
        ASSERT_NO_FATAL_FAILURE(MakeFifo(folder.Path() / f));
    Session s(folder.Path());
    ASSERT_NO_FATAL_FAILURE(s.Connect());
    ASSERT_NO_FATAL_FAILURE(s.WaitForHeads(true, true));
    EXPECT_EQ(s.com2->Query("APPCS?"), "0");
    EXPECT_EQ(s.com2->Query("*IDN?"), s.identity);
    // Board A's EEPROM could not be read: it is still a board with its calibration.
    EXPECT_NE(s.com2->Query("PM:CHAN 1;PM:CAL:RAM_READ?").find(":CURRENT;"), std::string::npos);
    EXPECT_TRUE(s.app.Stop());
    // A file that the program writes takes the FIFO's place; one it only reads stays.
    EXPECT_FALSE(IsFifo(folder.Path() / "Flash/UsrCfg1.txt"));
    EXPECT_TRUE(IsFifo(folder.Path() / "Flash/Checksum.txt"));
}

// board.json must be a regular file of a sane size; anything else stops the start with
// its name, before the instrument exists.
TEST(DataFolderTest, BoardDescriptionThatIsNoFileOrTooLargeIsRefused)
{
    TempFolder tmp;
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    } cases[] = {
        {"fifo", [](const fs::path& p) { MakeFifo(p); }, "not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"5 MB", [](const fs::path& p) { WriteFile(p, "{" + std::string(5u << 20, ' ') + "}"); },
         "larger than"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path data = tmp.Path() / ("d" + std::to_string(++n));
        fs::create_directories(data);
        ASSERT_NO_FATAL_FAILURE(c.make(data / "board.json"));
        Instrument app(tmp.Path(), {"--data", data.string()});
        EXPECT_EQ(app.WaitExit(), 1) << app.Log();
        const std::string log = app.Log();
        EXPECT_NE(log.find((data / "board.json").string() + ": board configuration: refused"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
}

// DIR/dev and DIR/board as links to an outside folder: nothing there is read, replaced,
// created or deleted; the instrument still starts and answers on its printed terminals.
TEST(DataFolderTest, LinkedFoldersBelowTheDataFolderAreNotFollowed)
{
    TempFolder folder;
    TempFolder outside;
    const std::string keep = "outside, not the instrument's";
    for (const char* f : {"COM1", "COM2", "COM5", "analog0.eeprom", "analog1.eeprom"})
        WriteFile(outside.Path() / f, keep);
    fs::create_directory_symlink(outside.Path(), folder.Path() / "dev");
    fs::create_directory_symlink(outside.Path(), folder.Path() / "board");
    {
        Instrument app(folder.Path());
        const auto until = Clock::now() + kStartTimeout;
        while (app.PrintedPath("COM2").empty() && app.Running() && Clock::now() < until)
            ::poll(nullptr, 0, 50);
        ASSERT_FALSE(app.PrintedPath("COM2").empty()) << app.Log();
        EXPECT_NE(app.Log().find("is not a folder of its own"), std::string::npos) << app.Log();
        Host com2(app.PrintedPath("COM2"));
        std::string reply;
        ASSERT_TRUE(WaitForHeads(com2, true, true, &reply)) << reply << app.Log();
        EXPECT_EQ(com2.Query("PM:CAL:SAVE;ERR?"), "0");
        EXPECT_TRUE(app.Stop());
    }
    for (const char* f : {"COM1", "COM2", "COM5", "analog0.eeprom", "analog1.eeprom"})
    {
        EXPECT_FALSE(fs::is_symlink(outside.Path() / f)) << f;
        EXPECT_EQ(ReadFile(outside.Path() / f), keep) << f;
    }
    EXPECT_FALSE(fs::exists(outside.Path() / "nor.bin"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "dev"));
}

// One instance owns a data folder: a second start stops before it changes anything,
// naming the folder and the owner; the first keeps its links. Once the owner has died
// the folder can be used again.
TEST(DataFolderTest, SecondInstanceOnAUsedFolderIsRefused)
{
    TempFolder folder;
    Session first(folder.Path());
    ASSERT_NO_FATAL_FAILURE(first.Connect());
    const auto linkTarget = [&](const char* port) { return fs::read_symlink(first.app.Link(port)); };
    const fs::path com1 = linkTarget("COM1"), com2 = linkTarget("COM2");
    fs::remove(folder.Path() / "Windows/Splash.bmp"); // a seed would bring it back
    {
        Instrument second(folder.Path());
        EXPECT_EQ(second.WaitExit(), 1) << second.Log();
        const std::string log = second.Log();
        EXPECT_NE(log.find("the data folder " + folder.Path().string() + " is in use"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("(process " + std::to_string(first.app.Pid()) + ")"),
                  std::string::npos)
            << log;
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "Windows/Splash.bmp"));
    EXPECT_EQ(linkTarget("COM1"), com1);
    EXPECT_EQ(linkTarget("COM2"), com2);
    Host again(first.app.Link("COM2"));
    EXPECT_EQ(again.Query("*IDN?"), first.identity);

    // The owner dies without a word: its lock goes with it.
    ::kill(first.app.Pid(), SIGKILL);
    EXPECT_EQ(first.app.WaitExit(), -1);
    Session next(folder.Path());
    ASSERT_NO_FATAL_FAILURE(next.Connect());
    EXPECT_EQ(next.com2->Query("*IDN?"), next.identity);
}

// A link that is no longer this run's (another program's since) is left at exit.
TEST(DataFolderTest, ExitRemovesOnlyItsOwnLinks)
{
    TempFolder folder;
    Session s(folder.Path());
    ASSERT_NO_FATAL_FAILURE(s.Connect());
    fs::remove(s.app.Link("COM5"));
    fs::create_symlink("/dev/null", s.app.Link("COM5"));
    EXPECT_TRUE(s.app.Stop());
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.app.Link("COM1"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.app.Link("COM2"))));
    EXPECT_EQ(fs::read_symlink(s.app.Link("COM5")), "/dev/null");
}
} // namespace
} // namespace e2e
