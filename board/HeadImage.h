#pragma once
// A detector head's 2048-byte EEPROM image, built from a description so that heads
// are authored as data. The layout, encodings and checksum are the ones the
// instrument decodes: big-endian 16-bit values and IEEE floats, fixed-width texts,
// responsivities as 16-bit compact floats sharing one exponent byte per table, and a
// ones'-complement byte checksum at offset 633.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace board
{
constexpr std::size_t kHeadImageSize = 2048;

struct HeadPoint
{
    int wavelength = 0;           // nm; the first point is the start wavelength
    float responsivity = 1.0f;    // plain table
    float attResponsivity = 1.0f; // attenuated table (written only with an attenuator)
};

struct HeadDescription
{
    int family = 1;    // 1..5
    std::string model; // texts in UTF-8, stored in the system code page
    std::string serial;
    std::string attSerial; // empty: no attenuator
    std::string calDate;
    std::string units = "W";
    std::string attUnits = "W";
    int startWavelength = 190;  // nm
    int endWavelength = 2550;   // nm
    float riseTime = -1.0f;     // s
    float timeConstant = -1.0f; // s, as the instrument shows it (stored / 0.33377835)
    float area = 1.0f;          // cm^2
    float satLevel = 0.001f;
    float fallTime = -1.0f;
    float impedance = -1.0f;
    float calTemperature = 25.0f; // degrees C, stored in tenths
    std::uint16_t configuration = 0;
    float rdbkThermCoeffs[3] = {0.0f, 0.0f, 0.0f};
    float rdbkThermResistance = 0.0f;
    float coolThermResistance = 0.0f;
    float coolSetpoint = 0.0f; // degrees C, stored in tenths
    float coolThermCoeffs[3] = {0.0f, 0.0f, 0.0f};
    int pidGains[3] = {0, 0, 0};
    float coolCurrentLimit = 0.0f;
    std::vector<HeadPoint> table; // at most 255 points, ascending, steps of 1..255 nm
};

// A description the image format cannot hold (too many points, a step outside
// 1..255 nm, responsivities whose exponents span more than the compact code allows).
class HeadImageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Builds the image with a good checksum. Unused bytes are 0xFF, as in a blank part.
// Texts longer than their field are cut to it.
std::vector<std::uint8_t> BuildHeadImage(const HeadDescription& head);

// The checksum over every byte but 633 and 634, as the instrument computes it.
std::int16_t HeadImageChecksum(const std::vector<std::uint8_t>& image);
// Stores that checksum at 633 (after the image was patched by hand).
void SealHeadImage(std::vector<std::uint8_t>& image);

// A plausible head of each family 1..5 (other values throw HeadImageError). Model
// names are neutral: none of them triggers a model-dependent rule of the instrument.
HeadDescription DefaultHead(int family);
} // namespace board
