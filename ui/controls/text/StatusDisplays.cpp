/*
 * Polls data-map values and turns them into short flags, a frequency and its unit. Most controls
 * remember the last state and set their text only when it changes, while the blinking ones decide
 * their visibility again on later refreshes, so they depend on SetValue being called regularly. A
 * forced refresh looks cached elements up again and makes the remembered state differ or restarts
 * it. The frequency number chooses the prefix that its unit label then reads.
 */
#include "ui/controls/text/StatusDisplays.h"

#include "datamap/DataManager.h"
#include "ui/controls/text/StatusFormat.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <cmath>
#include <iterator>

using readout::DM;
using readout::FindInt;
using status_format::FindElement;
using status_format::MapOf;
using status_format::SetShown;

namespace
{
struct SFilterText
{
    const wchar_t* text;
    bool shown;
};
// By 2 x (digital on) + (analog on).
constexpr SFilterText kFilterTexts[] = {
    {L"None", false}, {L"Analog", true}, {L"Digital", true}, {L"An. + Dig.", true}};

// Channel letters and the scheme colours of their backgrounds, by CHANID.
struct SChannelLook
{
    const wchar_t* letter;
    int colorIndex;
};
// CHANID is the index into this table, and its size is the bound that the checks in CChanID use.
constexpr SChannelLook kChannelLooks[] = {{L"A", 9}, {L"B", 8}};
} // namespace

// ---------------------------------------------------------------- CChanID

void CChanID::ApplyChannelColor()
{
    if (m_last < 0 || m_last >= static_cast<int>(std::size(kChannelLooks))) return;
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    const int index = kChannelLooks[m_last].colorIndex;
    CPMView* view = frame->GetCurrentView();
    m_bkClr = view ? view->GetColor(index) : frame->GetSchemeColor(index);
}

void CChanID::SetValue(BOOL bForce)
{
    if (!m_chanId || bForce)
    {
        m_chanId = nullptr;
        m_chanId = FindElement<int>(MapOf(*this), L"CHANID", L"CChanID");
        m_last = -1;
    }
    const int id = m_chanId->GetValue();
    if (id == m_last) return;
    m_last = id;
    // An id outside the table is still remembered, so it redraws once; the letter and colour of
    // the previous channel are left as they were.
    if (id < 0 || id >= static_cast<int>(std::size(kChannelLooks)))
    {
        Redraw();
        return;
    }
    // Reads m_last to find the colour, so m_last must already hold the new id.
    ApplyChannelColor();
    SetText(kChannelLooks[id].letter);
}

void CChanID::ApplyColorScheme(const CPMView& view)
{
    // The base class applies the scheme first; the channel's own background then goes over it,
    // unless no valid id has been read yet.
    CClrStatic::ApplyColorScheme(view);
    if (m_last >= 0 && m_last < static_cast<int>(std::size(kChannelLooks)))
        SetBkColor(view.GetColor(kChannelLooks[m_last].colorIndex));
}

// ---------------------------------------------------------------- CFilterStat

void CFilterStat::SetValue(BOOL bForce)
{
    if (!m_analog || !m_digital || bForce)
    {
        m_analog = nullptr;
        m_digital = nullptr;
        const int ch = MapOf(*this);
        auto* analog = FindElement<T_I2C_ANALOG_FILTER>(ch, L"ANALOGFILTER", L"CFilterStat");
        m_digital = FindElement<unsigned int>(ch, L"DIGITALFILTER", L"CFilterStat");
        // Assigned last, so that a throwing look-up leaves m_analog null and the next refresh
        // tries both again.
        m_analog = analog;
        // States run from 0 to 3, so 255 makes the comparison below fail and the text is set.
        m_last = 255;
    }
    // Digital on with analog off gives 2 * 1 + 0 = 2, the "Digital" row.
    const int state = 2 * (m_digital->GetValue() != 0) + (m_analog->GetValue() != 0);
    if (state == m_last) return;
    m_last = state;
    SetText(kFilterTexts[state].text);
    SetShown(*this, kFilterTexts[state].shown);
}

