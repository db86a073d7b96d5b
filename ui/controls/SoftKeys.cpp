/*
 * Each SetValue reads the current channel's settings or data store and turns them into the label,
 * state or enabled flag of its key. Several keys remember the last reading and return early when
 * nothing has changed. Elements and the save key's store are looked up once and kept until a
 * forced call.
 */
#include "ui/controls/SoftKeys.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"

#include <type_traits>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}
int Channel()
{
    return DM()->GetChannel(3);
}
} // namespace

void CFilterStateKey::SetValue(BOOL)
{
    // An unforced SetState ignores an unchanged state, so this can run on every update.
    SetState(DM()->GetFilterState(Channel()) == m_filterState ? 1 : 0, FALSE);
}

void CRangeModeKey::SetValue(BOOL bForce)
{
    int mode = DM()->GetRangeMode(Channel());
    if (!bForce && mode == m_rangeMode) return;
    m_rangeMode = mode;
    // The label names the mode not in force: a channel in auto range shows "Manual".
    if (mode == RANGEMODE_AUTO)
    {
        SetText(L"Manual");
        SetState(0, FALSE);
    }
    else
    {
        SetText(L"Auto");
        SetState(1, FALSE);
    }
}

void CSaveBufferKey::SetValue(BOOL bForce)
{
    // A forced call fetches the store again, for the channel current at that moment.
    if (!m_store || bForce) m_store = DM()->GetDataStore(Channel());
    if (!m_store)
        throw CQuorException(L"CSaveBufferKey", L"SetValue", L"Failed to get DataStore Reference");
    // A store with capacity 100 enables the key at count 100, but not at 99 and not while
    // continuous.
    BOOL full = !m_store->IsContinuous() && m_store->GetCount() == m_store->GetCapacity();
    if (full != IsEnabled()) SetEnabled(full);
}

void CSoftTriggerKey::SetValue(BOOL bForce)
{
    // A disabled key is skipped before the lookups, so it cannot throw here.
    if (!IsEnabled()) return;
    const int ch = Channel();
    auto find = [&](auto*& el, const wchar_t* key)
    {
        using El = std::remove_pointer_t<std::remove_reference_t<decltype(el)>>;
        // El follows from the pointer passed in, so one lambda serves three enum types. A missing
        // key and an element of another type both give null and end in the exception.
        if (!el || bForce) el = dynamic_cast<El*>(DM()->Lookup(ch, key));
        if (!el)
            throw CQuorException(L"CSoftTriggerKey", L"SetValue",
                                 CString::Formatted(L"Failed to find %s in data map", key));
    };
    find(m_state, L"TRIGSTATE");
    find(m_start, L"TRIGSTART");
    find(m_stop, L"TRIGSTOP");
    int state = m_state->GetValue(), start = m_start->GetValue(), stop = m_stop->GetValue();
    if (state == m_lastState && start == m_lastStart && stop == m_lastStop) return;
    m_lastState = state;
    m_lastStart = start;
    m_lastStop = stop;
    // When both start and stop are set to the soft key, the trigger state decides which label
    // shows.
    if (start == TRIGGER_START_SOFT_KEY && state == TRIGGER_STATE_ARMED)
    {
        SetText(L"Trig-Start");
        SetState(1, FALSE);
    }
    else if (stop == TRIGGER_STOP_SOFT_KEY && state == TRIGGER_STATE_TRIGGERED)
    {
        SetText(L"Trig-Stop");
        SetState(1, FALSE);
    }
    else
    {
        SetText(L" ");
        SetState(0, FALSE);
    }
}

void CDoNothingKey::SetValue(BOOL bForce)
{
    if (!bForce) return;
    SetText(L" ");
    SetState(0, FALSE);
}

void CDSEnStateKey::SetValue(BOOL)
{
    CDataStore* store = DM()->GetDataStore(Channel());
    // Having no store is no error here; the key stays as it is.
    if (!store) return;
    int recording = store->IsRecording() ? 1 : 0;
    // Both remembered values start at 1, so a store that is recording and continuous at first
    // leaves the key untouched.
    if (recording != m_recording)
    {
        m_recording = recording;
        SetText(recording ? L"Hold" : L"Run");
    }
    int continuous = store->IsContinuous() ? 1 : 0;
    if (continuous != m_continuous)
    {
        m_continuous = continuous;
        SetEnabled(continuous);
    }
}

void CStatsKey::SetValue(BOOL)
{
    CDataStore* store = DM()->GetDataStore(Channel());
    if (!store) return;
    // Reduced to TRUE or FALSE so that the comparison with the remembered value holds.
    BOOL partly = store->IsPartlyFilled() ? TRUE : FALSE;
    if (partly == m_partly) return;
    m_partly = partly;
    SetText(partly ? L"Stop Stats" : L"Start Stats");
}
