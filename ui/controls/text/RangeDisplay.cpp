#include "ui/controls/text/RangeDisplay.h"

#include "datamap/DataManager.h"

#include <cmath>

using readout::DM;
using readout::FindInt;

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
    const float fullScale = DM()->GetRangeFullScale(ch, range);
    if (range == m_lastRange && mode == m_lastRangeMode && units == m_lastUnits &&
        fullScale == m_lastFullScale)
        return;
    m_lastRange = range;
    m_lastRangeMode = mode;
    m_lastUnits = units;
    m_lastFullScale = fullScale;
    if (mode == RANGEMODE_AUTO)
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
