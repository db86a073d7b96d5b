// ze6173app: options, data folder, the board and the ports, then the application object
// takes over on this thread (the user-interface thread).
#include "DataFolder.h"
#include "Options.h"

#include "board/Acquisition.h"
#include "board/Board.h"
#include "board/BoardConfig.h"
#include "board/BoardWatch.h"
#include "board/HeadConfig.h"
#include "board/NorFlash.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/Gui.h"
#include "platform/gui/KeyFifo.h"
#include "platform/serial/Serial.h"
#include "ui/shell/RorOdaApp.h"

#include <csignal>
#include <cstring>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Prints the reason and yields exit code 1; main returns 2 for a bad command line.
int Fail(const std::string& why)
{
    std::fprintf(stderr, "ze6173app: %s\n", why.c_str());
    return 1;
}

// The DIR/dev/COMn links this run made, removed at exit and on SIGINT/SIGTERM while they
// still point at this run's terminals. Through DIR/dev itself, never a linked folder.
constexpr int kPorts = 3;
struct MadeLink
{
    const char* name = nullptr;
    char target[256] = {};
};
MadeLink g_links[kPorts];
int g_devFolder = -1;
// The DIR/dev/keys FIFO this run made, removed likewise while it is still the one made.
struct stat g_keys{};
bool g_keysMade = false;

void RemoveLinks()
{
    if (g_devFolder < 0) return;
    for (const MadeLink& link : g_links)
    {
        if (!link.name || !link.target[0]) continue;
        char now[sizeof link.target];
        const ssize_t n = ::readlinkat(g_devFolder, link.name, now, sizeof now);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof now && link.target[n] == '\0' &&
            std::memcmp(now, link.target, static_cast<std::size_t>(n)) == 0)
            ::unlinkat(g_devFolder, link.name, 0);
    }
    struct stat now{};
    if (g_keysMade && ::fstatat(g_devFolder, "keys", &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == g_keys.st_dev && now.st_ino == g_keys.st_ino)
        ::unlinkat(g_devFolder, "keys", 0);
}

// Notes the links that ConfigurePorts made.
void NoteLinks(const AppOptions& opts, const std::pair<const char*, const std::string*>* ports)
{
    for (int i = 0; i < kPorts; ++i)
    {
        if (!ports[i].second->empty() && *ports[i].second != "pty") continue;
        const std::wstring port = std::wstring(ports[i].first, ports[i].first + 4) + L":";
        if (auto slave = platform::serial::SlavePath(port.c_str());
            slave && slave->size() < sizeof g_links[i].target)
        {
            std::memcpy(g_links[i].target, slave->c_str(), slave->size() + 1);
            g_links[i].name = ports[i].first;
        }
    }
    g_devFolder = platform::fs::OpenHostFolder(opts.dataDir + "/dev", false);
}

extern "C" void OnStopSignal(int sig)
{
    // The links go first, because the raised signal ends the process. The default action is
    // restored before raising, or this handler would run again; the parent then sees a death by
    // signal.
    RemoveLinks();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Where a person and a program talk to the instrument, and how to stop it.
void PrintHowToTalk(const AppOptions& opts)
{
    auto target = [&](const char* name, const std::string& option) {
        return option.empty() || option == "pty" ? opts.dataDir + "/dev/" + name
                                                  : PortDevice(option);
    };
    // A person's terminal on COM1 (COM5 echoes as it does), a program on COM2.
    const char* personPort = "COM1";
    std::string person = target("COM1", opts.com1);
    if (person.empty())
    {
        personPort = "COM5";
        person = target("COM5", opts.com5);
    }
    const std::string program = target("COM2", opts.com2);
    std::string how;
    if (!person.empty())
        how += std::string("a person's terminal on ") + personPort + ": tio -b 38400 " + person +
               " (echo, errors printed); ";
    if (!program.empty())
        how += "a program on COM2: " + program +
               " (38400 8N1, lines end in CR, no echo, errors read with ERR?); ";
    if (how.empty())
        std::printf("ze6173app: no port is open; stop it with Ctrl-C\n");
    else
        std::printf("ze6173app: talk to it with %sstop it with Ctrl-C\n", how.c_str());
}
} // namespace

// The process's one application object.
CRorOdaApp theApp;

