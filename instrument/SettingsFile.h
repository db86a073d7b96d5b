#pragma once
// The text of the settings bins "\Flash\UsrCfg%d.txt" (0 the identity file, 1 the
// power-up settings, 2..5 user bins): "[SECTION]" lines, "key:\tvalue" lines ended by
// CR LF, and "End of File" last, in the system code page. Values are read by position.
#include "platform/text/CString.h"

#include <optional>
#include <string>
#include <string_view>

namespace settingsfile
{
constexpr std::string_view kEndOfFile = "End of File\r\n";
constexpr std::string_view kSystemHeader = "[SYSTEM]\r\n";
constexpr std::size_t kBinBufferSize = 0x2000;
constexpr std::size_t kDetBufferSize = 0x4000;
constexpr int kBins = 6;
constexpr int kChannels = 2;
constexpr int kCustomWavelengths = 8;
constexpr const char* kDefaultModel = "QUORVEX 6174-C";
// The instrument addresses the address command accepts.
constexpr int kAddressMin = 1;
constexpr int kAddressMax = 30;

// Takes values by position: skips to the next tab (the key), then takes the text up
// to the next CR (the value). Keys are never compared.
class CPositionReader
{
public:
    explicit CPositionReader(std::string_view text, std::size_t start = 0)
        : m_text(text), m_pos(start)
    {
    }
    // The next value, or nothing once no complete line is left.
    std::optional<std::string_view> Next();

private:
    std::string_view m_text;
    std::size_t m_pos;
};

// The longest identity value (model, serial number) that bin 0 gives back whole.
constexpr std::size_t kIdentityMax = 99;
// True when the text can be the value of one line of a file: no control character
// (a line break would move every later line) and at most maxBytes in the system code
// page.
bool IsLineValue(const CString& text, std::size_t maxBytes);

// Decimal conversions of the files: leading white space skipped, a text that is not
// a number gives 0; integers saturate; floats are decimal only (no "nan", "inf").
int ToInt(std::string_view value);
double ToDouble(std::string_view value);

// The "[SYSTEM]" section. A restore fills only the lines it found; a value outside
// what the program can hold, or what the line's command accepts, is replaced by that
// line's default (and said on the debug output).
struct SSystemSection
{
    struct SChannel
    {
        std::optional<float> multiplier1, offset1Scaled, multiplier2;
        std::optional<int> offset1Prefix;
    };
    std::optional<CString> model, serialNumber;
    std::optional<int> beeperEnabled, brightness, echo, address, analogChannels, colorScheme,
        measView, primaryChannel;
    std::optional<unsigned int> customWavelength[kCustomWavelengths];
    SChannel channel[kChannels];
    std::optional<int> acBacklightPower;

    // Every line at the data map's initial value.
    static SSystemSection Defaults();
};

// The section's text (system code page) with the channel blocks of the first
// analogChannels channels; every field must be set.
std::string ComposeSystemSection(const SSystemSection& s);
// Parses the section from its header on; no header: nothing is set.
SSystemSection ParseSystemSection(std::string_view text);
// The identity lines of bin 0, found by key.
struct SIdentity
{
    CString model;
    std::optional<CString> serialNumber;
    std::optional<int> address;
};
SIdentity ParseIdentity(std::string_view text);
} // namespace settingsfile
