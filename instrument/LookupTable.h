#pragma once
// Per-channel working record of the measurement thread: the settings snapshot of each
// interrupt, the range table, unit conversion, mode state, the thermal prediction filter
// and a short history of raw counts.
#include "platform/kernel/Relaxed.h"
#include "platform/kernel/Types.h"

#include <array>
#include <cfloat>

class CLookupTable
{
public:
    static constexpr int kRanges = 8;
    static constexpr int kRmsRingSize = 2000;
    static constexpr int kHistorySize = 50;
    // The history minimum looks at the 45 newest counts only.
    static constexpr int kHistoryMinSpan = 45;

    // Ring of fixed size, newest entry at head (-1 = empty); Add wraps from the last
    // index back to 0.
    template <typename T, int N> struct CircBuff
    {
        std::array<T, N> data{};
        int head = -1;
        void Init()
        {
            data.fill(T{});
            head = -1;
        }
        void Add(T value)
        {
            if (head >= N - 1) head = -1;
            ++head;
            data[static_cast<size_t>(head)] = value;
        }
    };

    // The channel's table (channel 0 or 1), created on first call; null for another channel.
    static CLookupTable* GetInstance(int channel);

    explicit CLookupTable(int channel);
    virtual ~CLookupTable() = default;

    // Clears the mode accumulators; arms the table (and restarts the extremes) when it
    // was not armed.
    void ResetStatistics();

    // Range thresholds and nominal full scales from the table's amplifier mode, the
    // channel's MODE and the channel's analog-board calibration.
    void ComputeRangeTable();
    // The same with the inputs given: gain/offset are the board's values for the
    // amplifier in use (null: an ideal board).
    void ComputeRangeTable(int mode, const double* gain, const double* offset);

    // Displayed full scales of ranges 0-7, handed to CDataManager::SetRangeFullScale.
    void UpdateFullScalesRaw();
    void UpdateFullScalesVolts();
    void UpdateFullScalesPower();
    void UpdateFullScalesDensity();
    void UpdateFullScalesDbm();
    void UpdateFullScalesSun();
    // Picks the update by unit code (what housekeeping does after a change).
    void UpdateFullScales(int units);

    enum class FullScaleKind
    {
        Raw,
        Power,
        Density,
        Dbm,
        Sun
    };
    // The displayed full scale of range r without storing it.
    float FullScale(FullScaleKind kind, int r) const;

    // Amperes or volts into the unit, with the snapshot's responsivity and spot size.
    // A reading that cannot be formed (zero responsivity or spot size) is FLT_MAX.
    float ConvertUnits(float value, int units) const;

    // Thermal prediction and smoothing of one thermopile value (once per interrupt).
    float ProcessValue(int channel, float x);
    // The same with the channel's settings given.
    float ProcessValue(double x, bool predict, bool rangeing, int thermopileType);
    // Prediction and smoothing start again as if x had been steady: the next value
    // of x gives x (a new unit's values are not smoothed with the old unit's).
    void RestartPrediction(double x);

    // Smallest of the 45 newest counts of the history.
    unsigned short GetHistoryMin() const;
    void AddHistory(unsigned short count) { m_history.Add(count); }

    // identity
    int m_channel;

    // applied copies (housekeeping)
    int m_appliedAmpMode = 0;
    int m_appliedUnits = 0;
    int m_appliedMode = 0;
    int m_appliedWavelength = 0;
    float m_appliedResponsivity = 0.0f;
    float m_appliedSpotSize = 0.0f;
    BYTE m_applied = 0;

    // snapshot (measurement thread, every interrupt; housekeeping writes the first six
    // and reads them back for the range table and the full scales)
    Relaxed<int> m_ampMode = 0;
    Relaxed<WORD> m_units = 0;
    Relaxed<int> m_mode = 0;
    Relaxed<WORD> m_wavelength = 0;
    Relaxed<float> m_responsivity = 1.0f;
    Relaxed<float> m_spotSize = 1.0f;
    float m_refValue = 0.0f;
    float m_zeroOffset = 0.0f;
    WORD m_range = 0;
    int m_detectorType = 0;
    float m_rmsFreq = 0.0f;
    UINT m_rmsWindow = 0;
    float m_multiplier1 = 1.0f;
    float m_offset1 = 0.0f;
    float m_multiplier2 = 1.0f;
    BYTE m_scalingActive = 0;
    float m_overRangeLimit = 0.0f;
    // The unit of the readings in the channel's filters (measurement thread only),
    // kNoUnits before the first pass.
    static constexpr WORD kNoUnits = 0xFFFF;
    WORD m_filteredUnits = kNoUnits;

    // range table
    std::array<float, kRanges> m_nominalFullScale{};
    std::array<float, kRanges> m_fullScale{};
    std::array<WORD, kRanges> m_upThreshold{};
    std::array<WORD, kRanges> m_downThreshold{};

    // mode state (ResetStatistics runs on the command, key and housekeeping threads;
    // housekeeping also restarts the extremes)
    Relaxed<double> m_accumulator = 0.0;
    Relaxed<UINT> m_passCounter = 0;
    Relaxed<UINT> m_stopTimeCounter = 0;
    Relaxed<float> m_runningMax = -FLT_MAX;
    Relaxed<float> m_runningMin = FLT_MAX;
    Relaxed<float> m_heldMax = 0.0f;
    Relaxed<float> m_heldMin = 0.0f;
    WORD m_trigBit = 0;
    WORD m_prevTrigBit = 0;
    WORD m_peakFlag = 0;
    WORD m_baselineFlag = 0;
    Relaxed<BYTE> m_armed = 0;
    BYTE m_stopPending = 0;

    // prediction filter (in RMS mode P/Q carry the high-pass input and output)
    double m_K = 0.0;
    double m_X = 0, m_Xp = 0, m_Y = 0, m_Yp = 0;
    double m_D1 = 0, m_D1p = 0, m_F1 = 0, m_F1p = 0;
    double m_D2 = 0, m_D2p = 0, m_F2 = 0, m_F2p = 0;
    double m_P = 0, m_Pp = 0, m_Q = 0, m_Qp = 0;
    double m_M = 0;
    BYTE m_engaged = 0;
    double m_S = 1.0;

    // RMS ring
    std::array<double, kRmsRingSize> m_rmsRing{};
    Relaxed<UINT> m_rmsOldest = 0;
    Relaxed<UINT> m_rmsNewest = 0;
    Relaxed<UINT> m_rmsCount = 0;

    Relaxed<float> m_pulseScale = 0.0f; // also set by the pulse calibration command

    CircBuff<unsigned short, kHistorySize> m_history;

private:
    void StoreFullScales(FullScaleKind kind);
};