int main(int argc, char** argv)
{
    AppOptions opts;
    std::string err;
    if (!ParseOptions(argc, argv, opts, err))
    {
        std::fprintf(stderr, "ze6173app: %s\n%s", err.c_str(), Usage());
        return 2;
    }
    if (opts.help)
    {
        std::fputs(Usage(), stdout);
        return 0;
    }
    // Bad ports fail before anything is made.
    const std::pair<const char*, const std::string*> portOptions[kPorts] = {
        {"COM1", &opts.com1}, {"COM2", &opts.com2}, {"COM5", &opts.com5}};
    for (auto [name, option] : portOptions)
        if (!CheckPortDevice(name, *option, err)) return Fail(err);

    if (opts.dataDir.empty()) opts.dataDir = DefaultDataFolder(argv[0]);
    std::string created;
    // A start-up that fails leaves no half-seeded data folder behind.
    auto failStart = [&](const std::string& why)
    {
        RemoveCreated(created);
        return Fail(why);
    };
    if (!SeedDataFolder(opts.dataDir, ZE_SOURCE_DIR "/data", err, &created)) return failStart(err);
    if (opts.boardFile.empty()) opts.boardFile = opts.dataDir + "/board.json";
    platform::fs::SetDataRoot(opts.dataDir);

    board::BoardConfig config;
    std::string boardText;
    try
    {
        boardText = board::ReadBoardConfigFile(opts.boardFile);
        config = board::ParseBoardConfig(boardText);
    }
    catch (const std::exception& e)
    {
        return failStart(opts.boardFile + ": " + e.what());
    }
    static board::Board theBoard(config, opts.dataDir);
    theBoard.SetNorFlash(
        new board::NorFlash(board::NorFlash::Model{}, opts.dataDir + "/board/nor.bin"));
    for (int ch = 0; ch < 2; ++ch)
        if (config.channels[ch].head && ch < config.analogBoards)
        {
            try
            {
                theBoard.PlugHead(
                    ch, board::BuildHeadImage(board::HeadFromJson(*config.channels[ch].head)));
            }
            catch (const std::exception& e)
            {
                return failStart(opts.boardFile + ": channel " + std::to_string(ch) + " " +
                                 e.what());
            }
        }
    theBoard.Attach();
    static board::Acquisition acquisition(theBoard);
    try
    {
        acquisition.Configure(boardText);
    }
    catch (const std::exception& e)
    {
        return failStart(opts.boardFile + ": " + e.what());
    }
    // The bench follows the file while the program runs.
    static board::BoardWatch watch(theBoard, acquisition, opts.boardFile, boardText);
    std::printf("ze6173app: data folder %s\n", opts.dataDir.c_str());

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    platform::serial::SetPaced(L"COM1:", opts.pace1);
    platform::serial::SetPaced(L"COM2:", opts.pace2);
    platform::serial::SetPaced(L"COM5:", opts.pace5);
    const bool portsMade =
        platform::serial::ConfigurePorts(opts.com1, opts.com2, opts.com5, stdout, &err);
    NoteLinks(opts, portOptions);
    if (!portsMade)
    {
        RemoveLinks();
        return failStart(err);
    }
    // Front-panel keys by name, beside the window's.
    static platform::gui::KeyFifo keys;
    const std::string keyFifo = opts.dataDir + "/dev/keys";
    if (keys.Open(keyFifo, &err))
    {
        g_keysMade = g_devFolder >= 0 &&
                     ::fstatat(g_devFolder, "keys", &g_keys, AT_SYMLINK_NOFOLLOW) == 0;
        std::printf("keys: %s\n", keyFifo.c_str());
    }
    else
        std::fprintf(stderr, "ze6173app: %s; keys only from the window\n", err.c_str());
    PrintHowToTalk(opts);
    std::fflush(stdout);

    if (opts.window)
    {
        if (auto window = platform::gui::MakeWindowBackend())
            platform::gui::SetBackend(std::move(window));
        else
            std::fprintf(stderr, "ze6173app: no window can be opened; running headless\n");
    }

    acquisition.StartRealTime();
    watch.Start();
    // Runs until stopped (SIGINT and SIGTERM end the process at once, as power-off does)
    // or until start-up fails: then the exit code is not 0.
    int code = AfxWinMain(L"0", SW_SHOW);
    if (code != 0) std::fprintf(stderr, "ze6173app: start-up failed\n");
    RemoveLinks();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code == 0 ? 0 : 1);
}
