#include "ui/controls/text/LabelReadouts.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <cmath>

using readout::DM;
using readout::FindInt;
using readout::MapOf;

namespace
{
// Index 9 blanks a unit under three different tests: CUnitsDisplay and the labels with blankAtT go
// blank from 9 upwards, while CMathUnits does so at exactly 9.
constexpr int kT = 9; // the highest prefix index

// Gives 0 when there is no frame or view, which matches none of the view numbers tested below.
int CurrentViewId()
{
    CMainFrame* frame = GetMainFrame();
    CPMView* view = frame ? frame->GetCurrentView() : nullptr;
    return view ? view->GetViewID() : 0;
}

// clang-format off
const CPrefixUnitLabel::SKeys kPMaxUnits = {L"CPMaxUnitDisplay", -1, L"PMAXUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPMinUnits = {L"CPMinUnitDisplay", -1, L"PMINUNITPREFIX", L"UNITS", false};
// The labels hold a reference to their row, not a copy, so a row has to live as long as the
// program's labels do.
const CPrefixUnitLabel::SKeys kPRgeUnits = {L"CPRgeUnitDisplay", -1, L"PRGEUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPMeanUnits = {L"CPMeanUnitDisplay", -1, L"PMEANUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPStDevUnits = {L"CPStDevUnitDisplay", -1, L"PSTDEVUNITPREFIX", L"UNITS", true};
const CPrefixUnitLabel::SKeys kStatUnits = {L"CStatUnits", 2, L"STATPREFIX", L"STATUNITS", false};
const CPrefixUnitLabel::SKeys kRefUnits = {L"CRefUnitDisplay", 3, L"REFUNITPREFIX", L"REFUNITS", false};

const wchar_t* const kModeWords[] = {L"Invalid", L"CW Cont.", L"CW Single", L"CW Integrate", L"Pk-Pk Cont.", L"Pk-Pk Single", L"Pulse Cont.", L"Pulse Single", L"RMS"};
const wchar_t* const kStatWords[] = {L"A-B", L"MIN", L"MAX", L"RANGE", L"AVG."};
// The 9 here and the 5 in the next row are the lengths of the word tables and the upper bound in
// CCodeLabel::SetValue. A word added to a table needs its count raised too, or its code leaves the
// label unchanged; a count too high would read past the table.
const CCodeLabel::SCodes kModeCodes = {L"ModeDisplay", -1, L"MODE", &FindInt<enumModes>, kModeWords, 9, false, L"Invalid"};
const CCodeLabel::SCodes kStatCodes = {L"CStatsType", 2, L"STATTYPE", &FindInt<enumStatType>, kStatWords, 5, true, nullptr};

// The math function's pieces by code; an unknown code takes the first.
const wchar_t* const kFirstSource[] = {L" A", L" B", L" Ra", L" Rb"};
// Codes 2, 3 and 4 share the division sign, so such functions differ on screen only by their
// sources.
const wchar_t* const kOperators[] = {L"+", L"-", L"/", L"/", L"/"};
const wchar_t* const kSecondSource[] = {L"\r\nA", L"\r\nB", L"\r\nRa", L"\r\nRb"};
// clang-format on

template <std::size_t N> const wchar_t* Piece(const wchar_t* const (&table)[N], int code)
{
    return table[code >= 0 && code < static_cast<int>(N) ? code : 0];
}

} // namespace

// ---- Units of the main reading

void CUnitsDisplay::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (!m_prefix || !m_units || bForce)
    {
        m_prefix = {};
        m_prefix = FindInt<int>(ch, L"UNITPREFIX", L"CUnitsDisplay");
        m_units = FindInt<enumUnitType>(ch, L"UNITS", L"CUnitsDisplay");
        Forget(L"--");
        // Picks a unit that differs from the current one (0 gives 1, anything else gives 0), so
        // that the next reading with a unit fits the font again.
        m_fitUnit = m_units.Get() == 0 ? 1 : 0;
    }
    const int prefix = m_prefix.Get();
    const int units = m_units.Get();
    CString text = L" ";
    // The unit needs a head, a mode other than 0, a prefix below 9 and no raw mode; otherwise a
    // single space is shown and the fitted unit is left as it was.
    if (DM()->GetDetPresent(ch) && DM()->GetMode(ch) != 0 && prefix < kT && !DM()->IsRawMode(ch))
    {
        text = readout::PrefixedUnit(prefix, units);
        // Fitting has to be on before Show sets the text of a new unit. It is switched off only
        // after Show reports a change, so a later step from one prefix letter to another keeps the
        // font size.
        if (units != m_fitUnit)
        {
            SetAutoFit(TRUE);
            m_fitUnit = units;
        }
    }
    if (!Show(text)) return;
    if (GetAutoFit()) SetAutoFit(FALSE);
}

// ---- Prefix and unit pairs

CPMaxUnitDisplay::CPMaxUnitDisplay() : CPrefixUnitLabel(kPMaxUnits) {}
CPMinUnitDisplay::CPMinUnitDisplay() : CPrefixUnitLabel(kPMinUnits) {}
CPRgeUnitDisplay::CPRgeUnitDisplay() : CPrefixUnitLabel(kPRgeUnits) {}
CPMeanUnitDisplay::CPMeanUnitDisplay() : CPrefixUnitLabel(kPMeanUnits) {}
CPStDevUnitDisplay::CPStDevUnitDisplay() : CPrefixUnitLabel(kPStDevUnits) {}
CStatUnits::CStatUnits() : CPrefixUnitLabel(kStatUnits) {}
CRefUnitDisplay::CRefUnitDisplay() : CPrefixUnitLabel(kRefUnits) {}

void CPrefixUnitLabel::SetValue(BOOL bForce)
{
    // The current channel's label follows a channel swap.
    const int ch = MapOf(m_keys.selector, m_channel);
    if (!m_prefix || !m_units || bForce || ch != m_ch)
    {
        m_prefix = {};
        m_prefix = FindInt<int>(ch, m_keys.prefixKey, m_keys.className);
        m_units = FindInt<enumUnitType>(ch, m_keys.unitsKey, m_keys.className);
        m_ch = ch;
        Forget(L" ");
    }
    const int prefix = m_prefix.Get();
    Show(m_keys.blankAtT && prefix >= kT ? CString(L" ")
                                         : readout::PrefixedUnit(prefix, m_units.Get()));
}

// ---- Words for codes

CModeDisplay::CModeDisplay() : CCodeLabel(kModeCodes) {}
CStatsType::CStatsType() : CCodeLabel(kStatCodes) {}

int CCodeLabel::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatusText::OnCreate(cs) == -1) return -1;
    if (m_codes.createText) SetText(m_codes.createText);
    return 0;
}

