/*
 * Turns amplifier calibration and detector settings into the numbers one channel's measurements
 * are judged and shown by. The range table comes first: its nominal full scales feed the displayed
 * full scales, so it must be computed before UpdateFullScales. Both use the amplifier mode,
 * responsivity and spot size held in the table, which the measurement thread refreshes on each
 * pass. Separately, each thermopile value goes through ConvertUnits and then a recursive filter
 * that predicts the settled reading from its slope. That filter keeps its state in members, so its
 * calls must come once per pass and in order.
 */
#include "instrument/LookupTable.h"

#include "datamap/DataManager.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"

#include <cmath>

namespace
{
// Nominal gain and offset of an ideal board, per range.
constexpr double kVoltGain = 7.629510889728408e-8;
constexpr double kVoltOffset = -0.0024999999441206455;
// Range 5 leaves the decade series: count 0 is -130 V and count 65535 about +130 V, where another
// decade would give 250 V.
constexpr double kVoltGain5 = 0.003967346157878637;
constexpr double kVoltOffset5 = -130.0;
constexpr double kCurrGain = 7.629511036616118e-14;
constexpr double kCurrOffset = -2.4999999848063226e-9;

// 32767 x 0.97 / 0.08 (voltage) and 0.98 / 0.09 (current) of the half-scale count.
constexpr double kVoltUp = 31783.99093747139;
constexpr double kVoltDown = 2621.359941408038;
constexpr double kCurrUp = 32111.660624980927;
constexpr double kCurrDown = 2949.0301171839237;
constexpr double kPulseDivisor = 2.003999948501587;

constexpr WORD kModeZeroUp = 32111;
constexpr WORD kModeZeroDown = 2949;

constexpr int kVoltRanges = HighestRange(I2C_AMP_VOLTAGE) + 1;

WORD ToCount(double v)
{
    // Written as a negated test so that NaN also becomes 0. The final cast truncates: 31783.99
    // becomes 31783.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<WORD>(v);
}

// Prediction filter constants: k = 2000 x 1/(2 pi).
constexpr double kK = 2000.0 * 0.1591549431;
// Both pairs serve the recursion y = (x + xPrev - yPrev * A) / B, a first-order low-pass whose
// steady gain is (2 - A) / B = 1. At one step per millisecond kK means a time constant of about
// 0.16 s, and kA2/kB2 one of about 16 s.
constexpr double kA = 1.0 - kK;
constexpr double kB = 1.0 + kK;
constexpr double kA2 = 1.0 - 100.0 * kK;
constexpr double kB2 = 1.0 + 100.0 * kK;
} // namespace

CLookupTable* CLookupTable::GetInstance(int channel)
{
    // Both on the first call, from whichever thread asks first.
    static CLookupTable* const s_tables[2] = {new CLookupTable(0), new CLookupTable(1)};
    if (channel < 0 || channel > 1) return nullptr;
    return s_tables[channel];
}

CLookupTable::CLookupTable(int channel) : m_channel(channel)
{
    m_history.Init();
}

// The ring's old squares may stay: with sum, indices and count all at 0, a slot is rewritten
// before it is next subtracted. Single-shot modes clear m_armed after their reading, so this call
// lets them take another; a table still armed keeps its extremes.
void CLookupTable::ResetStatistics()
{
    m_accumulator = 0.0;
    m_passCounter = 0;
    m_stopTimeCounter = 0;
    m_rmsOldest = 0;
    m_rmsNewest = 0;
    m_rmsCount = 0;
    if (!m_armed)
    {
        m_armed = 1;
        m_runningMax = -FLT_MAX;
        m_runningMin = FLT_MAX;
    }
}

