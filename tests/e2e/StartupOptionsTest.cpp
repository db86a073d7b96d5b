// The program's own start-up: options, messages, and what a failed start leaves behind.
#include "Instrument.h"

namespace e2e
{
namespace
{
// One start that must fail: code is the exact exit status, says a piece of text the log must
// contain somewhere, so the wording around it is free to change.
struct FailCase
{
    const char* name;
    std::vector<std::string> args; // after --data NEW
    int code;
    std::string says;
};
} // namespace

TEST(StartupOptions, BadStartsFailWithTheirCauseAndLeaveNoDataFolder)
{
    TempFolder tmp;
    WriteFile(tmp.Path() / "bad.json", "{ not json");
    // A device or board file that cannot be used ends with status 1; an option the program does
    // not know ends with 2 and the usage text after the message.
    const FailCase cases[] = {
        {"missing device",
         {"--com1", "/nonexistent"},
         1,
         "COM1 cannot open /nonexistent: No such file or directory"},
        {"bogus device", {"--com2", "bogus"}, 1, "COM2 cannot open bogus"},
        {"not a serial device",
         {"--com5", "/dev/null"},
         1,
         "COM5 /dev/null is not a serial device"},
        {"unknown option", {"--bogus"}, 2, "unknown option --bogus\nusage: ze6173app"},
        {"bad board", {"--board", (tmp.Path() / "bad.json").string()}, 1, "bad.json"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Neither newN nor the data folder in it exists yet, and each case has its own N, so a
        // folder left by one case cannot fail the next. Checking the parent below also catches a
        // start that made only newN.
        const fs::path data = tmp.Path() / ("new" + std::to_string(++n)) / "data";
        std::vector<std::string> args = {"--data", data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Instrument app(tmp.Path(), args);
        EXPECT_EQ(app.WaitExit(), c.code) << app.Log();
        const std::string log = app.Log();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(log.find("ze6173app: data folder"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(data.parent_path())) << "a failed start left " << data;
    }
}

TEST(StartupOptions, HelpPrintsOneLinePerOptionAndExitsZero)
{
    TempFolder tmp;
    for (const char* flag : {"--help", "-h"})
    {
        const fs::path data = tmp.Path() / "unused";
        Instrument app(tmp.Path(), {"--data", data.string(), flag});
        EXPECT_EQ(app.WaitExit(), 0) << flag;
        const std::string log = app.Log();
        // The blanks on both sides make the whole option match: "--com1" followed by other
        // characters would not count.
        for (const char* opt : {"--data", "--board", "--com1", "--com2", "--com5", "--window",
                                "--headless", "--help"})
            EXPECT_NE(log.find(std::string(" ") + opt + " "), std::string::npos) << flag << opt;
        // Help wins even though a data folder was named before it on the command line.
        EXPECT_FALSE(fs::exists(data));
    }
}

TEST(StartupOptions, SaysHowToTalkAndRemovesItsLinksWhenStopped)
{
    TempFolder tmp;
    Instrument app(tmp.Path());
    ASSERT_TRUE(app.WaitForPorts()) << app.Log();
    const auto until = Clock::now() + kStartTimeout;
    // The ports can be ready before this line is printed, so the log is polled again every 20 ms
    // until the deadline; poll without descriptors only sleeps.
    while (app.Log().find("talk to it") == std::string::npos && Clock::now() < until)
        ::poll(nullptr, 0, 20);
    const std::string log = app.Log();
    // One line: a person's terminal on COM1, a program on COM2, and how to stop it.
    const size_t at = log.find("talk to it");
    // Cut at the line's end, so that text on later lines cannot satisfy the checks below.
    const std::string how = log.substr(at, log.find('\n', at) - at);
    const size_t person = how.find("a person's terminal on COM1: tio -b 38400 " +
                                   app.Link("COM1").string() + " (echo, errors printed)");
    const size_t program = how.find("a program on COM2: " + app.Link("COM2").string() +
                                    " (38400 8N1, lines end in CR, no echo, errors read with ERR?)");
    EXPECT_NE(person, std::string::npos) << how;
    EXPECT_NE(program, std::string::npos) << how;
    EXPECT_LT(person, program) << how;
    EXPECT_NE(how.find("stop it with Ctrl-C"), std::string::npos) << how;
    EXPECT_LT(log.find("data folder"), log.find("COM1: "));
    for (const char* port : {"COM1", "COM2", "COM5"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(app.Link(port)))) << port;
    EXPECT_TRUE(app.Stop());
    // symlink_status looks at the link itself. A check that follows links would report a dangling
    // one as absent and miss a link left behind.
    for (const char* port : {"COM1", "COM2", "COM5"})
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(app.Link(port)))) << port;
}
} // namespace e2e
