#pragma once
// A number with a fixed count of significant digits, right-aligned; a value too large for
// the count, an over-range reading or a value that is no number shows a row of minus signs.
#include "ui/controls/ClrStatic.h"

class CNumericDisplay : public CClrStatic
{
public:
    static constexpr int kMaxDigits = 12;
    static constexpr int kMaxTextLength = 19;

    CNumericDisplay() = default;

    // "0.0", right-aligned, then 0 shown; 0 on success, -1 when no window was made.
    int Create(const RECT& rect, CWnd* parent, UINT id);
    using CClrStatic::Create;
    // 1 to 12 is taken (and the value shown again); any other count changes nothing.
    void SetNumDigits(int count);
    int GetNumDigits() const { return m_digits; }
    virtual void SetNumber(float v);
    float GetNumber() const { return m_value; }
    // The text a number shows with a digit count while the scaling flag is clear or set.
    static CString Format(float v, int digits, bool scaling);
    // The row of digits + 1 minus signs.
    static CString OverflowText(int digits);

    // A float element is shown; anything else throws.
    void SetValue(CDataObject* pValue) override;
    using CClrStatic::SetValue;

protected:
    // The subclasses' window creation: the default, then five digits.
    int CreateWithFiveDigits(LPCREATESTRUCT cs);

    float m_value = 0.0f;
    int m_digits = 5;
};