// Thresholds are moved so that switching happens at the same physical level on every board. If
// voltage range 0 is nominally 2.5 mV but this board reaches 2.6 mV at full count, the up
// threshold is 31783.99 * 2.5 / 2.6, stored as 30561.
void CLookupTable::ComputeRangeTable(int mode, const double* gain, const double* offset)
{
    if (mode == MODE_NONE)
    {
        for (int r = 0; r < kRanges; ++r)
        {
            m_upThreshold[r] = kModeZeroUp;
            m_downThreshold[r] = kModeZeroDown;
            m_nominalFullScale[r] = 0.0f;
        }
        return;
    }
    const bool voltage = m_ampMode != I2C_AMP_CURRENT;
    const int ranges = voltage ? kVoltRanges : kRanges;
    // Pulse readings are multiplied by a pulse scale, 2.004 in size by default, so the switching
    // counts shrink to match: 31783 becomes 15860 and 2621 becomes 1308.
    const double divisor = (voltage && IsPulseMode(mode)) ? kPulseDivisor : 1.0;
    double decade = 1.0;
    for (int r = 0; r < ranges; ++r, decade *= 10.0)
    {
        double ng, no;
        if (voltage)
        {
            ng = r < 5 ? kVoltGain * decade : kVoltGain5;
            no = r < 5 ? kVoltOffset * decade : kVoltOffset5;
        }
        else
        {
            ng = kCurrGain * decade;
            no = kCurrOffset * decade;
        }
        const double nf = ng * 65535.0 + no;
        double af = nf;
        if (gain && offset)
            af = gain[r] * 65535.0 + offset[r];
        // A blank or broken calibration would give a zero or negative span.
        if (!(af > 0.0) || !std::isfinite(af))
            af = nf;
        const double up = voltage ? kVoltUp : kCurrUp;
        const double down = voltage ? kVoltDown : kCurrDown;
        m_upThreshold[r] = ToCount(nf * up / af / divisor);
        m_downThreshold[r] = ToCount(nf * down / af / divisor);
        // The nominal value is kept, not the calibrated one, so displayed full scales do not vary
        // from board to board.
        m_nominalFullScale[r] = static_cast<float>(nf);
    }
}

// Returns 0 where no full scale can be formed, unlike ConvertUnits, which returns FLT_MAX. The
// caller must keep r within 0 to 7. For example, 2.5e-4 A at 0.5 A/W is 5e-4 W, or about -3 dBm;
// the factor 10 for suns reflects 1 sun = 0.1 W/cm2.
float CLookupTable::FullScale(FullScaleKind kind, int r) const
{
    const float nf = m_nominalFullScale[static_cast<size_t>(r)];
    const float R = m_responsivity;
    const float A = m_spotSize;
    float v = 0.0f;
    switch (kind)
    {
    case FullScaleKind::Raw:
        v = nf;
        break;
    case FullScaleKind::Power:
        v = R <= FLT_MIN ? 0.0f : nf * (1.0f / R);
        break;
    case FullScaleKind::Density:
        v = (R <= FLT_MIN || A <= FLT_MIN) ? 0.0f : nf * (1.0f / R) * (1.0f / A);
        break;
    case FullScaleKind::Dbm:
        // A range without a nominal full scale has no dBm value either.
        v = (R <= FLT_MIN || nf <= 0.0f) ? 0.0f : 10.0f * std::log10(nf / R) + 30.0f;
        break;
    case FullScaleKind::Sun:
        v = (R <= FLT_MIN || A <= FLT_MIN) ? 0.0f : nf * 10.0f * (1.0f / R) * (1.0f / A);
        break;
    }
    return std::isfinite(v) ? v : 0.0f;
}

void CLookupTable::UpdateFullScalesRaw() { StoreFullScales(FullScaleKind::Raw); }
void CLookupTable::UpdateFullScalesVolts() { StoreFullScales(FullScaleKind::Raw); }
void CLookupTable::UpdateFullScalesPower() { StoreFullScales(FullScaleKind::Power); }
void CLookupTable::UpdateFullScalesDensity() { StoreFullScales(FullScaleKind::Density); }
void CLookupTable::UpdateFullScalesDbm() { StoreFullScales(FullScaleKind::Dbm); }
void CLookupTable::UpdateFullScalesSun() { StoreFullScales(FullScaleKind::Sun); }

void CLookupTable::UpdateFullScales(int units)
{
    switch (units)
    {
    case UNITS_VOLTS:
        UpdateFullScalesVolts();
        break;
    case UNITS_WATTS:
    case UNITS_JOULES:
        UpdateFullScalesPower();
        break;
    case UNITS_WATTS_CM2:
    case UNITS_JOULES_CM2:
        UpdateFullScalesDensity();
        break;
    case UNITS_DBM:
        UpdateFullScalesDbm();
        break;
    case UNITS_SUN:
        UpdateFullScalesSun();
        break;
    // Units not listed, amperes among them, show the amplifier's own full scale.
    default:
        UpdateFullScalesRaw();
        break;
    }
}

