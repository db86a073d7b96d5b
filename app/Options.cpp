/*
 * Turns the command line into an AppOptions and checks the serial devices it names. ParseOptions
 * walks argv once and stops at the first bad option, with the reason in err; what earlier options
 * set stays in opts. Port options are stored there as plain text. PortDevice later splits the path
 * from that text, and CheckPortDevice uses it to try the device before a port is built on it.
 */
#include "Options.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// "COM2", "com1,COM5" or "all": the ports whose output is paced at their speed.
bool ParsePace(const std::string& list, AppOptions& opts, std::string& err)
{
    std::string rest = list;
    // The cast to unsigned char matters: toupper is undefined for a negative char.
    for (auto& c : rest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (true)
    {
        // For "COM1,COM5" the comma is at 4: "COM1" is matched, five characters go, and "COM5" is
        // the last round. Without a comma, substr takes all that is left. An empty entry, as after
        // the comma in "COM2,", matches no port and is refused.
        const std::size_t comma = rest.find(',');
        const std::string port = rest.substr(0, comma);
        if (port == "ALL")
            opts.pace1 = opts.pace2 = opts.pace5 = true;
        else if (port == "COM1")
            opts.pace1 = true;
        else if (port == "COM2")
            opts.pace2 = true;
        else if (port == "COM5")
            opts.pace5 = true;
        else
        {
            err = "--pace: no port \"" + port + "\" (COM1, COM2, COM5 or all)";
            return false;
        }
        if (comma == std::string::npos) return true;
        rest.erase(0, comma + 1);
    }
}
} // namespace

bool ParseOptions(int argc, char** argv, AppOptions& opts, std::string& err)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        // Steps i past the value it takes, so the loop doesn't read that value as an option. A
        // missing or empty value is an error, but one that starts with a dash is accepted as it
        // stands.
        auto value = [&](std::string& into)
        {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                err = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--data")
        {
            if (!value(opts.dataDir)) return false;
        }
        else if (a == "--board")
        {
            if (!value(opts.boardFile)) return false;
        }
        else if (a == "--com1")
        {
            if (!value(opts.com1)) return false;
        }
        else if (a == "--com2")
        {
            if (!value(opts.com2)) return false;
        }
        else if (a == "--com5")
        {
            if (!value(opts.com5)) return false;
        }
        else if (a == "--pace")
        {
            std::string list;
            // Repeated --pace options add up, since ParsePace only sets flags.
            if (!value(list) || !ParsePace(list, opts, err)) return false;
        }
        else if (a == "--window")
            opts.window = true;
        else if (a == "--headless")
            opts.window = false;
        else if (a == "--help" || a == "-h")
            opts.help = true;
        else
        {
            err = "unknown option " + a;
            return false;
        }
    }
    return true;
}

const char* Usage()
{
    // 8N1 sends 10 bits a byte (start, 8 data, stop): 38400 / 10 = 3840 bytes/s.
    return "usage: ze6173app [options]\n"
           "  --data DIR                  data folder (default: var/ beside the program's bin/)\n"
           "  --board FILE                simulated board (default: DIR/board.json)\n"
           "  --com1 pty|none|DEVICE      COM1: a pseudo-terminal (default), absent, or a serial\n"
           "                              device (DEVICE,rtscts for hardware handshake)\n"
           "  --com2 pty|none|DEVICE      COM2:, as --com1\n"
           "  --com5 pty|none|DEVICE      COM5: (Bluetooth serial port), as --com1\n"
           "  --pace PORTS                pseudo-terminal ports that send at the line's speed,\n"
           "                              3840 bytes/s at 38400 8N1 (COM1,COM2,COM5 or all;\n"
           "                              default: none, output is not paced)\n"
           "  --window                    show the screen in a desktop window\n"
           "  --headless                  draw the screen without a window (default)\n"
           "  -h, --help                  print this help and exit\n";
}

std::string PortDevice(const std::string& option)
{
    if (option.empty() || option == "pty" || option == "none") return {};
    const std::string suffix = ",rtscts";
    // The strict > leaves a bare ",rtscts" whole, so the result isn't empty, which would mean no
    // device.
    if (option.size() > suffix.size() &&
        option.compare(option.size() - suffix.size(), suffix.size(), suffix) == 0)
        return option.substr(0, option.size() - suffix.size());
    return option;
}

bool CheckPortDevice(const char* port, const std::string& option, std::string& err)
{
    std::string device = PortDevice(option);
    if (device.empty()) return true;
    // O_NOCTTY keeps the terminal from becoming this process's controlling one; O_NONBLOCK keeps
    // open from waiting for a carrier signal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        err = std::string(port) + " cannot open " + device + ": " + std::strerror(errno);
        return false;
    }
    bool tty = ::isatty(fd);
    ::close(fd);
    if (!tty)
    {
        err = std::string(port) + " " + device + " is not a serial device";
        return false;
    }
    return true;
}
