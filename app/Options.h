#pragma once
// Command line of ze6173app.
#include <string>

struct AppOptions
{
    std::string dataDir;   // --data DIR
    std::string boardFile; // --board FILE (default DIR/board.json)
    std::string com1 = "pty", com2 = "pty", com5 = "pty"; // pty | none | DEVICE
    bool pace1 = false, pace2 = false, pace5 = false; // --pace PORTS
    bool window = false;   // --window / --headless
    bool help = false;     // --help / -h
};

// Fills opts from argv; on a bad option writes why to err and returns false.
bool ParseOptions(int argc, char** argv, AppOptions& opts, std::string& err);
// One line per option.
const char* Usage();
// The device of a port option ("/dev/ttyUSB0,rtscts" -> "/dev/ttyUSB0"); empty for pty/none.
std::string PortDevice(const std::string& option);
// False (with why, naming the port and the path) when a port's device cannot be opened.
bool CheckPortDevice(const char* port, const std::string& option, std::string& err);
