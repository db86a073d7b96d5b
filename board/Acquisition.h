#pragma once
// The FPGA's acquisition side. Before each measurement interrupt it fills the older
// half of each enabled channel's page pair: 250 samples from the channel's analog
// front end (with the pulse-peak, baseline and trigger-input bits), the thermistor
// word while the input select asks for it, and the sequence word that tells the
// program which half is fresh; it also sets the period counter from the light's
// pulse rate. Then the board raises system interrupt 30.
//
// Two drives: real time (an interrupt every millisecond on average) and lock step
// (Fire: each interrupt returns once the program's measurement thread waits again).
#include "board/AnalogFrontEnd.h"
#include "board/Board.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

namespace board
{
class Acquisition
{
public:
    static constexpr double kSamplePeriod = 4e-6; // 250 samples per 1 ms interrupt
    static constexpr double kInterruptPeriod = 1e-3;

    // Connects itself as the board's acquisition fill.
    explicit Acquisition(Board& board);
    // Stops the real-time drive and disconnects.
    ~Acquisition();
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    // Lock step: n interrupts; false as soon as one is not taken (no measurement
    // thread registered).
    bool Fire(unsigned n = 1);
    // Real time: one interrupt per millisecond until StopRealTime, in bursts of up to
    // kBatch, filled and raised within the measurement thread's waits.
    static constexpr int kBatch = 10;
    void StartRealTime();
    void StopRealTime();
    bool RealTime() const { return m_realTime.load(); }

    // Interrupts filled so far.
    std::uint64_t Interrupts() const { return m_interrupts.load(); }

    // Back door, beyond the board's light: noise (W rms on each sample, J rms on each
    // pulse), the head's temperature, the external trigger input, and the analog
    // board's own transfer (the default board unless set).
    void SetNoise(int channel, double rms);
    void SetHeadTemperature(int channel, double celsius);
    void SetTrigger(int channel, bool level);
    void SetCalibration(int channel, const AnalogCalibration& cal);

    // The acquisition's keys of board.json, beside the board's own: per channel
    // "light": {"noise": W rms (J rms per pulse)} and "temperature": the head's
    // degrees C. Parse throws ConfigError naming the key at fault; other keys are
    // ignored, and an absent key takes its default.
    struct Inputs
    {
        std::array<double, 2> noise{0.0, 0.0};
        std::array<double, 2> temperature{25.0, 25.0};
    };
    static Inputs ParseInputs(const std::string& boardJson);
    void Configure(const Inputs& inputs);
    void Configure(const std::string& boardJson) { Configure(ParseInputs(boardJson)); }

    // The setup the last fill used for a channel (tests).
    FrontEndSetup LastSetup(int channel) const;

    // One fill of both channels' pages (the board calls it before each interrupt).
    void Fill(Board& board);

private:
    struct Channel
    {
        AnalogFrontEnd frontEnd;
        double noise = 0.0;
        double temperature = 25.0;
        bool trigger = false;
        AnalogCalibration cal = DefaultCalibration();
        std::vector<std::uint8_t> image;     // the plugged head's image last decoded
        const HeadEeprom* imageOf = nullptr; // whose image, and at which change count
        std::uint64_t imageChanges = 0;
        HeadOptics optics;
        HeadDescription head;
        FrontEndSetup last;
        explicit Channel(std::uint32_t seed) : frontEnd(seed) {}
    };
    void FillChannel(Board& board, int ch, std::uint32_t control, std::uint32_t* page);

    Board& m_board;
    mutable std::mutex m_lock;
    Channel m_ch[2];
    std::uint32_t m_sequence = 0;
    std::array<std::uint32_t, kPageSamples> m_words{}; // a page's samples before they go out
    std::atomic<std::uint64_t> m_interrupts{0};
    std::atomic<bool> m_realTime{false};
    std::chrono::steady_clock::time_point m_next; // the next real-time interrupt
};
} // namespace board