void CCodeLabel::SetValue(BOOL bForce)
{
    if (!m_key || bForce)
    {
        m_key = {};
        m_key = m_codes.find(MapOf(m_codes.selector, m_channel), m_codes.key, m_codes.className);
        // No table has a word for -1, so a code with a word is shown again after a lookup.
        m_lastCode = -1;
    }
    const int code = m_key.Get();
    if (code == m_lastCode) return;
    // The code is stored before its range is tested, so an unknown one is passed over once and the
    // old word stays. With the five statistics words, code 5 changes nothing, and a following 2
    // shows "MAX".
    m_lastCode = code;
    if (code >= 0 && code < m_codes.count) Show(m_codes.words[code]);
}

// ---- Range

int CRangeDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatusText::OnCreate(cs) == -1) return -1;
    SetText(L" ");
    return 0;
}

void CRangeDisplay::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (!m_range || !m_rangeMode || !m_units || bForce)
    {
        m_range = {};
        m_range = FindInt<USHORT>(ch, L"RANGE", L"RangeDisplay");
        m_rangeMode = FindInt<enumRangeMode>(ch, L"RANGEMODE", L"RangeDisplay");
        m_units = FindInt<enumUnitType>(ch, L"UNITS", L"RangeDisplay");
        m_lastRange = 255;
    }
    const int range = m_range.Get();
    const int mode = m_rangeMode.Get();
    const int units = m_units.Get();
    // Read on every refresh and compared along with the codes, because the range index alone does
    // not tell whether its full scale is still the same. A NaN never equals the stored value, so
    // it passes the comparison each time and ends at the no-reading text below.
    const float fullScale = DM()->GetRangeFullScale(ch, range);
    if (range == m_lastRange && mode == m_lastRangeMode && units == m_lastUnits &&
        fullScale == m_lastFullScale)
        return;
    m_lastRange = range;
    m_lastRangeMode = mode;
    m_lastUnits = units;
    m_lastFullScale = fullScale;
    // Tested before the full scale, so "Auto" appears even while the full scale has no printable
    // value.
    if (mode == 1)
    {
        Show(L"Auto");
        return;
    }
    // A full scale that is not set, or too large for four digits and a prefix, has no text.
    if (!std::isfinite(fullScale) || fullScale == 0.0f || std::fabs(fullScale) >= 1e15f)
    {
        Show(readout::kNoReading);
        return;
    }
    CString text;
    DM()->FormatRangeFullScale(text, ch, range);
    Show(text);
}

