// The program's command line and its data-folder checks.
#include "app/Options.h"
#include "app/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One row of the table: the arguments without the program name, the expected result and message,
// and the expected options. The options are compared only when ok is true, so a failing row can
// leave them at their defaults.
struct ParseCase
{
    std::vector<std::string> args;
    bool ok;
    std::string err;
    AppOptions expect;
};

// Starts from default options and changes only what the row names, so the other fields are checked
// against their defaults too. It takes a plain function pointer, so the lambdas passed in cannot
// capture anything.
AppOptions With(void (*edit)(AppOptions&))
{
    AppOptions o;
    edit(o);
    return o;
}

bool Parse(const std::vector<std::string>& args, AppOptions& opts, std::string& err)
{
    // The first entry takes the place of the program name, as in main; a row without arguments
    // therefore gives a count of 1.
    std::vector<std::string> storage = {"ze6173app"};
    storage.insert(storage.end(), args.begin(), args.end());
    // These pointers lead into the strings of storage, so they are collected only after the last
    // insert. Growing storage later could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), opts, err);
}
} // namespace

TEST(Options, TableOfCommandLines)
{
    // The rows also fix the finer rules. Port names after --pace are accepted in either case and
    // joined by commas, but a trailing comma makes an empty name, which is refused. A later
    // --headless cancels --window, and an empty value counts as a missing one.
    const ParseCase cases[] = {
        {{}, true, "", AppOptions{}},
        {{"--help"}, true, "", With([](AppOptions& o) { o.help = true; })},
        {{"-h"}, true, "", With([](AppOptions& o) { o.help = true; })},
        {{"--data", "/tmp/x", "--board", "b.json"},
         true,
         "",
         With(
             [](AppOptions& o)
             {
                 o.dataDir = "/tmp/x";
                 o.boardFile = "b.json";
             })},
        {{"--com1", "none", "--com2", "/dev/ttyUSB0,rtscts", "--com5", "pty"},
         true,
         "",
         With(
             [](AppOptions& o)
             {
                 o.com1 = "none";
                 o.com2 = "/dev/ttyUSB0,rtscts";
             })},
        {{"--pace", "com2"}, true, "", With([](AppOptions& o) { o.pace2 = true; })},
        {{"--pace", "COM5,com1"}, true, "", With([](AppOptions& o) { o.pace1 = o.pace5 = true; })},
        {{"--pace", "all"},
         true,
         "",
         With([](AppOptions& o) { o.pace1 = o.pace2 = o.pace5 = true; })},
        {{"--pace", "COM3"}, false, "--pace: no port \"COM3\" (COM1, COM2, COM5 or all)", {}},
        {{"--pace", "COM1,"}, false, "--pace: no port \"\" (COM1, COM2, COM5 or all)", {}},
        {{"--pace"}, false, "--pace needs a value", {}},
        {{"--window"}, true, "", With([](AppOptions& o) { o.window = true; })},
        {{"--window", "--headless"}, true, "", AppOptions{}},
        {{"--bogus"}, false, "unknown option --bogus", AppOptions{}},
        {{"-x"}, false, "unknown option -x", AppOptions{}},
        {{"--data"}, false, "--data needs a value", AppOptions{}},
        {{"--com2", ""}, false, "--com2 needs a value", AppOptions{}},
    };
    for (const auto& c : cases)
    {
        AppOptions o;
        std::string err;
        std::string line;
        for (auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(Parse(c.args, o, err), c.ok);
        // Compared for successful rows as well, where the message must stay empty.
        EXPECT_EQ(err, c.err);
        // After a failure nothing is promised about the options, which may be partly filled in.
        if (!c.ok) continue;
        EXPECT_EQ(o.dataDir, c.expect.dataDir);
        EXPECT_EQ(o.boardFile, c.expect.boardFile);
        EXPECT_EQ(o.com1, c.expect.com1);
        EXPECT_EQ(o.com2, c.expect.com2);
        EXPECT_EQ(o.com5, c.expect.com5);
        EXPECT_EQ(o.pace1, c.expect.pace1);
        EXPECT_EQ(o.pace2, c.expect.pace2);
        EXPECT_EQ(o.pace5, c.expect.pace5);
        EXPECT_EQ(o.window, c.expect.window);
        EXPECT_EQ(o.help, c.expect.help);
    }
}

TEST(Options, UsageHasOneLinePerOption)
{
    const std::string usage = Usage();
    for (const char* opt : {"--data", "--board", "--com1", "--com2", "--com5", "--pace", "--window",
                            "--headless", "-h, --help"})
        EXPECT_NE(usage.find(std::string("\n  ") + opt), std::string::npos) << opt;
}

TEST(Options, PortDevicesThatCannotBeOpenedNameThePortAndThePath)
{
    // A word other than "pty" or "none" is taken as a path, even "bogus". The message names the
    // path without its ",rtscts" ending, and the reason is the system's own error text. /dev/null
    // can be opened, so it is refused by a different check, for not being a serial device.
    struct Case
    {
        const char* option;
        bool ok;
        std::string err;
    } cases[] = {
        {"pty", true, ""},
        {"none", true, ""},
        {"/nonexistent", false, "COM1 cannot open /nonexistent: No such file or directory"},
        {"bogus", false, "COM1 cannot open bogus: No such file or directory"},
        {"/nonexistent,rtscts", false, "COM1 cannot open /nonexistent: No such file or directory"},
        {"/dev/null", false, "COM1 /dev/null is not a serial device"},
    };
    for (const auto& c : cases)
    {
        std::string err;
        EXPECT_EQ(CheckPortDevice("COM1", c.option, err), c.ok) << c.option;
        EXPECT_EQ(err, c.err) << c.option;
    }
}

TEST(DataFolder, PlacesThatCannotHoldOneNameTheCause)
{
    // The process number keeps test runs going on at the same time out of each other's folders.
    fs::path tmp = fs::temp_directory_path() / ("ze-datafolder-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    // A plain file in the way is tried both as the data folder itself and as a parent of it; the
    // message has to give the same cause for both.
    std::ofstream(tmp / "afile") << "x";
    struct Case
    {
        std::string dir;
        std::string contains;
    } cases[] = {
        {"/proc", "process file system"},
        {"/proc/ze-data", "process file system"},
        {(tmp / "afile").string(), "is a file, not a folder"},
        {(tmp / "afile" / "sub").string(), "is a file, not a folder"},
    };
    for (const auto& c : cases)
    {
        std::string err, created;
        EXPECT_FALSE(SeedDataFolder(c.dir, "", err, &created)) << c.dir;
        EXPECT_NE(err.find(c.contains), std::string::npos) << c.dir << ": " << err;
        // Nothing was made, so nothing may be reported for RemoveCreated to delete.
        EXPECT_EQ(created, "");
    }
    fs::remove_all(tmp);
}

TEST(DataFolder, ANewFolderIsSeededAndCanBeRemovedWhole)
{
    fs::path tmp = fs::temp_directory_path() / ("ze-seed-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left. A "new" folder
    // already there would change what is reported as created.
    fs::remove_all(tmp);
    fs::create_directories(tmp / "seed" / "Flash");
    std::ofstream(tmp / "seed" / "Flash" / "a.txt") << "seed";
    fs::create_directories(tmp / "old");
    std::ofstream(tmp / "old" / "keep.txt") << "mine";

    std::string err, created;
    ASSERT_TRUE(
        SeedDataFolder((tmp / "new" / "data").string(), (tmp / "seed").string(), err, &created))
        << err;
    EXPECT_TRUE(fs::exists(tmp / "new" / "data" / "Flash" / "a.txt"));
    // The topmost folder made is reported, "new" rather than "new/data". Removing only the inner
    // one would leave an empty parent behind.
    EXPECT_EQ(created, (tmp / "new").string());
    RemoveCreated(created);
    EXPECT_FALSE(fs::exists(tmp / "new"));

    // An existing folder is never reported as made, so a failed start-up keeps it.
    ASSERT_TRUE(SeedDataFolder((tmp / "old").string(), (tmp / "seed").string(), err, &created));
    // The string is reused from the call above, so the path of the first folder must not remain in
    // it.
    EXPECT_EQ(created, "");
    EXPECT_TRUE(fs::exists(tmp / "old" / "keep.txt"));
    fs::remove_all(tmp);
}

TEST(DataFolder, SeedingNeverWritesThroughALink)
{
    fs::path tmp = fs::temp_directory_path() / ("ze-seed-links-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    // Each file meets a different case: the folder of a.txt will be a link, b.txt will itself be a
    // link, and c.txt has nothing in its way.
    for (const char* f : {"Flash/a.txt", "Windows/b.txt", "Windows/c.txt"})
    {
        fs::create_directories((tmp / "seed" / f).parent_path());
        std::ofstream(tmp / "seed" / f) << "seed";
    }
    fs::create_directories(tmp / "outside");
    fs::create_directories(tmp / "data" / "Windows");
    fs::create_directory_symlink(tmp / "outside", tmp / "data" / "Flash");
    // The target of this link does not exist. A check that follows links, as fs::exists does,
    // would find b.txt missing, and copying would then create it in "outside".
    fs::create_symlink(tmp / "outside" / "b.txt", tmp / "data" / "Windows" / "b.txt");

    std::string err, created;
    ASSERT_TRUE(SeedDataFolder((tmp / "data").string(), (tmp / "seed").string(), err, &created))
        << err;
    // Covers both routes at once: a.txt through the linked folder and b.txt through the linked
    // file.
    EXPECT_TRUE(fs::is_empty(tmp / "outside"));
    EXPECT_TRUE(fs::is_symlink(tmp / "data" / "Flash"));
    EXPECT_TRUE(fs::is_symlink(tmp / "data" / "Windows" / "b.txt"));
    // The links are skipped without ending the seeding: a plain file beside one still arrives.
    EXPECT_TRUE(fs::exists(tmp / "data" / "Windows" / "c.txt"));
    fs::remove_all(tmp);
}
