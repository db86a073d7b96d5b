/*
 * Pairs a prefix index with a unit and shows them as one label. CPrefixUnitLabel is driven by a
 * table of keys, so its subclasses differ just in the row they pass; CUnitsDisplay has its own
 * rules for blanking and fitting. Both cache their elements and read them again on each refresh,
 * leaving it to Show to drop unchanged texts.
 */
#include "ui/controls/text/UnitDisplays.h"

#include "datamap/DataManager.h"

using readout::DM;
using readout::FindInt;
using readout::kTopPrefix;
using readout::MapOf;

namespace
{
// clang-format off
const CPrefixUnitLabel::SKeys kPMaxUnits = {L"CPMaxUnitDisplay", -1, L"PMAXUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPMinUnits = {L"CPMinUnitDisplay", -1, L"PMINUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPRgeUnits = {L"CPRgeUnitDisplay", -1, L"PRGEUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPMeanUnits = {L"CPMeanUnitDisplay", -1, L"PMEANUNITPREFIX", L"UNITS", false};
const CPrefixUnitLabel::SKeys kPStDevUnits = {L"CPStDevUnitDisplay", -1, L"PSTDEVUNITPREFIX", L"UNITS", true};
// A selector of 0 or more fixes which map the label reads, as here and in the next row; -1 leaves
// it to the control's own channel.
const CPrefixUnitLabel::SKeys kStatUnits = {L"CStatUnits", 2, L"STATPREFIX", L"STATUNITS", false};
const CPrefixUnitLabel::SKeys kRefUnits = {L"CRefUnitDisplay", 3, L"REFUNITPREFIX", L"REFUNITS", false};
// clang-format on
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
        // A blank is a valid text for this label, so the default blank would make Show skip it;
        // "--" lets a blank reach the window too.
        Forget(L"--");
        m_fitUnit = m_units.Get() == UNITS_AMPS ? 1 : 0;
    }
    const int prefix = m_prefix.Get();
    const int units = m_units.Get();
    CString text = L" ";
    if (DM()->GetDetPresent(ch) && DM()->GetMode(ch) != MODE_NONE && prefix < kTopPrefix &&
        !DM()->IsRawMode(ch))
    {
        text = readout::PrefixedUnit(prefix, units);
        if (units != m_fitUnit)
        {
            // Auto-fit is switched on just for a text that brings a new unit and off again once
            // that text is set, so a change of prefix alone does not refit.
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
    // Just the row with blankAtT set, the standard deviation's, goes blank at the top prefix; the
    // other labels print its letter.
    Show(m_keys.blankAtT && prefix >= kTopPrefix ? CString(L" ")
                                                 : readout::PrefixedUnit(prefix, m_units.Get()));
}
