#pragma once
// The processor's PWM units; unit 1 drives the LCD backlight.
#include "platform/kernel/Types.h"

class CPWMInterface
{
public:
    static CPWMInterface* GetInstance();
    virtual ~CPWMInterface() = default;

    // Levels 0 (dimmest) to 7 (brightest) and 8 (dark); others are ignored.
    void SetBrightness(int level);
    void SetPrescale(int unit, DWORD value);
    void SetDuty(int unit, DWORD value);
    void SetPeriod(int unit, DWORD value);

    static constexpr DWORD kDuty[9] = {31, 61, 92, 153, 245, 368, 490, 613, 0};

private:
    CPWMInterface() = default;
};
