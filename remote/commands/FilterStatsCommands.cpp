/*
 * Handles the channel's filters and analog output, its store statistics and its reference value. A
 * filter or output setting is kept in the data manager, which answers the queries, and what the
 * hardware needs is also sent over I2C. The two filters are copied into the head's record as well
 * when a head is present. CRefValue and CRefStore both end in SetReference, which writes value,
 * units, scaled value and prefix together so that they agree.
 */
#include "remote/commands/FilterStatsCommands.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "instrument/I2CInterface.h"

#include <cfloat>
#include <cmath>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The head's record, when the housekeeping scan found a head.
CDetectorData* PresentHead(int ch)
{
    // Gives null for an absent head and for a missing record alike, so the callers need just one
    // test. A record may exist while no head is present, and it must not be changed then.
    return DM()->GetDetPresent(ch) ? DM()->GetDetectorData(ch) : nullptr;
}
} // namespace

void CAnalFilt::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetAnalogFilter(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 4)) return;
    DM()->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(n));
    // The hardware gets the value that was just range-tested, 0 to 4; the query above reads the
    // stored copy, not the hardware.
    CI2CInterface::GetInstance()->SetFilter(static_cast<BYTE>(ch), static_cast<int>(n));
    // Without a head the filter still applies to the channel; only the head's own copy is skipped.
    // The record is also told whether the front panel sent the command.
    if (CDetectorData* det = PresentHead(ch))
        det->SetAnalogFilter(static_cast<int>(n), IsFrontPanel(raw));
}

void CDigFilt::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetDigitalFilter(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 10000)) return;
    // Also the window of the channel's moving-average filter.
    DM()->SetDigitalFilter(ch, static_cast<unsigned int>(n));
    // There is no I2C call for this filter, so the data manager and the head's record are the only
    // places to update.
    if (CDetectorData* det = PresentHead(ch))
        det->SetDigitalFilter(static_cast<int>(n), IsFrontPanel(raw));
}

void CAnalogOut::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetAnalogOutput(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 3)) return;
    DM()->SetAnalogOutput(ch, static_cast<T_I2C_ANALOG_OUTPUT>(n));
    // Sent after the range test, so the I2C interface gets 0 to 3 only.
    CI2CInterface::GetInstance()->SetAnalogOutput(static_cast<BYTE>(ch), static_cast<int>(n));
}

void CAnalogImpedance::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetAnalogImp(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 2)) return;
    DM()->SetAnalogImp(ch, static_cast<T_I2C_ANALOG_IMP>(n));
    CI2CInterface::GetInstance()->SetAnalogImpedance(static_cast<BYTE>(ch), static_cast<int>(n));
}

// The results of the store's last statistics run (0 before any); never an error
// beyond the set form's 116.
#define ZE_STAT_QUERY(Class, Getter)                                                               \
    void Class::ExecuteCommand(CRawCommand* raw)                                                   \
    {                                                                                              \
        if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);                                       \
        Reply(raw, CString::Formatted(L"%E", DM()->Getter(GetChannel(raw))));                      \
    }

// Each line defines one ExecuteCommand, with the second name as the data manager's getter. A
// result of 0.00123 is sent as 1.230000E-03.
ZE_STAT_QUERY(CStatsMax, GetStoreMax)
ZE_STAT_QUERY(CStatsMin, GetStoreMin)
ZE_STAT_QUERY(CStatsMaxMin, GetStoreRange)
ZE_STAT_QUERY(CStatsMean, GetStoreMean)
ZE_STAT_QUERY(CStatsSDev, GetStoreStdDev)
#undef ZE_STAT_QUERY

void CStatsTypeSelection::ExecuteCommand(CRawCommand* raw)
{
    // The selection takes no channel, so a change from one source applies to the others too.
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetStatType());
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 4)) return;
    DM()->SetStatType(static_cast<enumStatType>(n));
}

void CStatsClear::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    DM()->ClearStore(GetChannel(raw));
}

void SetReference(int ch, float v)
{
    CDataManager* dm = DM();
    // Read once, so the units stored with the reference are the ones that decide on the prefix
    // below, even if the channel's units change meanwhile.
    const int units = dm->GetUnits(ch);
    dm->SetRefValue(ch, v);
    dm->SetRefUnits(ch, static_cast<enumUnitType>(units));
    // Start values for a reference without a prefix: if v is practically 0 or its units take none,
    // the scaled value equals v and the index is kNoPrefix.
    float s = v;
    int p = CDataManager::kNoPrefix;
    // Down to the pico prefix at most, one short of what the display allows.
    if (std::fabs(v) > FLT_MIN && CDataManager::IsUnitPrefixable(units))
        p = CDataManager::ScaleToPrefix(s, 1, 9);
    dm->SetRefValueScaled(ch, s);
    dm->SetRefUnitPrefixIndex(ch, p);
}

void CRefValue::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return Reply(raw, CString::Formatted(L"%E", DM()->GetRefValue(ch)));
    // After a failed check the reference keeps its old value, units and prefix. 0 is accepted.
    float v = 0.0f;
    // A number too large for a float reads as an infinity: out of range too.
    if (!CheckedFloat(raw, v) || !CheckRange(v >= 0.0f && v <= FLT_MAX)) return;
    SetReference(ch, v);
}

void CRefStore::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    // Kept in a variable so that the over-range test and the stored value come from the same
    // reading.
    const float reading = DM()->GetLMV(ch);
    // An over-range reading is stored as a reference of 0. A negative reading is kept as it is,
    // whereas CRefValue refuses negative numbers.
    SetReference(ch, reading >= FLT_MAX ? 0.0f : reading);
}

void CDetTemp::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"%E", DM()->GetDetectorTemp(GetChannel(raw))));
}
