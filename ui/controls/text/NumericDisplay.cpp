/*
 * Turns a float into text of a fixed digit count and passes it to the base control when the text
 * differs or no window exists yet. SetNumber keeps the value and formats it under the current
 * scaling flag; SetNumDigits sends the kept value through the same path, so a new count shows at
 * once.
 */
#include "ui/controls/text/NumericDisplay.h"

#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"

#include <cmath>

namespace
{
constexpr wchar_t kMinusSign = L'\u2212';
}

int CNumericDisplay::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!CClrStatic::Create(L"0.0", rect, parent, id)) return -1;
    SetAlignment(1);
    SetNumber(0.0f);
    return 0;
}

int CNumericDisplay::CreateWithFiveDigits(LPCREATESTRUCT cs)
{
    if (CClrStatic::OnCreate(cs) == -1) return -1;
    SetNumDigits(5);
    return 0;
}

CString CNumericDisplay::OverflowText(int digits)
{
    CString s;
    for (int i = 0; i <= digits; ++i)
        s += kMinusSign;
    return s;
}

CString CNumericDisplay::Format(float v, int digits, bool scaling)
{
    const double x = v;
    const double limit = std::pow(10.0, digits);
    // FLT_MAX, which read-outs pass when they have no number, is finite: without scaling it fails
    // the limit test, with scaling its 39 characters exceed kMaxTextLength further down.
    if (!std::isfinite(x) || (!scaling && (x >= limit || x <= -limit))) return OverflowText(digits);
    const double a = std::fabs(x);
    // Digits before the point, at least one: with five digits 0.5 gives "0.5000" and 12.345 gives
    // "12.345". A scaled value beyond the count, such as 12345 with three digits, leaves integer
    // at digits and prints without decimals.
    int integer = 1;
    if (a >= 10.0)
    {
        integer = digits;
        for (int i = 2; i <= digits; ++i)
            if (a < std::pow(10.0, i))
            {
                integer = i;
                break;
            }
    }
    const int decimals = std::max(digits - integer, 0);
    CString format;
    format.Format(L"%%.%df", decimals);
    CString text;
    text.Format(format.GetString(), x);
    // A scaled value can be wider than any field: it shows as too large.
    if (text.GetLength() > kMaxTextLength) return OverflowText(digits);
    return text;
}

void CNumericDisplay::SetNumber(float v)
{
    m_value = v;
    const bool scaling = CDataManager::GetInstance()->GetCurrentScalingFlag() != 0;
    CString text = Format(v, m_digits, scaling);
    // An unchanged text is not painted again.
    if (text != GetText() || !m_hWnd) SetText(text);
}

void CNumericDisplay::SetNumDigits(int count)
{
    if (count < 1 || count > kMaxDigits) return;
    m_digits = count;
    SetNumber(m_value);
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetCurrentScalingFlag(dm->IsScalingActive(dm->GetChannel(3)) ? 1 : 0);
}

void CNumericDisplay::SetValue(CDataObject* pValue)
{
    if (!pValue) return; // nothing to show
    auto* f = dynamic_cast<CElementObject<float>*>(pValue);
    if (!f) throw CQuorException(L"CNumericDisplay", L"SetValue", L"Value is an invalid type");
    SetNumber(f->GetValue());
}