// ---------------------------------------------------------------- CHoldStat

void CHoldStat::SetValue(BOOL bForce)
{
    if (!m_run || bForce)
    {
        m_run = nullptr;
        m_run = FindElement<int>(2, L"RUN", L"CHoldStat");
        m_last = -1;
    }
    const int run = m_run->GetValue() != 0 ? 1 : 0;
    if (run != m_last)
    {
        m_last = run;
        SetText(run ? L"Run" : L"Hold");
        if (run) SetShown(*this, false);
    }
    // Runs on every refresh while held, even with the text unchanged, because the blink phase
    // moves on its own.
    if (!run) SetShown(*this, CDataManager::GetInstance()->GetBlinkPhase() != 0);
}

// ---------------------------------------------------------------- CAttnStat

void CAttnStat::SetValue(BOOL bForce)
{
    const int state = CDataManager::GetInstance()->GetAttenuator(MapOf(*this));
    // The logical negation differs from any state: 0 becomes 1, and a nonzero state becomes 0.
    if (bForce) m_last = !state;
    if (state == m_last) return;
    m_last = state;
    SetText(state == 1 ? L"Attn. ON" : L"Attn. OFF");
    SetShown(*this, state == 1);
}

// ---------------------------------------------------------------- CTrigStat

void CTrigStat::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (!m_state || !m_start || !m_stop || bForce)
    {
        m_state = {};
        m_state = FindInt<enumTriggerState>(ch, L"TRIGSTATE", L"CTrigStat");
        m_start = FindInt<enumTriggerStart>(ch, L"TRIGSTART", L"CTrigStat");
        m_stop = FindInt<enumTriggerStop>(ch, L"TRIGSTOP", L"CTrigStat");
        m_lastState = !m_state.Get();
    }
    const int state = m_state.Get();
    if (state != m_lastState)
    {
        // A state that is neither of these two leaves the earlier text in place.
        if (state == TRIGGER_STATE_ARMED) Show(L"Armed");
        if (state == TRIGGER_STATE_TRIGGERED) Show(L"Triggered");
        m_lastState = state;
    }
    // Decided on every refresh, so that "Armed" blinks and a changed start or stop shows.
    const bool triggers = m_start.Get() != 0 || m_stop.Get() != 0;
    // State 1 stays visible in both blink phases; the others blink. With neither start nor stop
    // set, the flag is hidden in any state.
    status_format::SetShown(*this, triggers && (DM()->GetBlinkPhase() || state == 1));
}

// ---------------------------------------------------------------- CFreqUnitDisplay

void CFreqUnitDisplay::SetValue(BOOL bForce)
{
    if (!m_prefix || bForce)
    {
        m_prefix = nullptr;
        m_prefix = FindElement<int>(MapOf(*this), L"FREQUNITPREFIX", L"CFreqUnitDisplay");
        // Makes the following Show set its text even if the prefix is the same as before.
        Forget();
    }
    Show(CString(CDataManager::GetPrefixLetter(m_prefix->GetValue())) + L"Hz");
}

// ---------------------------------------------------------------- CFreqDisplay

int CFreqDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return CreateWithFiveDigits(cs);
}

void CFreqDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    if (!m_freq || bForce)
    {
        m_freq = nullptr;
        m_freq = FindElement<float>(ch, L"LMFREQ", L"CFreqDisplay");
        // The remembered value, the number and the prefix restart together at a plain 0, so a
        // frequency of 0 needs no further work.
        m_last = 0.0f;
        SetNumber(0.0f);
        dm->SetFreqUnitPrefixIndex(ch, CDataManager::kNoPrefix);
    }
    const float f = m_freq->GetValue();
    if (f == m_last) return;
    m_last = f;
    float v = f;
    // No reading (or no number) keeps the plain unit; the number shows its minus signs.
    const int prefix = std::isfinite(v) && std::fabs(v) < FLT_MAX ? CDataManager::ScaleToPrefix(v)
                                                                  : CDataManager::kNoPrefix;
    SetNumber(v);
    dm->SetFreqUnitPrefixIndex(ch, prefix);
}
