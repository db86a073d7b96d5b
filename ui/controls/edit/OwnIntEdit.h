#pragma once
// An int field shown zero-padded to a digit count and edited digit by digit like the
// float field; the item of the integer edit menus, which it tells when an edit ends.
#include "ui/controls/edit/EditDigits.h"

class COwnIntEdit : public CDigitEditField
{
public:
    static constexpr int kMaxDigits = 8;

    COwnIntEdit();

    virtual int GetIntValue() const { return m_value; }
    // Shows v with leading zeros up to the digit count.
    virtual void SetIntValue(int v);
    // 1 to 8 digits; any other count is ignored.
    virtual void SetNumDigits(int n);
    int GetNumDigits() const { return m_digits; }

    // F4 in an edit starts it again (the float field from its value, the int field keeps
    // the digits already changed).
    void BeginEdit() override;
    void EndEdit() override;

protected:
    void CancelEdit() override;

    int m_value = 0;
    int m_digits = 5;
};