// ---- Wavelength

void CWLDisplay::SetValue(BOOL bForce)
{
    if (!m_wl || bForce)
    {
        m_wl = {};
        m_wl = FindInt<USHORT>(DM()->GetChannel(m_channel), L"WL", L"CWLDisplay");
        m_lastWl = 0;
    }
    const int wl = m_wl.Get();
    // A wavelength of 0 equals the reset value and leaves the text as it is.
    if (wl == m_lastWl) return;
    m_lastWl = wl;
    Show(CString::Formatted(L"%d nm", wl));
}

// ---- Trigger

void CTrigStat::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (!m_state || !m_start || !m_stop || bForce)
    {
        m_state = {};
        m_state = FindInt<enumTriggerState>(ch, L"TRIGSTATE", L"CTrigStat");
        m_start = FindInt<enumTriggerStart>(ch, L"TRIGSTART", L"CTrigStat");
        m_stop = FindInt<enumTriggerStop>(ch, L"TRIGSTOP", L"CTrigStat");
        // The logical not always differs from the state itself: 0 gives 1, while 1 or 2 gives 0.
        // The comparison below therefore sees a change after every lookup.
        m_lastState = !m_state.Get();
    }
    const int state = m_state.Get();
    if (state != m_lastState)
    {
        // A state other than 0 or 1 keeps the previous word.
        if (state == 0) Show(L"Armed");
        if (state == 1) Show(L"Triggered");
        m_lastState = state;
    }
    // Decided on every refresh, so that "Armed" blinks and a changed start or stop shows.
    const bool triggers = m_start.Get() != 0 || m_stop.Get() != 0;
    // With neither a start nor a stop set the label is hidden. Otherwise state 1 shows steadily,
    // and other states follow the blink phase.
    status_format::SetShown(*this, triggers && (DM()->GetBlinkPhase() || state == 1));
}

// ---- Math unit and type

void CMathUnits::SetValue(BOOL bForce)
{
    if (!m_prefix || !m_units || !m_disp || bForce)
    {
        m_prefix = {};
        m_prefix = FindInt<int>(2, L"MATHPREFIX", L"CMathUnits");
        m_units = FindInt<enumUnitType>(2, L"MATHUNITS", L"CMathUnits");
        m_disp = FindInt<int>(2, L"MATHDISP", L"CMathUnits");
        Forget(L"Anything");
        m_lastDisp = -1;
        m_lastPrefix = m_prefix.Get() == 0 ? 1 : 0;
        m_lastUnits = m_units.Get() == -1 ? 10 : -1;
        m_fitUnit = m_units.Get() == 0 ? 1 : 0;
    }
    const int disp = m_disp.Get();
    if (disp != m_lastDisp)
    {
        m_lastDisp = disp;
        status_format::SetShown(*this, disp != 0);
    }
    // Leaves before the prefix and unit are stored, so a change made while the label is hidden is
    // still noticed when it is shown again.
    if (disp == 0) return;
    const int prefix = m_prefix.Get();
    const int units = m_units.Get();
    if (prefix == m_lastPrefix && units == m_lastUnits) return;
    m_lastPrefix = prefix;
    m_lastUnits = units;
    CString text = L" ";
    if (prefix != kT)
    {
        text = readout::PrefixedUnit(prefix, units);
        if (units != m_fitUnit)
        {
            SetAutoFit(TRUE);
            m_fitUnit = units;
        }
    }
    // As in CUnitsDisplay, the fit is frozen once a new text is in place.
    if (Show(text) && GetAutoFit()) SetAutoFit(FALSE);
}

CMathType::CMathType()
{
    m_vAlign = 0; // two lines from the top
}

CString CMathType::TextOf(int src1, int op, int src2)
{
    // Starting from a CString makes the plus signs join text; the pieces alone are plain pointers.
    // TextOf(0, 2, 3) gives " A/" on the first line and "Rb" on the second.
    return CString(Piece(kFirstSource, src1)) + Piece(kOperators, op) + Piece(kSecondSource, src2);
}

