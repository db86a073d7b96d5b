#include "instrument/SettingsFile.h"

#include "platform/kernel/Kernel.h"
#include "platform/text/CodePage.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace settingsfile
{
std::optional<std::string_view> CPositionReader::Next()
{
    const std::size_t tab = m_text.find('\t', m_pos);
    if (tab == std::string_view::npos) return std::nullopt;
    const std::size_t cr = m_text.find('\r', tab + 1);
    if (cr == std::string_view::npos) return std::nullopt;
    m_pos = cr + 1;
    return m_text.substr(tab + 1, cr - tab - 1);
}

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t SkipSpace(std::string_view v)
{
    std::size_t i = 0;
    while (i < v.size() && IsSpace(v[i]))
        ++i;
    return i;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool IsLineValue(const CString& text, std::size_t maxBytes)
{
    for (wchar_t c : text.str())
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return cp1252::FromWide(text.str()).size() <= maxBytes;
}

int ToInt(std::string_view v)
{
    std::size_t i = SkipSpace(v);
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && IsDigit(v[i]); ++i)
    {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

double ToDouble(std::string_view v)
{
    // Accept only [sign] digits [. digits] [e [sign] digits], as a decimal conversion.
    std::size_t i = SkipSpace(v);
    const std::size_t start = i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < v.size() && IsDigit(v[i]))
        ++i, ++digits;
    if (i < v.size() && v[i] == '.')
    {
        ++i;
        while (i < v.size() && IsDigit(v[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    std::size_t end = i;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E'))
    {
        std::size_t j = i + 1;
        if (j < v.size() && (v[j] == '+' || v[j] == '-')) ++j;
        if (j < v.size() && IsDigit(v[j]))
        {
            while (j < v.size() && IsDigit(v[j]))
                ++j;
            end = j;
        }
    }
    const std::string number(v.substr(start, end - start));
    return std::strtod(number.c_str(), nullptr);
}

namespace
{
constexpr unsigned int kDefaultWavelengths[kCustomWavelengths] = {458,  670,  800,  809,
                                                                  1152, 1535, 1570, 1910};

// Defaults of the lines that name something the program indexes or counts.
constexpr int kDefaultAnalogChannels = 1;
constexpr int kDefaultPrimaryChannel = 0;
constexpr int kDefaultBrightness = 6;
constexpr int kDefaultPrefix = 5;
constexpr int kDefaultBacklightPower = 1;

int InRange(int v, int lo, int hi, int fallback)
{
    return v >= lo && v <= hi ? v : fallback;
}

// A restored value its own command would refuse: the setting's default, said on the
// debug output.
int Checked(const char* key, int v, int lo, int hi, int fallback)
{
    if (v >= lo && v <= hi) return v;
    CString msg;
    msg.Format(L"Restored %s %d refused, %d used\n", key, v, fallback);
    OutputDebugString(msg);
    return fallback;
}

std::optional<float> FloatOr(std::string_view v, float fallback)
{
    const double d = ToDouble(v);
    const float f = static_cast<float>(d);
    return std::isfinite(f) ? f : fallback;
}

std::string ToText(const CString& s)
{
    return cp1252::FromWide(s.str());
}

// A line break inside a text would move every later line of the file.
CString OneLine(const CString& s)
{
    CString t = s;
    t.Replace(L'\r', L' ');
    t.Replace(L'\n', L' ');
    return t;
}
} // namespace

SSystemSection SSystemSection::Defaults()
{
    SSystemSection s;
    s.model = CString(kDefaultModel);
    s.serialNumber = CString("P1001");
    s.beeperEnabled = 1;
    s.brightness = kDefaultBrightness;
    s.echo = 1;
    s.address = 1;
    s.analogChannels = kDefaultAnalogChannels;
    s.colorScheme = 0;
    s.measView = 100;
    s.primaryChannel = kDefaultPrimaryChannel;
    for (int i = 0; i < kCustomWavelengths; ++i)
        s.customWavelength[i] = kDefaultWavelengths[i];
    for (auto& c : s.channel)
    {
        c.multiplier1 = 1.0f;
        c.offset1Scaled = 0.0f;
        c.offset1Prefix = kDefaultPrefix;
        c.multiplier2 = 1.0f;
    }
    s.acBacklightPower = kDefaultBacklightPower;
    return s;
}

std::string ComposeSystemSection(const SSystemSection& s)
{
    CString t;
    CString line;
    t += L"[SYSTEM]\r\n";
    line.Format(L"Model:\t%s\r\n", OneLine(s.model.value()));
    t += line;
    line.Format(L"Ser. Number:\t%s\r\n", OneLine(s.serialNumber.value()));
    t += line;
    line.Format(L"Beeper Enabled:\t%d\r\n", s.beeperEnabled.value());
    t += line;
    line.Format(L"Display Brightness:\t%d\r\n", s.brightness.value());
    t += line;
    line.Format(L"Echo Enabled:\t%d\r\n", s.echo.value());
    t += line;
    line.Format(L"Instrument Address:\t%d\r\n", s.address.value());
    t += line;
    // A count the program cannot hold is written as the default, with its blocks.
    const int channels = InRange(s.analogChannels.value(), 0, kChannels, kDefaultAnalogChannels);
    line.Format(L"Analog Channels:\t%d\r\n", channels);
    t += line;
    t += L"TEC Channels:\t0\r\n";
    line.Format(L"Color Scheme:\t%d\r\n", s.colorScheme.value());
    t += line;
    line.Format(L"Meas. View:\t%d\r\n", s.measView.value());
    t += line;
    line.Format(L"Primary Channel:\t%d\r\n", s.primaryChannel.value());
    t += line;
    for (int i = 0; i < kCustomWavelengths; ++i)
    {
        line.Format(L"Custom Wavelength. %d:\t%d\r\n", i, s.customWavelength[i].value());
        t += line;
    }
    for (int c = 0; c < channels; ++c)
    {
        const auto& ch = s.channel[c];
        line.Format(L"Multiplier1-%d:\t%E\r\n", c, ch.multiplier1.value());
        t += line;
        line.Format(L"Offset1-%d:\t%E\r\n", c, ch.offset1Scaled.value());
        t += line;
        line.Format(L"Offset1UnitPrefixIndex %d:\t%d\r\n", c, ch.offset1Prefix.value());
        t += line;
        line.Format(L"Multiplier2-%d:\t%E\r\n", c, ch.multiplier2.value());
        t += line;
    }
    line.Format(L"AC Backlight Power:\t%d\r\n", s.acBacklightPower.value());
    t += line;
    return ToText(t);
}

SSystemSection ParseSystemSection(std::string_view text)
{
    SSystemSection s;
    const std::size_t header = text.find(kSystemHeader);
    if (header == std::string_view::npos) return s;
    CPositionReader r(text, header + kSystemHeader.size());
    const SSystemSection d = SSystemSection::Defaults();

    // Each step takes one line; the first missing line ends the section.
    auto text_ = [&](std::optional<CString>& out)
    {
        auto v = r.Next();
        if (v) out = CString(cp1252::ToWide(*v));
        return v.has_value();
    };
    auto int_ = [&](std::optional<int>& out, const char* key, int lo, int hi, int fallback)
    {
        auto v = r.Next();
        if (v) out = Checked(key, ToInt(*v), lo, hi, fallback);
        return v.has_value();
    };
    auto any_ = [&](std::optional<int>& out) { return int_(out, "", INT_MIN, INT_MAX, 0); };
    auto float_ = [&](std::optional<float>& out, float fallback)
    {
        auto v = r.Next();
        if (v) out = FloatOr(*v, fallback);
        return v.has_value();
    };

    // Each value within what its command accepts (beeper, brightness, echo, address).
    if (!text_(s.model) || !text_(s.serialNumber) ||
        !int_(s.beeperEnabled, "Beeper Enabled", 0, 1, *d.beeperEnabled) ||
        !int_(s.brightness, "Display Brightness", 0, 7, *d.brightness) ||
        !int_(s.echo, "Echo Enabled", 0, 1, *d.echo) ||
        !int_(s.address, "Instrument Address", kAddressMin, kAddressMax, *d.address))
        return s;
    auto channels = r.Next();
    if (!channels) return s;
    // A count the program cannot hold is not applied: the instrument keeps the count
    // it has (at start-up the one of its identity file), so a damaged line cannot take
    // a fitted channel away. 0 is an instrument without boards, when the line says so
    // (a text that is no number also reads as 0). The blocks that follow are those the
    // writer wrote, so a bin of an instrument without boards keeps its positions.
    const int written = ToInt(*channels);
    if ((written >= 1 && written <= kChannels) || (written == 0 && *channels == "0"))
        s.analogChannels = written;
    const int blocks = InRange(written, 0, kChannels, *d.analogChannels);
    if (!r.Next()) return s; // TEC channels: read and ignored
    if (!any_(s.colorScheme) || !any_(s.measView) ||
        !int_(s.primaryChannel, "Primary Channel", 0, kChannels - 1, *d.primaryChannel))
        return s;
    for (int i = 0; i < kCustomWavelengths; ++i)
    {
        auto v = r.Next();
        if (!v) return s;
        s.customWavelength[i] = static_cast<unsigned int>(ToInt(*v));
    }
    for (int c = 0; c < blocks; ++c)
    {
        auto& ch = s.channel[c];
        if (!float_(ch.multiplier1, 1.0f) || !float_(ch.offset1Scaled, 0.0f) ||
            !int_(ch.offset1Prefix, "Offset1UnitPrefixIndex", 0, 9, kDefaultPrefix) ||
            !float_(ch.multiplier2, 1.0f))
            return s;
    }
    int_(s.acBacklightPower, "AC Backlight Power", 0, 4, *d.acBacklightPower);
    return s;
}

namespace
{
// The text after key up to the next CR (or the end), at most 99 characters.
std::optional<std::string_view> ValueOfKey(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view v = text.substr(at + key.size());
    v = v.substr(0, std::min(v.find('\r'), v.size()));
    return v.substr(0, std::min<std::size_t>(v.size(), kIdentityMax));
}
} // namespace

SIdentity ParseIdentity(std::string_view text)
{
    SIdentity id;
    auto model = ValueOfKey(text, "Model:\t");
    id.model = model ? CString(cp1252::ToWide(*model)) : CString(kDefaultModel);
    if (auto serial = ValueOfKey(text, "Ser. Number:\t"))
        id.serialNumber = CString(cp1252::ToWide(*serial));
    if (auto address = ValueOfKey(text, "Instrument Address:\t"))
        id.address = Checked("Instrument Address", ToInt(*address), kAddressMin, kAddressMax,
                             *SSystemSection::Defaults().address);
    return id;
}
} // namespace settingsfile
