#pragma once
// A float field edited digit by digit in place: Enter or F4 starts the edit with the value
// zero-padded to the integer digits of the maximum, Up and Down change the digit under
// the cursor, Left and Right move it, Enter commits and Esc restores.
#include "ui/controls/edit/EditDigits.h"

class COwnFloatEdit : public CDigitEditField
{
public:
    COwnFloatEdit();

    // Shows v with the decimals; the edit state is left alone.
    void SetFloatValue(float v);
    float GetFloatValue() const { return m_value; }
    void SetDecimals(int n);
    int GetDecimals() const { return m_decimals; }
    // Decides the integer digits of the next edit; not a limit on the value.
    void SetMaximum(float m) { m_maximum = m; }
    float GetMaximum() const { return m_maximum; }

    // F4 in an edit starts it again (the float field from its value, the int field keeps
    // the digits already changed).
    void BeginEdit() override;
    void EndEdit() override;
    int GetEditLength() const { return m_editLength; }

protected:
    void CancelEdit() override;

    int m_editLength = 5;
    float m_value = 0.0f;
    int m_decimals = 3;
    float m_maximum = 999.999f;
    CString m_format;
    CString m_shown;
};
