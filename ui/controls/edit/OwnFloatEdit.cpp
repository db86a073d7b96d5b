#include "ui/controls/edit/OwnFloatEdit.h"

#include "ui/controls/edit/EditDigits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Decimals that keep the widest float well inside the edit text.
constexpr int kMaxDecimals = 20;
// More integer digits than a float has.
constexpr int kMaxIntegerDigits = 39;
} // namespace

COwnFloatEdit::COwnFloatEdit() = default;

void COwnFloatEdit::SetFloatValue(float v)
{
    m_value = v;
    m_format.Format(L"%%.%df", m_decimals);
    m_shown.Format(m_format.GetString(), static_cast<double>(v));
    SetText(m_shown);
}

void COwnFloatEdit::SetDecimals(int n)
{
    m_decimals = std::clamp(n, 0, kMaxDecimals);
    SetFloatValue(m_value);
}

void COwnFloatEdit::BeginEdit()
{
    // Integer digits of the maximum; printf shows at least one.
    float m = m_maximum;
    int digits = 0;
    while (m > 1.0f && digits < kMaxIntegerDigits)
    {
        m *= 0.1f;
        ++digits;
    }
    digits = std::max(digits, 1);

    float v = m_value;
    if (std::isnan(v)) v = 0.0f;
    v = std::clamp(v, -FLT_MAX, FLT_MAX);
    // The sign stands before the zero padding, so a negative value keeps its digits.
    const int width = digits + m_decimals + (m_decimals > 0 ? 1 : 0);
    m_format.Format(L"%%0%d.%df", width, m_decimals);
    CString magnitude;
    magnitude.Format(m_format.GetString(), static_cast<double>(std::fabs(v)));
    m_editText = (v < 0.0f ? CString(L"-") : CString()) + magnitude;
    // A value wider than the maximum's digits gives a longer text: the edit covers it all.
    m_editLength = m_editText.GetLength();
    SetText(m_editText);
    m_cursor = edit_digits::FirstDigit(m_editText);
    m_editing = TRUE;
}

void COwnFloatEdit::EndEdit()
{
    m_cursor = -1;
    if (!m_editing) return;
    SetFloatValue(edit_digits::ReadFloat(m_editText));
    m_editing = FALSE;
}

void COwnFloatEdit::CancelEdit()
{
    // The value as before the edit, shown and kept.
    m_cursor = -1;
    m_editing = FALSE;
    SetFloatValue(m_value);
}
