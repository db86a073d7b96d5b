/*
 * Reads and changes the trigger settings of the measuring channels. A handler other than CTrigExt
 * first takes the channel from the command, then answers a query or checks the value and stores it
 * in CDataManager; edge and hold-off are also passed to the hardware. The start and stop
 * conditions decide what CTrigState may do, so they have to be set before it can start or stop a
 * channel by command. CTrigStart and CTrigStop can themselves move the channel to another state.
 */
#include "remote/commands/TriggerCommands.h"

#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"
#include "instrument/LookupTable.h"

#include <algorithm>
#include <climits>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The instrument's integers are 32 bits wide: a longer number saturates as it would there.
int Int32(long n)
{
    // Where long has 64 bits, 3000000000 becomes 2147483647; a plain cast would turn it into
    // -1294967296.
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

// The channels the instrument measures (ANALOGCHAN, at most two).
int ChannelCount()
{
    // The clamp keeps the channel loops inside the valid indexes even if the stored count is out
    // of range; a count of 0 makes them do nothing.
    return std::clamp(DM()->GetAnalogChan(), 0, CDataManager::kChannels);
}

void Start(int ch)
{
    // Statistics are cleared before the state changes, so readings taken once the channel is
    // triggered do not mix with older ones. A channel without a table is still triggered.
    if (CLookupTable* table = CLookupTable::GetInstance(ch)) table->ResetStatistics();
    DM()->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
}
} // namespace

void CTrigExt::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTriggerExtEnable());
    long n = 0;
    // The input is shared, so no channel is read from the command.
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 3)) return;
    DM()->SetTriggerExtEnable(static_cast<UCHAR>(n));
}

void CTrigEdge::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTriggerEdge(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetTriggerEdge(ch, static_cast<enumTriggerEdge>(n));
    // One edge bit in the hardware serves both channels.
    CFPGAInterface::GetInstance()->SetTrigEdge(static_cast<BYTE>(ch), static_cast<WORD>(n));
}

void CTrigHoldoff::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery())
        return Reply(
            raw, CString::Formatted(L"%0.4f", static_cast<double>(DM()->GetTriggerHoldoff(ch))));
    float x = 0.0f;
    // Both limits are accepted. A value that is not a number fails the comparisons and is refused
    // too.
    if (!CheckedFloat(raw, x) || !CheckRange(x >= 0.0f && x <= 210000.0f)) return;
    DM()->SetTriggerHoldoff(ch, x);
    CFPGAInterface::GetInstance()->SetTrigHoldoff(static_cast<BYTE>(ch), x);
}

void CTrigStart::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTrigStart(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 3)) return;
    // The condition is stored before the state, so the channel is not armed under the former
    // condition. Unlike Start, this path leaves the statistics as they are.
    DM()->SetTrigStart(ch, static_cast<enumTriggerStart>(n));
    // Without a start condition the channel measures at once; otherwise it is armed.
    DM()->SetTrigState(ch, n == 0 ? TRIGGER_STATE_TRIGGERED : TRIGGER_STATE_ARMED);
}

void CTrigStop::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTrigStop(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 6)) return;
    DM()->SetTrigStop(ch, static_cast<enumTriggerStop>(n));
    // With stop value 0 and no start condition, nothing would trigger an armed channel later, so
    // it is triggered here. In other cases the state is kept.
    if (n == 0 && DM()->GetTrigStart(ch) == TRIGGER_START_NONE)
        DM()->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
}

void CTrigState::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTrigState(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 3)) return;
    // Read once, so the checking loop and the changing loop cover the same channels.
    const int count = ChannelCount();
    switch (n)
    {
    case 1: // start this channel
        // A channel with another start condition ignores the command without an error, whereas the
        // commands for all channels report one.
        if (DM()->GetTrigStart(ch) == TRIGGER_START_COMMAND) Start(ch);
        return;
    case 0: // stop this channel
        // A stopped channel goes back to armed, ready for the next start.
        if (DM()->GetTrigStop(ch) == TRIGGER_STOP_COMMAND)
            DM()->SetTrigState(ch, TRIGGER_STATE_ARMED);
        return;
    case 3: // start all channels, only when every one starts by command
        // Every channel is checked before the first one is changed: if channel 0 starts by command
        // and channel 1 does not, neither is started.
        for (int c = 0; c < count; ++c)
            if (DM()->GetTrigStart(c) != TRIGGER_START_COMMAND)
                return ReportError(ERR_IDENTIFIER_NOT_VALID);
        // Entered after the checks, so their early returns cannot leave the lock held. Code that
        // takes the same lock sees the channels change together.
        EnterCriticalSection(&m_cs);
        for (int c = 0; c < count; ++c)
            Start(c);
        LeaveCriticalSection(&m_cs);
        return;
    default: // 2: stop all channels, only when every one stops by command
        for (int c = 0; c < count; ++c)
            if (DM()->GetTrigStop(c) != TRIGGER_STOP_COMMAND)
                return ReportError(ERR_IDENTIFIER_NOT_VALID);
        EnterCriticalSection(&m_cs);
        for (int c = 0; c < count; ++c)
            DM()->SetTrigState(c, TRIGGER_STATE_ARMED);
        LeaveCriticalSection(&m_cs);
        return;
    }
}

void CTrigStopValue::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyFloat(raw, DM()->GetTrigStopVal(ch));
    float x = 0.0f;
    if (!CheckedFloat(raw, x)) return;
    DM()->SetTrigStopVal(ch, x);
}

void CTrigStopTime::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTrigStopTime(ch));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    // A number too large for 32 bits is saturated, not refused, so a later query may answer a
    // different value from the one sent.
    DM()->SetTrigStopTime(ch, Int32(n));
}
