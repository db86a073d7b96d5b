#include "ui/controls/menus/MeasurementMenus.h"

#include "datamap/DataManager.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/DetectorData.h"
#include "ui/controls/edit/OwnIntEdit.h"
#include "ui/controls/menus/MenuCommands.h"

#include <cwchar>
#include <iterator>

using namespace menu_commands;

namespace
{
struct ModeName
{
    const wchar_t* longName;
    const wchar_t* shortName;
};
// Indexed by mode code; the number sent is one lower, as CModeMenu::Apply shows.
const ModeName kModeNames[CModeMenu::kModes] = {
    {L"Invalid", L"Invalid"},
    {L"CW Continuous", L"CW Cont."},
    {L"CW Single", L"CW Single"},
    {L"CW Integrate", L"CW Integ."},
    {L"Pk-Pk Continuous", L"Pk-Pk Cont."},
    {L"Pk-Pk Single", L"Pk-Pk Single"},
    {L"Pulse Continuous", L"Pulse Cont."},
    {L"Pulse Single", L"Pulse Single"},
    {L"RMS", L"RMS"},
};

// Indexed by unit code, which PM:UNITS takes unchanged: dBm is 6.
const wchar_t* const kUnitNames[kUnitCodes] = {
    L"Amps",   L"Volts",
    L"Watts",  L"Watts/cm\u00B2",
    L"Joules", L"Joules/cm\u00B2",
    L"dBm",    L"Lux",
    L"Hertz",  L"dB",
    L"%",      L"Sun",
};

CDataManager* DM()
{
    return CDataManager::GetInstance();
}

int DetectorType(int ch)
{
    // Only the low byte counts, so the result is 0 to 255 and cannot equal the -1 that CUnitsMenu
    // starts with.
    return DM()->GetDetectorType(ch) & 0xFF;
}

// The first item whose code is value, -1 when none is.
int IndexOf(const std::vector<int>& codes, int value)
{
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == value) return static_cast<int>(i);
    return -1;
}

int CodeAt(const std::vector<int>& codes, int i)
{
    // A bad index gives -1, which the code checks in the Apply methods turn away.
    return i >= 0 && i < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(i)] : -1;
}
} // namespace

// ---- Mode

void CModeMenu::SetShortNames(BOOL shortNames)
{
    m_namesRequested = shortNames ? 1 : 0;
    if (m_hWnd) Rebuild();
}

CString CModeMenu::GetModeName(int code) const
{
    if (code < 0 || code >= kModes) return CString();
    return m_namesInUse ? kModeNames[code].shortName : kModeNames[code].longName;
}

int CModeMenu::GetItemCode(int i) const
{
    return CodeAt(m_visible, i);
}

int CModeMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    Rebuild();
    return 0;
}

void CModeMenu::Rebuild()
{
    const int ch = CurrentChannel();
    const int type = DetectorType(ch);
    const int mode = DM()->GetMode(ch);
    std::lock_guard<std::mutex> lk(m_lock);
    if (type != m_cachedType || m_namesRequested != m_namesInUse)
    {
        m_cachedType = type;
        m_namesInUse = m_namesRequested;
        m_visible.clear();
        for (int c = 0; c < kModes; ++c)
            if (IsModeOffered(type, c)) m_visible.push_back(c);
        ResizeItems(*this, static_cast<int>(m_visible.size()));
        for (size_t i = 0; i < m_visible.size(); ++i)
            SetItemText(static_cast<int>(i), GetModeName(m_visible[i]));
    }
    // The mode in force, whoever set it; none when the list does not offer it.
    SetCurSel(IndexOf(m_visible, mode));
}

void CModeMenu::Apply(int reason)
{
    if (reason != MENU_ACCEPT) return;
    const int code = GetItemCode(GetCurSel());
    // Code 0 is Invalid and the command counts from the mode after it: RMS, code 8, sends PM:MODE
    // 7. Code 0 and the -1 of a bad index send nothing.
    if (code >= 1) SubmitChannelCommand(CString::Formatted(L"PM:MODE %d", code - 1));
}

// ---- Units

int CUnitsMenu::GetItemCode(int i) const
{
    return CodeAt(m_visible, i);
}

