/*
 * Builds a HeadDescription from the JSON object of a head. HeadFromJson takes the defaults of the
 * head's family, then overwrites them key by key, with Number, Integer, Text and Point checking
 * the values. A value of the wrong type or out of range throws ConfigError naming the key, and
 * unknown keys are passed over.
 */
#include "board/HeadConfig.h"

#include "board/BoardConfig.h"

#include <cmath>

namespace board
{
namespace
{
[[noreturn]] void Bad(const std::string& key, const char* why)
{
    throw ConfigError("head." + key + ": " + why);
}

double Number(const json::Value& v, const std::string& key, double lo, double hi)
{
    if (!v.IsNumber()) Bad(key, "must be a number");
    double d = v.AsNumber();
    // The isfinite test is needed because NaN compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(d) || d < lo || d > hi) Bad(key, "out of range");
    return d;
}

int Integer(const json::Value& v, const std::string& key, double lo, double hi)
{
    double d = Number(v, key, lo, hi);
    if (d != std::floor(d)) Bad(key, "must be a whole number");
    return static_cast<int>(d);
}

std::string Text(const json::Value& v, const std::string& key)
{
    if (!v.IsString()) Bad(key, "must be a text");
    return v.AsString();
}

// Errors name the entry, as in "head.table[2]: out of range". The limits of 1e30 fit in a float,
// so the narrowing cannot overflow.
HeadPoint Point(const json::Value& v, size_t i)
{
    std::string key = "table[" + std::to_string(i) + "]";
    // [wavelength, responsivity] or [wavelength, responsivity, attenuated responsivity]
    if (!v.IsArray() || v.AsArray().size() < 2 || v.AsArray().size() > 3)
        Bad(key, "must be [nm, A/W] or [nm, A/W, attenuated A/W]");
    const auto& a = v.AsArray();
    HeadPoint p;
    p.wavelength = Integer(a[0], key, 1, 65535);
    p.responsivity = static_cast<float>(Number(a[1], key, -1e30, 1e30));
    // With two values the attenuated responsivity equals the plain one: [900, 0.5] gives 0.5 for
    // both.
    p.attResponsivity = a.size() == 3 ? static_cast<float>(Number(a[2], key, -1e30, 1e30))
                                      : p.responsivity;
    return p;
}
} // namespace

HeadDescription HeadFromJson(const json::Value& head)
{
    if (!head.IsObject()) Bad("", "must be an object");
    int family = 1;
    // Read ahead of the loop because the defaults depend on it. Found later among the other keys,
    // it would wipe out values already set.
    if (const json::Value* f = head.Find("family")) family = Integer(*f, "family", 1, 5);
    HeadDescription d = DefaultHead(family);
    for (const auto& [key, v] : head.Members())
    {
        if (key == "family") continue;
        else if (key == "model") d.model = Text(v, key);
        else if (key == "serial") d.serial = Text(v, key);
        else if (key == "attSerial") d.attSerial = Text(v, key);
        else if (key == "calDate") d.calDate = Text(v, key);
        else if (key == "units") d.units = Text(v, key);
        else if (key == "attUnits") d.attUnits = Text(v, key);
        else if (key == "startWavelength") d.startWavelength = Integer(v, key, 1, 65535);
        else if (key == "endWavelength") d.endWavelength = Integer(v, key, 1, 65535);
        else if (key == "riseTime") d.riseTime = static_cast<float>(Number(v, key, -1, 1e6));
        else if (key == "timeConstant") d.timeConstant = static_cast<float>(Number(v, key, -1, 1e6));
        else if (key == "area") d.area = static_cast<float>(Number(v, key, 0, 1e6));
        else if (key == "satLevel") d.satLevel = static_cast<float>(Number(v, key, -1, 1e30));
        else if (key == "configuration") d.configuration = static_cast<std::uint16_t>(Integer(v, key, 0, 65535));
        else if (key == "calTemperature") d.calTemperature = static_cast<float>(Number(v, key, -100, 300));
        else if (key == "table")
        {
            if (!v.IsArray()) Bad(key, "must be an array");
            // A given table replaces the default points entirely; the two are never merged.
            d.table.clear();
            for (size_t i = 0; i < v.AsArray().size(); ++i) d.table.push_back(Point(v.AsArray()[i], i));
            // The first point sets the start wavelength, so a table beginning at 400 gives 400.
            // Keys apply in the order Members() yields them: a startWavelength handled after the
            // table wins, and one handled before it is overwritten. An empty table changes neither
            // wavelength limit, and endWavelength is never derived from the table.
            if (!d.table.empty()) d.startWavelength = d.table.front().wavelength;
        }
        // Other keys are left for later parts of the board.
    }
    return d;
}
} // namespace board
