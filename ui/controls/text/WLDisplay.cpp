/*
 * Formats the wavelength of the control's channel in nanometres, looking its element up again on a
 * forced call and showing changed values only.
 */
#include "ui/controls/text/WLDisplay.h"

#include "datamap/DataManager.h"

using readout::DM;
using readout::FindInt;

void CWLDisplay::SetValue(BOOL bForce)
{
    if (!m_wl || bForce)
    {
        m_wl = {};
        m_wl = FindInt<USHORT>(DM()->GetChannel(m_channel), L"WL", L"CWLDisplay");
        m_lastWl = 0;
    }
    const int wl = m_wl.Get();
    if (wl == m_lastWl) return;
    m_lastWl = wl;
    Show(CString::Formatted(L"%d nm", wl));
}
