/*
 * Drives five pop-up fields from one table entry each, which holds the list texts, the setting to
 * read and the function that applies a choice. Enter on a closed field selects the current setting
 * in the list; Enter on an open one applies the selection and refreshes the text. A setting's
 * value is its list position plus the entry's first, subtracted on the way to the list and added
 * on the way back. The trigger fields only send a command, so their text follows once the element
 * itself changes.
 */
#include "ui/controls/popups/ChoicePopups.h"

#include "datamap/DataManager.h"

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// Makes a plain function for each command, as the table's apply pointer needs. The formats are
// named arrays because a string literal cannot be a template argument.
template <const wchar_t* Format> void SendTrigger(int ch, int value)
{
    SubmitChannelCommand(ch, CString::Formatted(Format, value));
}
constexpr wchar_t kEdge[] = L"PM:TRIG:EDGE %d";
constexpr wchar_t kStart[] = L"PM:TRIG:START %d";
constexpr wchar_t kStop[] = L"PM:TRIG:STOP %d";

// The position is the number sent, so choosing Soft Key for the start sends "PM:TRIG:START 2".
#define ZE_TRIGGER_SOURCES L"None", L"Trig. In", L"Soft Key", L"Command"

// Without a key, Current asks the data manager directly and the null find is not called.
const ChoiceField kDSMode = {L"CSetDSModePopup",
                             1118,
                             {L"Fixed", L"Continuous"},
                             nullptr,
                             0,
                             nullptr,
                             [](int ch, int value) { DM()->SetStoreContinuous(ch, value); }};
// The values begin at 3: choosing "4" at position 1 applies 1 + 3 = 4, and a setting of 5 selects
// position 2.
const ChoiceField kPrecision = {L"CSetPrecTypePopup",
                                1117,
                                {L"3", L"4", L"5"},
                                L"DISPLAYPRECISION",
                                3,
                                &readout::FindInt<int>,
                                [](int ch, int value) { DM()->SetDisplayPrecision(ch, value); }};
const ChoiceField kTrigEdge = {L"CSetTrigEdgePopup", 1119, {L"Falling", L"Rising"},
                               L"TRIGGEREDGE",       0,    &readout::FindInt<enumTriggerEdge>,
                               &SendTrigger<kEdge>};
const ChoiceField kTrigStart = {L"CSetTrigStartPopup", 1020, {ZE_TRIGGER_SOURCES},
                                L"TRIGSTART",          0,    &readout::FindInt<enumTriggerStart>,
                                &SendTrigger<kStart>};
const ChoiceField kTrigStop = {L"CSetTrigStopPopup", 1021, {ZE_TRIGGER_SOURCES},
                               L"TRIGSTOP",          0,    &readout::FindInt<enumTriggerStop>,
                               &SendTrigger<kStop>};
} // namespace

// The base class keeps a reference to the entry, so the entry must outlive the pop-up; as a
// constant at namespace scope it does.
CSetDSModePopup::CSetDSModePopup() : CChoicePopup(kDSMode) {}
CSetPrecTypePopup::CSetPrecTypePopup() : CChoicePopup(kPrecision) {}
CSetTrigEdgePopup::CSetTrigEdgePopup() : CChoicePopup(kTrigEdge) {}
CSetTrigStartPopup::CSetTrigStartPopup() : CChoicePopup(kTrigStart) {}
CSetTrigStopPopup::CSetTrigStopPopup() : CChoicePopup(kTrigStop) {}

int CChoicePopup::OnCreate(LPCREATESTRUCT cs)
{
    if (CPopup::OnCreate(cs) < 0) return -1;
    CRect client;
    GetClientRect(&client);
    if (!CreateList(m_list, m_field.listId, 1, client.Height())) return -1;
    // Entries with fewer than four texts are padded with nulls, which are skipped.
    for (const wchar_t* item : m_field.items)
        if (item) m_list.AddString(item);
    m_list.ShowWindow(SW_HIDE);
    return 0;
}

int CChoicePopup::Current(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (!m_field.key) return DM()->IsStoreContinuous(ch) ? 1 : 0;
    if (!m_element || bForce || ch != m_elementCh)
    {
        // Cleared first, so that a search that throws leaves no element of the former channel
        // behind.
        m_element = {};
        m_element = m_field.find(ch, m_field.key, m_field.className);
        m_elementCh = ch;
    }
    return m_element.Get();
}

void CChoicePopup::SetValue(BOOL bForce)
{
    const int value = Current(bForce);
    if (value == m_shown && !bForce) return;
    m_shown = value;
    SetText(m_list.GetItemText(value - m_field.first));
}

void CChoicePopup::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The element must have been found by a refresh.
    if (nChar == VK_RETURN && (!m_field.key || m_element))
    {
        // The base class is called last, so m_open still tells the state before this key.
        if (!m_open)
            m_list.SetCurSel(Current(FALSE) - m_field.first);
        else if (m_list.GetCurSel() >= 0)
        {
            m_field.apply(DM()->GetChannel(m_channel), m_list.GetCurSel() + m_field.first);
            SetValue(FALSE);
        }
    }
    CPopup::OnKeyDown(nChar, nRepCnt, nFlags);
}
