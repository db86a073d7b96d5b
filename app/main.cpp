// ze6173app: options, data folder, the board, then the instrument.
#include "DataFolder.h"
#include "Options.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    AppOptions opts;
    std::string err;
    if (!ParseOptions(argc, argv, opts, err))
    {
        std::fprintf(stderr, "ze6173app: %s\n"
                             "usage: ze6173app [--data DIR] [--com1 pty|none|DEVICE] [--com2 ...] "
                             "[--com5 ...] [--window|--headless] [--board FILE]\n",
                     err.c_str());
        return 2;
    }
    if (opts.dataDir.empty()) opts.dataDir = DefaultDataFolder(argv[0]);
    if (!SeedDataFolder(opts.dataDir, ZE_SOURCE_DIR "/data", err))
    {
        std::fprintf(stderr, "ze6173app: %s\n", err.c_str());
        return 1;
    }
    if (opts.boardFile.empty()) opts.boardFile = opts.dataDir + "/board.json";
    std::fprintf(stderr, "ze6173app: data folder %s\n", opts.dataDir.c_str());
    return 0;
}
