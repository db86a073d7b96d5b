#pragma once
// Model of one channel's analog path: light on the head, the head's responsivity, the
// amplifier mode and range set on the port expanders, the analog board's own gain and
// offset, and a 16-bit ADC that saturates at both ends. It fills the sample words of
// an acquisition page the way the FPGA does.
#include "board/HeadImage.h"

#include <cstdint>
#include <vector>

namespace board
{
// Acquisition page layout (32-bit words).
constexpr int kPageSamples = 250;
constexpr int kPageSequenceWord = 250;
constexpr int kPageThermistorWord = 249;
constexpr std::uint32_t kPeakMarker = 1u << 16;
constexpr std::uint32_t kBaselineMarker = 1u << 18;
constexpr std::uint32_t kTriggerInput = 1u << 19;

// FPGA input select values.
constexpr int kInputNormal = 0;
constexpr int kInputPulse = 5;
constexpr int kInputThermistor = 6;

// The light that falls on a head.
struct LightInput
{
    double wavelength = 0.0;   // nm; 0 = the head's first table point
    double power = 0.0;        // W, continuous
    double pulseEnergy = 0.0;  // J per pulse
    double pulseRate = 0.0;    // Hz; 0 = no pulses
    double noise = 0.0;        // W rms on each sample (J rms on each pulse)
    double temperature = 25.0; // head temperature, degrees C (read-back thermistor)
    bool trigger = false;      // level of the external trigger input
};

// Amplifier mode (0 current, 1 voltage) and range decoded from the expanders.
struct AmplifierSetting
{
    int ampMode = 0;
    int range = 0;
    bool valid = false;
};
AmplifierSetting DecodeAmplifier(std::uint8_t u23, std::uint8_t u25, std::uint8_t u26);
// Attenuator bit of U22 (bit 7 of the input port): clear while the attenuator is in.
bool AttenuatorIn(std::uint8_t u22Input);

// The analog board's real transfer: analog value = count x gain + offset, per range.
struct AnalogCalibration
{
    double voltGain[8];
    double voltOffset[8];
    double currGain[8];
    double currOffset[8];
    double pulseGain;
};
// The board that the default calibration text describes.
AnalogCalibration DefaultCalibration();

// The head's responsivity at a wavelength (A/W or V/W; V/J for energy heads), by
// straight lines between table points; the ends extend the outer segments.
double HeadResponsivity(const HeadDescription& head, double wavelength, bool attenuated);

// What the analog path needs of a plugged head, read back from its EEPROM image
// (family, time constant, responsivity tables, thermistor coefficients).
struct HeadOptics
{
    bool valid = false;
    int family = 0;
    double timeConstant = 0.0; // s, as the instrument derives it
    bool attenuator = false;   // an attenuator is fitted (its serial number is set)
    float thermCoeffs[3] = {0.0f, 0.0f, 0.0f};
    std::vector<HeadPoint> table;
};
HeadOptics DecodeHeadOptics(const std::vector<std::uint8_t>& image);
HeadDescription ToDescription(const HeadOptics& optics);

// An analog value (A or V) into an ADC count, saturating at 0 and 65535; an invalid
// amplifier setting reads mid-scale.
std::uint16_t CountOf(double analog, const AnalogCalibration& cal, const AmplifierSetting& amp);

// Count of the read-back thermistor word for a head temperature, the inverse of the
// instrument's Steinhart-Hart formula with the coefficients it will use.
std::uint16_t ThermistorCount(double celsius, const float coeffs[3]);

// Everything a window of samples depends on.
struct FrontEndSetup
{
    LightInput light;
    double responsivity = 0.0; // at the light's wavelength, attenuator applied
    int polarity = 1;          // -1 for heads that drive the amplifier negative
    double timeConstant = 0.0; // s; a thermal head's first-order lag, 0 = none
    AmplifierSetting amp;
    AnalogCalibration cal = DefaultCalibration();
    int inputSelect = kInputNormal;
};

// Standard normal numbers, cheap enough for every sample of a page: a 64-bit mixing
// generator whose two 32-bit halves make a point of the square, and the polar method,
// which turns each point inside the unit circle into two.
class NormalSource
{
public:
    explicit NormalSource(std::uint64_t seed) : m_state(seed) {}
    double operator()();

private:
    std::uint64_t Next();

    std::uint64_t m_state;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

class AnalogFrontEnd
{
public:
    explicit AnalogFrontEnd(std::uint32_t seed = 1);

    // Fills n sample words (count and status bits) of the window that starts at t0
    // seconds, dt seconds per sample. Pulses are placed by the pulse rate from time 0.
    void FillSamples(const FrontEndSetup& setup, double t0, double dt, std::uint32_t* words, int n);

    // Counts between pulses in pulse mode sit at the analog zero; a pulse's peak sample
    // carries -(energy x responsivity) / pulse gain, marked, after a baseline marker.
    static constexpr int kBaselineLead = 2;

    // Power seen by the head after its thermal lag (W).
    double LaggedPower() const { return m_lagged; }

private:
    double Noise(double rms);

    NormalSource m_normal;
    double m_lagged = 0.0;
    bool m_lagStarted = false;
};
} // namespace board
