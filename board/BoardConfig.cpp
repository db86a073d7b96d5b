/*
 * Turns a JSON text into a BoardConfig. Parsing starts from the default values and overwrites
 * those whose keys are present, so an absent key is no error, while a wrong type or an
 * out-of-range number stops the parse with a ConfigError. The helpers carry a key path such as
 * channels[1].light.power into the message. LoadBoardConfig chains the file read and the parse,
 * which can also be used apart.
 */
#include "board/BoardConfig.h"

#include <cmath>
#include "platform/fs/FileSystem.h"

#include <optional>

namespace board
{
namespace
{
// Callers carry on below a failed check without a return of their own, so this must keep throwing.
[[noreturn]] void Bad(const std::string& key, const std::string& what)
{
    throw ConfigError("board configuration: \"" + key + "\" " + what);
}

double Number(const json::Value& v, const std::string& key, double lo, double hi)
{
    if (!v.IsNumber()) Bad(key, "must be a number");
    const double d = v.AsNumber();
    if (d < lo || d > hi) Bad(key, "is out of range");
    return d;
}

// The range is tested before the cast, so the value fits an int. With limits 0 and 2, 3 is out of
// range and 1.5 is not a whole number.
int Integer(const json::Value& v, const std::string& key, int lo, int hi)
{
    const double d = Number(v, key, lo, hi);
    if (d != std::floor(d)) Bad(key, "must be a whole number");
    return static_cast<int>(d);
}

void ParseChannel(const json::Value& v, const std::string& key, ChannelConfig& ch)
{
    if (!v.IsObject()) Bad(key, "must be an object");
    if (const json::Value* head = v.Find("head"))
    {
        // An object describes a plugged head; null, like an absent key, leaves the channel without
        // one.
        if (head->IsObject())
            ch.head = *head;
        else if (!head->IsNull())
            Bad(key + ".head", "must be an object or null");
    }
    if (const json::Value* att = v.Find("attenuator"))
    {
        if (!att->IsBool()) Bad(key + ".attenuator", "must be true or false");
        ch.attenuator = att->AsBool();
    }
    if (const json::Value* light = v.Find("light"))
    {
        if (!light->IsObject()) Bad(key + ".light", "must be an object");
        if (const json::Value* p = light->Find("power"))
            ch.light.power = Number(*p, key + ".light.power", 0.0, 1e9);
        if (const json::Value* w = light->Find("wavelength"))
            ch.light.wavelength = Number(*w, key + ".light.wavelength", 0.0, 1e6);
        if (const json::Value* f = light->Find("frequency"))
            ch.light.frequency = Number(*f, key + ".light.frequency", 0.0, 2e7);
    }
}
} // namespace

BoardConfig ParseBoardConfig(const std::string& text)
{
    json::Value root;
    try
    {
        root = json::Parse(text);
    }
    catch (const json::ParseError& e)
    {
        throw ConfigError(std::string("board configuration: ") + e.what());
    }
    if (!root.IsObject()) throw ConfigError("board configuration: the document must be an object");

    BoardConfig cfg;
    if (const json::Value* v = root.Find("analogBoards"))
        cfg.analogBoards = Integer(*v, "analogBoards", 0, 2);
    if (const json::Value* v = root.Find("fpgaVersion"))
        cfg.fpgaVersion = static_cast<unsigned>(Integer(*v, "fpgaVersion", 0, 63));
    if (const json::Value* v = root.Find("channels"))
    {
        if (!v->IsArray()) Bad("channels", "must be an array");
        // Checked before the loop, since cfg.channels has just two slots. A single entry sets
        // channel A and leaves channel B at its defaults.
        if (v->AsArray().size() > 2) Bad("channels", "has more than two entries");
        for (std::size_t i = 0; i < v->AsArray().size(); ++i)
            ParseChannel(v->AsArray()[i], "channels[" + std::to_string(i) + "]", cfg.channels[i]);
    }
    return cfg;
}

std::string ReadBoardConfigFile(const std::string& path)
{
    std::string why;
    std::optional<std::string> text = platform::fs::ReadHostFile(path, kMaxConfigFile, &why);
    if (text) return *text;
    // The cause without the file's name, which the caller puts in front.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    // With the path bench.json, a cause of "bench.json: no access" has been cut to "no access" by
    // now; without a cause the path itself is named.
    throw ConfigError("board configuration: " + (why.empty() ? "cannot read " + path : why));
}

BoardConfig LoadBoardConfig(const std::string& path)
{
    return ParseBoardConfig(ReadBoardConfigFile(path));
}
} // namespace board
