#include "ui/controls/text/MathDisplays.h"

#include "datamap/DataManager.h"

#include <cstddef>

using readout::FindInt;
using readout::kTopPrefix;

namespace
{
// clang-format off
// The math function's pieces by code; an unknown code takes the first.
const wchar_t* const kFirstSource[] = {L" A", L" B", L" Ra", L" Rb"};
const wchar_t* const kOperators[] = {L"+", L"-", L"/", L"/", L"/"};
const wchar_t* const kSecondSource[] = {L"\r\nA", L"\r\nB", L"\r\nRa", L"\r\nRb"};
// clang-format on

template <std::size_t N> const wchar_t* Piece(const wchar_t* const (&table)[N], int code)
{
    return table[code >= 0 && code < static_cast<int>(N) ? code : 0];
}
} // namespace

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
        m_fitUnit = m_units.Get() == UNITS_AMPS ? 1 : 0;
    }
    const int disp = m_disp.Get();
    if (disp != m_lastDisp)
    {
        m_lastDisp = disp;
        status_format::SetShown(*this, disp != 0);
    }
    if (disp == 0) return;
    const int prefix = m_prefix.Get();
    const int units = m_units.Get();
    if (prefix == m_lastPrefix && units == m_lastUnits) return;
    m_lastPrefix = prefix;
    m_lastUnits = units;
    CString text = L" ";
    // Only T itself is blank: an index past it shows the unit without a letter.
    if (prefix != kTopPrefix)
    {
        text = readout::PrefixedUnit(prefix, units);
        if (units != m_fitUnit)
        {
            SetAutoFit(TRUE);
            m_fitUnit = units;
        }
    }
    if (Show(text) && GetAutoFit()) SetAutoFit(FALSE);
}

CMathType::CMathType()
{
    m_vAlign = 0; // two lines from the top
}

CString CMathType::TextOf(int src1, int op, int src2)
{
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
    if (disp == 0) return;
    const int op = m_operator.Get(), src1 = m_src1.Get(), src2 = m_src2.Get();
    if (op == m_lastOp && src1 == m_lastSrc1 && src2 == m_lastSrc2) return;
    m_lastOp = op;
    m_lastSrc1 = src1;
    m_lastSrc2 = src2;
    Show(TextOf(src1, op, src2));
}
