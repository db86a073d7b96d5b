// ze6173app: options, data folder, the board and the ports, then the application object
// takes over on this thread (the user-interface thread).
#include "DataFolder.h"
#include "Options.h"

#include "board/Acquisition.h"
#include "board/Board.h"
#include "board/BoardConfig.h"
#include "board/HeadConfig.h"
#include "board/NorFlash.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/Gui.h"
#include "platform/serial/Serial.h"
#include "ui/shell/RorOdaApp.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
int Fail(const std::string& why)
{
    std::fprintf(stderr, "ze6173app: %s\n", why.c_str());
    return 1;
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
        std::fprintf(stderr,
                     "ze6173app: %s\n"
                     "usage: ze6173app [--data DIR] [--com1 pty|none|DEVICE] [--com2 ...] "
                     "[--com5 ...] [--window|--headless] [--board FILE]\n",
                     err.c_str());
        return 2;
    }
    if (opts.dataDir.empty()) opts.dataDir = DefaultDataFolder(argv[0]);
    if (!SeedDataFolder(opts.dataDir, ZE_SOURCE_DIR "/data", err)) return Fail(err);
    if (opts.boardFile.empty()) opts.boardFile = opts.dataDir + "/board.json";
    platform::fs::SetDataRoot(opts.dataDir);
    std::printf("ze6173app: data folder %s\n", opts.dataDir.c_str());

    board::BoardConfig config;
    try
    {
        config = board::LoadBoardConfig(opts.boardFile);
    }
    catch (const std::exception& e)
    {
        return Fail(opts.boardFile + ": " + e.what());
    }
    static board::Board theBoard(config, opts.dataDir);
    theBoard.SetNorFlash(new board::NorFlash(board::NorFlash::Model{}, opts.dataDir + "/board/nor.bin"));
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
                return Fail(opts.boardFile + ": channel " + std::to_string(ch) + " " + e.what());
            }
        }
    theBoard.Attach();
    static board::Acquisition acquisition(theBoard);
    try
    {
        std::ifstream in(opts.boardFile, std::ios::binary);
        acquisition.Configure(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    catch (const std::exception& e)
    {
        return Fail(opts.boardFile + ": " + e.what());
    }

    if (!platform::serial::ConfigurePorts(opts.com1, opts.com2, opts.com5, stdout, &err))
        return Fail(err);
    std::fflush(stdout);

    if (opts.window)
    {
        if (auto window = platform::gui::MakeWindowBackend())
            platform::gui::SetBackend(std::move(window));
        else
            std::fprintf(stderr, "ze6173app: no window can be opened; running headless\n");
    }

    acquisition.StartRealTime();
    // Runs until stopped (SIGINT and SIGTERM end the process at once, as power-off does)
    // or until start-up fails: then the exit code is not 0.
    int code = AfxWinMain(L"0", SW_SHOW);
    if (code != 0) std::fprintf(stderr, "ze6173app: start-up failed\n");
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code == 0 ? 0 : 1);
}