// Callers compare the result with FLT_MAX to recognise an invalid reading, so that exact value
// must be kept. With 0.5 A/W and 2 cm2, 2e-3 A gives 4e-3 W, 2e-3 W/cm2 or 0.02 sun.
float CLookupTable::ConvertUnits(float value, int units) const
{
    const float R = m_responsivity;
    const float A = m_spotSize;
    float v = value;
    switch (units)
    {
    case UNITS_WATTS:
    case UNITS_JOULES:
        if (R <= FLT_MIN)
            return FLT_MAX;
        v = value / R;
        break;
    case UNITS_WATTS_CM2:
    case UNITS_JOULES_CM2:
        if (R <= FLT_MIN || A <= FLT_MIN)
            return FLT_MAX;
        v = (1.0f / R) / A * value;
        break;
    case UNITS_DBM:
    {
        if (R <= FLT_MIN)
            return FLT_MAX;
        float x = value;
        // Subtracting the zero offset can leave a value at or below 0, which has no logarithm. The
        // floor is applied before dividing by the responsivity: at R = 1 a photodiode bottoms out
        // near -109.6 dBm, any other head at 0 dBm.
        if (x < FLT_MIN)
            x = m_detectorType == DETECTOR_PHOTODIODE ? 1.1e-14f : 0.001f;
        v = 10.0f * std::log10(x / R) + 30.0f;
        break;
    }
    case UNITS_SUN:
        if (R <= FLT_MIN || A <= FLT_MIN)
            return FLT_MAX;
        v = (1.0f / R) / A * value * 10.0f;
        break;
    default:
        break;
    }
    // A tiny responsivity can still overflow the quotient.
    return std::isfinite(v) ? v : FLT_MAX;
}

// Y is the smoothed input, F1 its smoothed slope and F2 the smoothed slope of F1. A first-order
// sensor lags its input by time constant times slope, so P = Y + F1 * m_K estimates the final
// value: Y = 1, slope 0.5 per second and m_K = 2 s give 2.
float CLookupTable::ProcessValue(double x, bool predict, bool rangeing, int thermopileType)
{
    m_X = x;
    m_Y = (m_X + m_Xp - m_Yp * kA) / kB;
    if (!predict)
    {
        m_Xp = m_X;
        m_Yp = m_Y;
        return static_cast<float>(m_Y);
    }
    // The factor 1000 turns a difference between two passes, one millisecond apart, into a rate
    // per second.
    m_D1 = (m_Y - m_Yp) * 1000.0;
    m_F1 = (m_D1 + m_D1p - m_F1p * kA) / kB;
    m_D2 = (m_F1 - m_F1p) * 1000.0;
    m_F2 = (m_D2 + m_D2p - m_F2p * kA) / kB;

    if (!m_engaged)
    {
        // While idle, P and Q follow Y, so the smoothing starts from the current reading when
        // prediction engages.
        m_Q = m_Y;
        m_P = m_Y;
        if (m_F1 > 0.001)
        {
            m_engaged = 1;
            m_S = 1.0;
            m_M = 0.0;
        }
        else if (m_F1 < -0.001)
        {
            m_engaged = 1;
            m_S = -1.0;
            m_M = 0.0;
        }
    }
    else if (std::fabs(m_F1) < 1e-5 && !rangeing)
    {
        // Release needs a slope a hundred times smaller than engagement does, so the state does
        // not flicker around one limit. A range change holds it engaged.
        m_engaged = 0;
        m_P = m_Y;
    }
    else if (thermopileType == 1)
    {
        // m_M holds the strongest curvature against the direction of travel since engagement,
        // limited to 3 in size.
        if (m_S > 0)
        {
            if (m_F2 < m_M)
                m_M = m_F2;
            if (m_M < -3.0)
                m_M = -3.0;
        }
        else
        {
            if (m_F2 > m_M)
                m_M = m_F2;
            if (m_M > 3.0)
                m_M = 3.0;
        }
        // m_S * m_M is never positive, so the limit is a tenth of the peak curvature in either
        // direction: m_M = -2 when rising, or 2 when falling, gives 0.2. Above it the slope term
        // is boosted by 1.75.
        if (std::fabs(m_F2) > m_S * m_M * -0.1)
            m_P = m_Y + m_F1 * m_K * 1.75;
        else
            m_P = m_Y + m_F1 * m_K;
        m_Q = rangeing ? m_P : (m_P + m_Pp - m_Qp * kA2) / kB2;
    }
    else
    {
        // Slopes this small get here only while rangeing; otherwise the release branch has already
        // taken them.
        if (thermopileType == 0 && m_F1 >= -7.5e-6 && m_F1 <= 7.5e-6)
            m_P = m_Y + m_F1 * m_K * 3.5;
        else
            m_P = m_Y + m_F1 * m_K;
        // Type 0 goes through the same smoothing as types 2 and above, so that its
        // reading does not freeze while the prediction is engaged.
        m_Q = rangeing ? m_P : (m_P + m_Pp - m_Qp * kA) / kB;
    }

    // The history moves on only after every stage has used the previous values.
    m_Xp = m_X;
    m_Yp = m_Y;
    m_D1p = m_D1;
    m_F1p = m_F1;
    m_D2p = m_D2;
    m_F2p = m_F2;
    m_Pp = m_P;
    m_Qp = m_Q;
    return static_cast<float>(m_Q);
}