void CMathType::SetValue(BOOL bForce)
{
    if (!m_type || !m_operator || !m_src1 || !m_src2 || !m_disp || bForce)
    {
        m_type = {};
        m_type = FindInt<enumMathOperator>(2, L"MATHTYPE", L"CMathType");
        m_operator = FindInt<enumMathOperator>(2, L"MATHOPERATOR", L"CMathType");
        m_src1 = FindInt<enumMathSource>(2, L"MATHSRC1", L"CMathType");
        m_src2 = FindInt<enumMathSource>(2, L"MATHSRC2", L"CMathType");
        m_disp = FindInt<int>(2, L"MATHDISP", L"CMathType");
        m_lastDisp = -1;
        Forget(L"");
        // Each stored code is set to one that the current code is not, so the comparison of the
        // three fails and the text is built again.
        m_lastOp = m_operator.Get() == 0 ? 1 : 0;
        m_lastSrc1 = m_src1.Get() == 0 ? 2 : 0;
        m_lastSrc2 = m_src2.Get() == 0 ? 2 : 0;
    }
    const int disp = m_disp.Get();
    if (disp != m_lastDisp)
    {
        m_lastDisp = disp;
        status_format::SetShown(*this, disp != 0);
    }
    // Stops before the codes are stored, so an edit of the function while hidden appears with the
    // label.
    if (disp == 0) return;
    const int op = m_operator.Get(), src1 = m_src1.Get(), src2 = m_src2.Get();
    if (op == m_lastOp && src1 == m_lastSrc1 && src2 == m_lastSrc2) return;
    m_lastOp = op;
    m_lastSrc1 = src1;
    m_lastSrc2 = src2;
    Show(TextOf(src1, op, src2));
}

// ---- Reference value

void CRefValDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = DM();
    const int ch = dm->GetChannel(3);
    const float value = dm->GetRefValueScaled(ch);
    const int prefix = dm->GetRefUnitPrefixIndex(ch);
    const int units = dm->GetUnits(ch);
    const int present = dm->GetDetPresent(ch);
    if (bForce) m_units = units == UNITS_WATTS ? 0 : UNITS_WATTS;
    // Presence is part of the comparison, so a head that is removed or plugged in changes the text
    // even when its value, prefix and unit stay the same.
    if (value == m_value && prefix == m_prefix && units == m_units && present == m_present) return;
    m_value = value;
    m_prefix = prefix;
    m_units = units;
    m_present = present;
    if (!present)
    {
        Show(L"No Det.");
        return;
    }
    CString number = readout::FixedFour(value);
    // For units per cm² the number is cut to six characters, not rounded: "-12.345" would become
    // "-12.34".
    if (number.GetLength() > 6 && (units == UNITS_WATTS_CM2 || units == UNITS_JOULES_CM2))
        number = number.Left(6);
    Show(number + L" " + readout::PrefixedUnit(prefix, units));
}

// ---- Zero offset

CString CZeroOffsetDisplay::Format(int ch, bool cut)
{
    CDataManager* dm = DM();
    const float offset = dm->GetZeroOffset(ch);
    const int units = dm->GetOffsetUnits(ch);
    const float resp = dm->GetResponsivity(ch);
    const float spot = dm->GetSpotSize(ch);
    double v = offset;
    // For detector type 2 the stored offset is printed as it stands. For other types it is divided
    // by the responsivity, and for units per area by the spot size too. An offset of 0.002 with
    // responsivity 0.5 and spot size 0.5 gives 0.004 in watts and 0.008 in watts per cm². Units
    // not listed keep the stored offset.
    if (dm->GetDetectorType(ch) != 2)
    {
        switch (units)
        {
        case UNITS_WATTS:
        case UNITS_JOULES:
        case UNITS_DBM:
            v = offset / resp;
            break;
        case UNITS_WATTS_CM2:
        case UNITS_JOULES_CM2:
            v = (1.0f / resp / spot) * offset;
            break;
        case UNITS_SUN:
            // One sun is 0.1 W/cm², hence the factor 10 on the value per cm²: 0.008 W/cm² is 0.08
            // suns.
            v = (1.0f / resp / spot) * offset * 10.0f;
            break;
        default:
            break;
        }
    }
    float x = static_cast<float>(v);
    // A zero responsivity or spot size gives no number.
    if (!std::isfinite(v) || !std::isfinite(x))
        return CString(readout::kNoReading) + L" " + CDataManager::GetUnitShortName(units);
    int p = CDataManager::kNoPrefix;
    // A zero offset has no magnitude to choose a prefix from, and some units take none; both keep
    // kNoPrefix.
    if (std::fabs(x) > FLT_MIN && CDataManager::IsUnitPrefixable(units))
        p = CDataManager::ScaleToPrefix(x);
    CString number = readout::FixedFour(x);
    if (cut && number.GetLength() >= 7 && (units == UNITS_WATTS_CM2 || units == UNITS_JOULES_CM2))
        number = number.Left(6);
    return number + L" " + readout::PrefixedUnit(p, units);
}

void CZeroOffsetDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = DM();
    const int ch = dm->GetChannel(3);
    const float offset = dm->GetZeroOffset(ch);
    const int units = dm->GetOffsetUnits(ch);
    const int present = dm->GetDetPresent(ch);
    const float resp = dm->GetResponsivity(ch);
    const float spot = dm->GetSpotSize(ch);
    const int enabled = dm->GetZeroOffsetEnable(ch);
    if (bForce)
    {
        m_units = units != UNITS_WATTS ? UNITS_WATTS : 0;
        m_responsivity = FLT_MIN;
        m_spot = FLT_MIN;
        // The opposite of the current flag makes the comparison below fail and also sends the
        // companions through their show or hide branch, whichever the flag now asks for.
        m_enabled = !enabled;
    }
    // The enable flag counts too, so that the companions follow it at once.
    if (offset == m_offset && units == m_units && present == m_present && resp == m_responsivity &&
        spot == m_spot && (enabled != 0) == (m_enabled > 0))
        return;
    m_offset = offset;
    m_units = units;
    m_present = present;
    m_responsivity = resp;
    m_spot = spot;
    const int view = CurrentViewId();
    // View 100 prints the number in full; elsewhere, also when no view is current, long numbers
    // per cm² are cut.
    Show(present ? Format(ch, view != 100) : CString(L"No Det."));

    // The companions 213 and 313 of the home and gauge views follow the enable flag.
    if (view != 100 && view != 122) return;
    // m_enabled remembers what was last done to the companions, so they are switched only when the
    // flag turns, not on every new offset.
    if (enabled && m_enabled == 0)
    {
        ShowViewItem(TRUE, view, 213);
        ShowViewItem(TRUE, view, 313);
        m_enabled = 1;
    }
    else if (!enabled && m_enabled != 0)
    {
        ShowViewItem(FALSE, view, 213);
        ShowViewItem(FALSE, view, 313);
        m_enabled = 0;
    }
}

// ---- Responsivity

CString CResponsivityDisplay::Format(float responsivity)
{
    if (!std::isfinite(responsivity)) return readout::kNoReading;
    CString s;
    s.Format(L"%.3e", static_cast<double>(responsivity));
    s.Replace(L'e', L'E');
    // The exponent without its leading zeros, with its sign: 5.000E-1, 2.500E-11, 1.000E+0.
    const int e = s.Find(L'E');
    if (e < 0) return s;
    int digits = e + 1;
    if (digits < s.GetLength() && (s.GetAt(digits) == L'-' || s.GetAt(digits) == L'+')) ++digits;
    CString mantissa = s.Left(e + 1);
    CString sign = s.Mid(e + 1, digits - e - 1);
    CString exponent = s.Mid(digits);
    exponent.TrimLeft(L'0');
    if (exponent.IsEmpty()) exponent = L"0";
    return mantissa + sign + exponent;
}

void CResponsivityDisplay::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(3);
    if (bForce) m_lastResponsivity = -1.0f;
    const float resp = DM()->GetResponsivity(ch);
    if (resp == m_lastResponsivity) return;
    m_lastResponsivity = resp;
    Show(DM()->GetDetPresent(ch) ? Format(resp) : CString(L"No Det."));
}

// ---- Serial number

int CSerialNumberDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatusText::OnCreate(cs) == -1) return -1;
    SetText(L" ");
    return 0;
}

void CSerialNumberDisplay::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (bForce) Forget(L" ");
    CDetectorData* det = DM()->GetDetectorData(ch);
    // Needs both the presence flag and a record. No serial number is stored for comparison here;
    // the text goes to Show on every refresh.
    Show(DM()->GetDetPresent(ch) && det ? det->GetSerNumber() : CString(L"No Det."));
}

// ---- Data-store progress

void CProgressInfo::SetValue(BOOL bForce)
{
    CDataStore* store = DM()->GetDataStore(DM()->GetChannel(m_channel));
    if (!store) return;
    const unsigned int count = store->GetCount();
    // The stored count is wider than the unsigned one and starts at -1, which no count can equal,
    // so even an empty store is shown the first time. A change of capacity alone waits for a new
    // count or a forced refresh.
    if (count == m_lastCount && !bForce) return;
    m_lastCount = count;
    SetText(CString::Formatted(L"%d of %d = %d%%", static_cast<int>(count),
                               static_cast<int>(store->GetCapacity()),
                               static_cast<int>(store->GetPercentFull())));
    ShowViewItem(TRUE, 112, 1245);
    // Paints at once instead of waiting for the message queue, so progress stays visible while the
    // thread is busy; without a window there is nothing to paint.
    if (m_hWnd) UpdateWindow();
}
