/*
 * Builds one text from the scaled reference value, prefix and unit, and rebuilds it only when one
 * of these or the head's presence changes. Without a head the text says so instead.
 */
#include "ui/controls/text/RefValDisplay.h"

#include "datamap/DataManager.h"

using readout::DM;

void CRefValDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = DM();
    const int ch = dm->GetChannel(3);
    const float value = dm->GetRefValueScaled(ch);
    const int prefix = dm->GetRefUnitPrefixIndex(ch);
    const int units = dm->GetUnits(ch);
    const int present = dm->GetDetPresent(ch);
    if (bForce) m_units = units == UNITS_WATTS ? 0 : UNITS_WATTS;
    if (value == m_value && prefix == m_prefix && units == m_units && present == m_present) return;
    m_value = value;
    m_prefix = prefix;
    m_units = units;
    m_present = present;
    if (!present)
    {
        Show(readout::kNoDetector);
        return;
    }
    CString number = readout::FixedFour(value);
    // Digits are cut, not rounded, for the per-area units: "12.3456" becomes "12.345".
    if (number.GetLength() > 6 && (units == UNITS_WATTS_CM2 || units == UNITS_JOULES_CM2))
        number = number.Left(6);
    Show(number + L" " + readout::PrefixedUnit(prefix, units));
}