void CUnitsMenu::Rebuild()
{
    const int ch = CurrentChannel();
    const int type = DetectorType(ch);
    const int mode = DM()->GetMode(ch);
    const int units = DM()->GetUnits(ch);
    std::lock_guard<std::mutex> lk(m_lock);
    if (type != m_cachedType || mode != m_cachedMode)
    {
        m_cachedType = type;
        m_cachedMode = mode;
        m_visible.clear();
        for (int u = 0; u < kUnitCodes; ++u)
            if (IsUnitOffered(type, mode, u)) m_visible.push_back(u);
        ResizeItems(*this, static_cast<int>(m_visible.size()));
        for (int i = 0; i < GetCount(); ++i)
            SetItemText(i, L" ");
        for (size_t i = 0; i < m_visible.size(); ++i)
            SetItemText(static_cast<int>(i), kUnitNames[m_visible[i]]);
    }
    // The unit in force, whoever set it; none when the list does not offer it.
    SetCurSel(IndexOf(m_visible, units));
}

void CUnitsMenu::SetValue(BOOL)
{
    Rebuild();
}

void CUnitsMenu::Apply(int reason)
{
    if (reason != MENU_ACCEPT) return;
    const int code = GetItemCode(GetCurSel());
    if (code >= 0) SubmitChannelCommand(CString::Formatted(L"PM:UNITS %d", code));
}

// ---- Range

int CRangeMenu::RangeCount(int ch)
{
    return HighestRange(DM()->GetAmpMode(ch)) + 1;
}

void CRangeMenu::SetShowAuto(BOOL show)
{
    m_showAuto = show;
    if (m_hWnd) Rebuild();
}

void CRangeMenu::Rebuild()
{
    const int ch = CurrentChannel();
    const int ranges = RangeCount(ch);
    ResizeItems(*this, ranges + (m_showAuto ? 1 : 0));
    for (int r = 0; r < ranges; ++r)
    {
        CString label;
        DM()->FormatRangeFullScale(label, ch, r);
        SetItemText(r, label);
    }
    if (m_showAuto) SetItemText(ranges, L"Auto");
    const bool autoRange = DM()->GetRangeMode(ch) == RANGEMODE_AUTO;
    if (m_showAuto && autoRange)
        SetCurSel(ranges);
    else if (autoRange)
        SelectStart(DM()->GetRange(ch)); // no item says "Auto": the range it is on
    else
        SetCurSel(DM()->GetRange(ch));
}

int CRangeMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    Rebuild();
    return 0;
}

void CRangeMenu::SetValue(BOOL)
{
    Rebuild();
}

void CRangeMenu::OnSetFocus(CWnd* oldWnd)
{
    CStrSelMenu::OnSetFocus(oldWnd);
    Rebuild();
}

void CRangeMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
    if (nChar != VK_RETURN && nChar != 'R') return;
    const int sel = GetCurSel();
    if (!HoldsChoice()) return; // nothing chosen, nothing sent
    if (sel < RangeCount(CurrentChannel()))
        SubmitChannelCommand(CString::Formatted(L"PM:AUTO 0;PM:RANGE %d", sel));
    else
        SubmitChannelCommand(L"PM:AUTO 1");
}

// ---- Range mode

int CRangeModeMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    // Item index, RANGEMODE and the PM:AUTO argument share one numbering: 0 Manual, 1 Auto.
    AddStrings(*this, {L"Manual", L"Auto"});
    UpdateRangeValues();
    return 0;
}

void CRangeModeMenu::UpdateRangeValues()
{
    const int ch = CurrentChannel();
    if (!DM()->Lookup(ch, L"RANGEMODE"))
        throw CQuorException(L"CRangeModeMenu", L"UpdateRangeValues",
                             L"Failed to find RANGEMODE in data map");
    SetCurSel(DM()->GetRangeMode(ch));
}

void CRangeModeMenu::SetValue(BOOL)
{
    UpdateRangeValues();
}

void CRangeModeMenu::OnSetFocus(CWnd* oldWnd)
{
    CStrSelMenu::OnSetFocus(oldWnd);
    UpdateRangeValues();
}

void CRangeModeMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
    if ((nChar == VK_RETURN || nChar == 'R') && IsValidIndex(GetCurSel()))
        SubmitChannelCommand(CString::Formatted(L"PM:AUTO %d", GetCurSel()));
}

// ---- Analog filter

int CAnalogFilterMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    AddStrings(*this, {L"Off", L"250 kHz", L"12.5 kHz", L"1 kHz", L"5 Hz"});
    return 0;
}

void CAnalogFilterMenu::SetValue(BOOL bForce)
{
    const int v = DM()->GetAnalogFilter(CurrentChannel());
    // m_shown holds the value last taken from the map, so a refresh leaves a moved selection alone
    // until the stored filter changes or bForce is set.
    if (v == m_shown && !bForce) return;
    m_shown = v;
    SetCurSel(v);
}

