#pragma once
// The main reading of a channel: LMV with the unit prefix chosen for it, the digit count of
// DISPLAYPRECISION, the thermopile display rules, and the status texts "Saturated",
// "No Det.", "Inv. Det." and "Inv. Cal." in a smaller font.
#include "datamap/ElementObject.h"
#include "ui/controls/text/NumericDisplay.h"

class CPowerDisplay : public CNumericDisplay
{
public:
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override { return CreateWithFiveDigits(cs); }

    // The number shown for a reading v of channel ch and its prefix index (0 to 9), by the
    // channel's units, detector, range and mode. A thermopile reading may also give a new
    // digit count (else -1).
    struct Scaled
    {
        float number;
        int prefix;
        int digits;
    };
    static Scaled ScaleReading(int ch, float v);

private:
    enum FontState
    {
        kStatusFont = 1,
        kReadingFont = 2
    };
    // The configured height times factor (the status fonts), or the configured height.
    void UseFont(int state, double factor);
    void ShowReading(int ch);

    CElementObject<float>* m_lmv = nullptr;
    float m_lastValue = -1.0f;
    CElementObject<int>* m_precision = nullptr;
    int m_lastDigits = -1;
    int m_fontState = kReadingFont;
    // What the status was last decided on, per channel.
    int m_detPresent[2] = {};
    int m_headValid[2] = {};
    int m_mode[2] = {};
    BYTE m_raw[2] = {};
};
