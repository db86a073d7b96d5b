#include "ui/controls/text/ResponsivityDisplay.h"

#include "datamap/DataManager.h"

#include <cmath>

using readout::DM;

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
    const float resp = DM()->GetResponsivity(ch);
    const int present = DM()->GetDetPresent(ch);
    if (bForce) m_present = -1;
    // A head plug sets the responsivity before the presence: either change redraws.
    if (resp == m_lastResponsivity && present == m_present) return;
    m_lastResponsivity = resp;
    m_present = present;
    Show(present ? Format(resp) : CString(readout::kNoDetector));
}
