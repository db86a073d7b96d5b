// CDataManager: the accessors that do more than read or store one element.
#include "datamap/DataManager.h"

#include "datamap/DataStore.h"
#include "datamap/DigitalFilter.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/DetectorData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/PWMInterface.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/ButtonManager.h"

#include <cfloat>
#include <cmath>

namespace
{
// Relaxed order makes each single load or store atomic but puts no order between different
// members, so a reader may see one new value beside an older one.
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

// ---------------------------------------------------------------- the reading sink

void CDataManager::SetLMV(int ch, float value)
{
    // While RUN is 0 the reading is dropped whole: LMV, the filter and the store all stay as they
    // were. The channel test must come before the array indexing below.
    if (GetRun() == 0 || !IsChannel(ch)) return;
    const unsigned int r = GetRange(ch);
    const int mode = GetMode(ch);
    const int type = GetDetectorType(ch);
    // GetRange can return up to 255, so the index is tested first. A limit of 0 switches off the
    // test in the last branch, which requires limit > 0.
    const float limit = r < kRanges ? m_overRange[ch][r].load(kRelaxed) : 0.0f;

    // The order of the cases matters: an auto-ranging thermopile is never over range, even in an
    // energy mode. Energy modes test LMP instead of the incoming value and ignore the scaling
    // flag, while the last two branches never report over range while scaling is active.
    bool over = false;
    if (type == DETECTOR_THERMOPILE && GetRangeMode(ch) == RANGEMODE_AUTO)
        over = false;
    else if (IsEnergyMode(mode))
        over = m_el.LMP[ch]->GetValue() >= limit;
    else if (GetUnits(ch) == UNITS_DBM)
    {
        // A level in dBm is mostly negative and is no multiple of its range: the test
        // runs on the power it stands for, against 0.98 of the range's full power.
        const float fs = r < kRanges ? GetRangeFullScale(ch, static_cast<int>(r)) : 0.0f;
        // 30 dBm is 1 W. With a full scale of 30 dBm and no offset the limit is 0.98 W: 29.9 dBm
        // gives about 0.977 W and passes, 29.95 dBm gives about 0.989 W and is over.
        const float watts = std::pow(10.0f, (value - 30.0f) / 10.0f) + GetScaledZeroOffset(ch);
        over = fs != 0.0f && watts >= 0.98f * std::pow(10.0f, (fs - 30.0f) / 10.0f) &&
               !m_scalingActive[ch].load(kRelaxed);
    }
    else
        over = GetScaledZeroOffset(ch) + value >= limit && limit > 0.0f &&
               !m_scalingActive[ch].load(kRelaxed);

    CElementObject<float>* lmv = m_el.LMV[ch];
    // Each path below writes LMV once and adds one sample to the store, with FLT_MAX standing in
    // for a value that is not to be logged.
    CDataStore* store = m_dataStores[ch];
    if (over)
    {
        // FLT_MAX marks over range. Returning before the filter keeps the marker out of later
        // filtered values.
        lmv->SetValue(FLT_MAX);
        store->AddSample(FLT_MAX);
        return;
    }
    if (m_rawMode[ch].load(kRelaxed))
    {
        // Raw readings are shown but never logged.
        lmv->SetValue(value);
        store->AddSample(FLT_MAX);
        return;
    }
    // The over-range test used the unfiltered value; LMV and the store both receive the same
    // filtered one.
    const float out = static_cast<float>(m_filters[ch]->Filter(static_cast<double>(value)));
    lmv->SetValue(out);
    store->AddSample(out);
}

// Brings ZEROOFFSET to the unit of the reading so that SetLMV can add the two. A thermopile's
// offset was taken from LMV and needs no conversion.
float CDataManager::GetScaledZeroOffset(int ch) const
{
    if (!IsChannel(ch)) return 0.0f;
    const float zero = GetZeroOffset(ch);
    const int u = GetOffsetUnits(ch);
    if (GetDetectorType(ch) == DETECTOR_THERMOPILE) return zero;
    switch (u)
    {
    case UNITS_WATTS:
    case UNITS_JOULES:
    case UNITS_DBM:
    {
        const float resp = GetResponsivity(ch);
        // A zero responsivity gives no valid reading.
        return resp != 0.0f ? zero / resp : FLT_MAX;
    }
    case UNITS_WATTS_CM2:
    case UNITS_JOULES_CM2:
    case UNITS_SUN:
    {
        const float resp = GetResponsivity(ch);
        const float spot = GetSpotSize(ch);
        // GetSpotSize returns 0 without a detector head, so this case is reached in normal use.
        // FLT_MAX then lifts the sum in SetLMV to the limit.
        if (resp == 0.0f || spot == 0.0f) return FLT_MAX;
        // With responsivity 0.5, spot size 4 and offset 0.002 this gives 0.5 x 0.002 = 0.001. One
        // sun is 0.1 W/cm2, hence the factor 10 for UNITS_SUN, here 0.01.
        const float scaled = (1.0f / resp / spot) * zero;
        return u == UNITS_SUN ? scaled * 10.0f : scaled;
    }
    default:
        return zero;
    }
}

float CDataManager::TakeZeroOffset(int ch)
{
    if (!IsChannel(ch)) return 0.0f;
    const float reading = GetDetectorType(ch) == DETECTOR_THERMOPILE ? GetLMV(ch) : GetLMVBU(ch);
    // The open interval rejects the FLT_MAX marker, infinities and NaN, for which both comparisons
    // cannot hold.
    const bool finite = reading > -FLT_MAX && reading < FLT_MAX;
    SetZeroOffset(ch, finite ? reading : GetRangeFullScale(ch, GetRange(ch)));
    // GetScaledZeroOffset chooses its conversion by this unit, so it has to be stored along with
    // the offset.
    SetOffsetUnits(ch, OffsetUnitOf(GetUnits(ch)));
    return reading;
}

// ---------------------------------------------------------------- per-channel setters

void CDataManager::SetLDMV(int ch, float value)
{
    if (IsChannel(ch) && GetRun() != 0) m_el.LDMV[ch]->SetValue(value);
}

void CDataManager::SetRange(int ch, unsigned short range)
{
    if (!IsChannel(ch)) return;
    m_el.Range[ch]->SetValue(static_cast<unsigned short>(range & 0xFF));
    // The reset keeps readings of the previous range out of the filtered values of the new one. It
    // happens even when the range is unchanged.
    m_filters[ch]->Reset();
}

unsigned short CDataManager::GetRange(int ch) const
{
    return IsChannel(ch) ? static_cast<unsigned short>(m_el.Range[ch]->GetValue() & 0xFF) : 0;
}

void CDataManager::SetZeroOffset(int ch, float value)
{
    if (!IsChannel(ch)) return;
    m_el.ZeroOffset[ch]->SetValue(value);
    m_filters[ch]->Reset();
}

void CDataManager::SetDigitalFilter(int ch, unsigned int n)
{
    if (!IsChannel(ch)) return;
    m_el.DigitalFilter[ch]->SetValue(n);
    m_filters[ch]->SetWindow(n);
}

// Reads the elements back, so a setter must store its value before calling this. The comparisons
// are exact: only multipliers of 1 and an offset of 0 count as inactive.
void CDataManager::UpdateScalingActive(int ch)
{
    const bool active = m_el.Multiplier1[ch]->GetValue() != 1.0f ||
                        m_el.Multiplier2[ch]->GetValue() != 1.0f ||
                        m_el.Offset1[ch]->GetValue() != 0.0f;
    m_scalingActive[ch].store(active ? 1 : 0, kRelaxed);
}

void CDataManager::SetMultiplier1(int ch, float value)
{
    if (!IsChannel(ch)) return;
    m_el.Multiplier1[ch]->SetValue(value);
    SetSettingsChanged(1);
    UpdateScalingActive(ch);
}

void CDataManager::SetMultiplier2(int ch, float value)
{
    if (!IsChannel(ch)) return;
    m_el.Multiplier2[ch]->SetValue(value);
    SetSettingsChanged(1);
    UpdateScalingActive(ch);
}

void CDataManager::SetOffset1(int ch, float value)
{
    if (!IsChannel(ch)) return;
    m_el.Offset1[ch]->SetValue(value);
    SetSettingsChanged(1);
    UpdateScalingActive(ch);
}

void CDataManager::SetOffset1Prefix(int ch, int index)
{
    if (!IsChannel(ch)) return;
    m_el.Offset1Prefix[ch]->SetValue(index);
    SetSettingsChanged(1);
}

void CDataManager::SetCheckedPrefix(CElementObject<int>* const* slot, int ch, int index,
                                    const wchar_t* function)
{
    // The index is checked before the channel.
    if (index < 0 || index >= kPrefixCount)
        throw CQuorException(L"CDataManager", function,
                             CString::Formatted(L"Invalid nIndex parameter:  %d", index));
    // A bad index therefore throws even for channel 2, while a valid index with that channel does
    // nothing.
    if (IsChannel(ch)) slot[ch]->SetValue(index);
}

void CDataManager::SetDisplayPrecision(int ch, int digits)
{
    if (!IsChannel(ch)) return;
    m_el.DisplayPrecision[ch]->SetValue(digits);
    // The exchange stores and compares in one step, so when two threads set the same new value
    // only one passes it on.
    if (m_displayPrecisionCopy[ch].exchange(digits, kRelaxed) != digits)
    {
        if (CDetectorData* det = GetDetectorData(ch)) det->SetDisplayPrecision(digits, TRUE);
    }
}

void CDataManager::SetMeasTimeout(int ch, unsigned int value)
{
    if (!IsChannel(ch)) return;
    m_el.MeasTimeout[ch]->SetValue(value);
    if (m_measTimeoutCopy[ch].exchange(value, kRelaxed) != value)
    {
        if (CDetectorData* det = GetDetectorData(ch))
            det->SetMeasTimeout(static_cast<int>(value), TRUE);
    }
}

void CDataManager::SetThermPredict(int ch, int on)
{
    // Here the element itself is compared, and an equal value returns before anything is stored or
    // passed on.
    if (!IsChannel(ch) || m_el.ThermPredict[ch]->GetValue() == on) return;
    m_el.ThermPredict[ch]->SetValue(on);
    if (CDetectorData* det = GetDetectorData(ch)) det->SetThermPrediction(on, TRUE);
}

void CDataManager::SetThermAutoScale(int ch, int on)
{
    if (!IsChannel(ch) || m_el.ThermAutoScale[ch]->GetValue() == on) return;
    m_el.ThermAutoScale[ch]->SetValue(on);
    if (CDetectorData* det = GetDetectorData(ch)) det->SetThermAutoscale(on, TRUE);
}

int CDataManager::GetFilterState(int ch) const
{
    if (!IsChannel(ch)) return 0;
    // A digital filter value of 10 with the analog filter on gives 3; with both off the result is
    // 0.
    return (GetDigitalFilter(ch) != 0 ? 2 : 0) + (GetAnalogFilter(ch) != I2C_FILTER_NONE ? 1 : 0);
}

// ---------------------------------------------------------------- instrument setters

void CDataManager::SetHintText(CString text)
{
    m_el.HintText->SetValue(text.IsEmpty() ? CString(L" ") : std::move(text));
}

void CDataManager::SetCurrBrightness(int level)
{
    m_el.CurrBrightness->SetValue(level);
    // The keypad light sees only the low byte, so 256 becomes 0 there, while the display
    // brightness gets the full level.
    CButtonManager::GetInstance()->SetLevel(static_cast<BYTE>(level & 0xFF));
    CPWMInterface::GetInstance()->SetBrightness(level);
}

void CDataManager::SetDfltBrightness(int level, BOOL persist)
{
    m_el.DfltBrightness->SetValue(level);
    // The exchange stands first so that the copy follows the level whatever persist is. The copy
    // starts at 7, so a first call with 7 marks nothing.
    if (m_dfltBrightnessCopy.exchange(level, kRelaxed) != level && persist == 1)
        SetSettingsChanged(1);
}

void CDataManager::SetBacklightOn(BYTE on)
{
    m_backlightOn.store(on, kRelaxed);
    CFPGAInterface::GetInstance()->SetBacklightPower(on);
}

void CDataManager::SetEcho(int on)
{
    m_el.Echo->SetValue(on);
    // Sources 0 ("COM1:") and 3 ("COM5:"); "COM2:" keeps its own echo.
    CCommandExecutive::SetPortEcho(0, on);
    CCommandExecutive::SetPortEcho(3, on);
}

void CDataManager::SetMeasView(int view)
{
    m_el.MeasView->SetValue(view);
    // The copy starts at 100, so setting 100 first does not mark the settings changed.
    if (m_measViewCopy.exchange(view, kRelaxed) != view) SetSettingsChanged(1);
}

void CDataManager::SetDownloadPercent(float percent)
{
    // There is no upper limit: 120 is stored as 120.
    m_el.DownloadPercent->SetValue(percent < 0.0f ? 0.0f : percent);
}

// ---------------------------------------------------------------- detector-head values

int CDataManager::GetAttenuator(int ch) const
{
    // The pointer is loaded once, so the null test and the call use the same object even if
    // another thread replaces it meanwhile.
    CDetectorData* det = GetDetectorData(ch);
    return det ? det->GetAttStatus() : 0;
}

void CDataManager::SetAttenuator(int ch, int state, BOOL persist)
{
    if (CDetectorData* det = GetDetectorData(ch)) det->SetAttStatus(state, persist);
}

void CDataManager::SetSpotSize(int ch, float value, BOOL persist)
{
    // Without a head the value is dropped; nothing is kept for a head set later.
    if (CDetectorData* det = GetDetectorData(ch)) det->SetSpotSize(value, persist);
}

float CDataManager::GetSpotSize(int ch) const
{
    CDetectorData* det = GetDetectorData(ch);
    return det ? det->GetSpotSize() : 0.0f;
}

float CDataManager::GetDetSize(int ch) const
{
    CDetectorData* det = GetDetectorData(ch);
    return det ? det->GetArea() : 0.0f;
}

void CDataManager::SetSatLevel(int ch, float value, BOOL persist)
{
    if (CDetectorData* det = GetDetectorData(ch)) det->SetSatLevel(value, persist);
}

float CDataManager::GetSatLevel(int ch) const
{
    // An answer of 0 can mean either no head or a stored level of 0.
    CDetectorData* det = GetDetectorData(ch);
    return det ? det->GetSatLevel() : 0.0f;
}
