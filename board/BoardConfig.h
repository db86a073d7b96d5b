#pragma once
// The simulated board's configuration (board.json): which analog boards are fitted,
// which head sits on each channel and what light falls on it. See README.md.
#include "board/Json.h"

#include <array>
#include <optional>
#include <string>

namespace board
{
class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Light
{
    double power = 0.0;      // W falling on the head
    double wavelength = 0.0; // nm
    double frequency = 0.0;  // Hz of the pulse train; 0 = continuous
    bool operator==(const Light&) const = default;
};

struct ChannelConfig
{
    // The head's description (an object) when one is plugged in; its keys are read by
    // the head-image builder.
    std::optional<json::Value> head;
    bool attenuator = false; // the head's attenuator switch is in
    Light light;
};

struct BoardConfig
{
    int analogBoards = 2;        // 0..2: channel A's board, then channel B's
    unsigned fpgaVersion = 0x1A; // six bits; the board revision is its top three
    std::array<ChannelConfig, 2> channels;
};

// Parses a configuration text; unknown keys are left for other parts of the board.
// Throws ConfigError (with the key at fault) on a malformed text or a bad value.
BoardConfig ParseBoardConfig(const std::string& text);
// A board description never comes near this size.
constexpr std::size_t kMaxConfigFile = 4u << 20;
// The text of a configuration file: a regular file (no link below the data folder, no
// FIFO or device) of at most kMaxConfigFile bytes; ConfigError otherwise.
std::string ReadBoardConfigFile(const std::string& path);
// Reads and parses a file; a missing file is an error.
BoardConfig LoadBoardConfig(const std::string& path);
} // namespace board
