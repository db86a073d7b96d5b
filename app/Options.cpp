#include "Options.h"

#include <cstring>

bool ParseOptions(int argc, char** argv, AppOptions& opts, std::string& err)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                err = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--data") { if (!value(opts.dataDir)) return false; }
        else if (a == "--board") { if (!value(opts.boardFile)) return false; }
        else if (a == "--com1") { if (!value(opts.com1)) return false; }
        else if (a == "--com2") { if (!value(opts.com2)) return false; }
        else if (a == "--com5") { if (!value(opts.com5)) return false; }
        else if (a == "--window") opts.window = true;
        else if (a == "--headless") opts.window = false;
        else
        {
            err = "unknown option " + a;
            return false;
        }
    }
    return true;
}