void CLookupTable::RestartPrediction(double x)
{
    // With inputs and outputs all equal to x and the slopes at 0, each recursion reproduces x. m_S
    // and m_M need no reset because engaging sets them.
    m_Xp = m_Yp = m_Pp = m_Qp = x;
    m_D1p = m_F1p = m_D2p = m_F2p = 0.0;
    m_engaged = 0;
}

// Unfilled slots count as 0, so the result is 0 until 45 counts have been added. With head at 10
// it reads 10 down to 0, then 49 down to 16.
unsigned short CLookupTable::GetHistoryMin() const
{
    unsigned short lowest = 0xFFFF;
    int idx = m_history.head;
    for (int i = 0; i < kHistoryMinSpan; ++i)
    {
        const unsigned short v =
            (idx < 0 || idx >= kHistorySize) ? 0 : m_history.data[static_cast<size_t>(idx)];
        if (v < lowest)
            lowest = v;
        idx = idx == 0 ? kHistorySize - 1 : idx - 1;
    }
    return lowest;
}

void CLookupTable::StoreFullScales(FullScaleKind kind)
{
    CDataManager* dm = CDataManager::GetInstance();
    for (int r = 0; r < kRanges; ++r)
    {
        m_fullScale[static_cast<size_t>(r)] = FullScale(kind, r);
        dm->SetRangeFullScale(m_channel, r, m_fullScale[static_cast<size_t>(r)]);
    }
}

void CLookupTable::ComputeRangeTable()
{
    CDataManager* dm = CDataManager::GetInstance();
    const int mode = dm->GetMode(m_channel);
    const CAmplifierData* amp = dm->GetAmplifierData(m_channel);
    if (!amp)
    {
        // Without board data the thresholds are those of an ideal board.
        ComputeRangeTable(mode, nullptr, nullptr);
        return;
    }
    double gain[kRanges], offset[kRanges];
    for (int r = 0; r < kRanges; ++r)
        amp->GetAmp(m_ampMode ? TRUE : FALSE, r, gain[r], offset[r]);
    ComputeRangeTable(mode, gain, offset);
}

float CLookupTable::ProcessValue(int channel, float x)
{
    // Once per interrupt on the measurement thread: keep the singleton.
    static CDataManager* const dm = CDataManager::GetInstance();
    const CDetectorData* det = dm->GetDetectorData(channel);
    // Without detector data type 3 selects the plain prediction, with none of the special handling
    // of types 0 and 1.
    return ProcessValue(static_cast<double>(x), dm->GetThermPredict(channel) == 1, dm->GetRangeing(channel) != 0,
                        det ? det->GetThermopileType() : 3);
}
