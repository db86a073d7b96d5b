#pragma once
// Command line of ze6173app.
#include <string>

struct AppOptions
{
    std::string dataDir;   // --data DIR
    std::string boardFile; // --board FILE (default DIR/board.json)
    std::string com1 = "pty", com2 = "pty", com5 = "pty"; // pty | none | DEVICE
    bool window = false;   // --window / --headless
};

// Fills opts from argv; on a bad option writes why to err and returns false.
bool ParseOptions(int argc, char** argv, AppOptions& opts, std::string& err);