void CAnalogFilterMenu::Apply(int reason)
{
    if (reason != MENU_ACCEPT) return;
    // Nothing chosen: the filter in use is sent again.
    if (m_curSel < 0) m_curSel = DM()->GetAnalogFilter(CurrentChannel());
    SubmitChannelCommand(CString::Formatted(L"PM:ANALOGFILTER %d", m_curSel));
}

void CAnalogFilterMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CStrSelMenu::OnKeyDown(nChar, nRepCnt, nFlags);
    if (nChar == VK_RETURN) Apply(MENU_ACCEPT);
}

// ---- Digital filter

int CDigitalFilterMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CIntEditMenu::OnCreate(cs) < 0) return -1;
    // SelectWindow searches the item values, so the presets have to be in place first.
    Rebuild();
    SelectWindow();
    return 0;
}

void CDigitalFilterMenu::Rebuild()
{
    const int ch = CurrentChannel();
    const unsigned int* presets = nullptr;
    const int n = DM()->GetDigitalFilterPresets(ch, &presets);
    if (!presets) return;
    if (GetCount() == 0)
    {
        AddString(L"Off");
        if (auto* off = dynamic_cast<CClrStatic*>(GetItem(0)))
        {
            // In line with the windows below it.
            off->SetAlignment(1);
            off->SetTextMargin(kValueMargin);
        }
        for (int i = 0; i < n; ++i)
            AddValue(static_cast<int>(presets[i]));
        return;
    }
    for (int i = 0; i < n; ++i)
        if (COwnIntEdit* item = GetEditItem(i + 1))
        {
            const int v = static_cast<int>(presets[i]);
            item->SetNumDigits(CString::Formatted(L"%d", v).GetLength());
            item->SetIntValue(v);
        }
}

void CDigitalFilterMenu::SelectWindow()
{
    const int ch = CurrentChannel();
    const unsigned int window = DM()->GetDigitalFilter(ch);
    if (window == 0)
    {
        SetCurSel(0);
        return;
    }
    for (int i = 1; i < GetCount(); ++i)
        if (COwnIntEdit* item = GetEditItem(i))
            if (static_cast<unsigned int>(item->GetIntValue()) == window)
            {
                SetCurSel(i);
                return;
            }
    SelectStart(0); // a window that is no preset: "Off" is no choice until moved to
}

void CDigitalFilterMenu::SetValue(BOOL bForce)
{
    if (bForce || DM()->GetDigitalFilterPresetsChanged(CurrentChannel())) Rebuild();
    SelectWindow();
}

void CDigitalFilterMenu::Apply(int reason)
{
    const int sel = GetCurSel();
    if (!IsValidIndex(sel)) return;
    const int ch = CurrentChannel();
    if (reason == MENU_ACCEPT)
    {
        if (!HoldsChoice()) return;
        // "Off" reads as 0; an edited window is sent as it is shown.
        const CString text = GetItemText(sel);
        SubmitChannelCommand(std::wcstol(text.GetString(), nullptr, 10) != 0
                                 ? CString(L"PM:DIGITALFILTER ") + text
                                 : CString(L"PM:DIGITALFILTER 0"));
    }
    else if (reason == MENU_CANCEL && sel >= 1)
    {
        const COwnIntEdit* item = GetEditItem(sel);
        if (!item) return;
        const auto v = static_cast<unsigned int>(item->GetIntValue());
        DM()->SetDigitalFilterPreset(ch, sel - 1, v);
        if (v <= 10000) DM()->SetDigitalFilter(ch, v);
    }
}

void CDigitalFilterMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CIntEditMenu::OnKeyDown(nChar, nRepCnt, nFlags);
    if (nChar == VK_RETURN) Apply(MENU_ACCEPT);
}

// ---- Attenuator

int CAttenMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CStrSelMenu::OnCreate(cs) < 0) return -1;
    AddString(L"Off");
    return 0;
}

void CAttenMenu::Rebuild()
{
    const int ch = CurrentChannel();
    CDetectorData* det = DM()->GetDetectorData(ch);
    const int presence = det ? det->GetAttPresent() : 1;
    std::lock_guard<std::mutex> lk(m_lock);
    if (presence != m_cachedPresence)
    {
        m_cachedPresence = presence;
        RemoveAllItems();
        AddString(L"Off");
        if (presence != 0) AddString(L"On");
    }
    SetCurSel(DM()->GetAttenuator(ch));
}

void CAttenMenu::Apply(int reason)
{
    if (reason != MENU_ACCEPT || !IsValidIndex(GetCurSel())) return;
    SubmitChannelCommand(CString::Formatted(L"PM:ATT %d", GetCurSel()));
}
