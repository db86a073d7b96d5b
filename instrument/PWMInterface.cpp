/*
 * Programs the PWM units' prescale, duty and period registers through uncached addresses, cutting
 * each value to its field's width; SetBrightness drives unit 1 through the three setters.
 */
#include "instrument/PWMInterface.h"

#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"

namespace
{
constexpr DWORD kPrescaleReg = 0x00, kDutyReg = 0x04, kPeriodReg = 0x08;

DWORD UnitBase(int unit)
{
    return PhysToVirt(unit == 0 ? board_addr::kPwm0 : board_addr::kPwm1, false);
}
} // namespace

CPWMInterface* CPWMInterface::GetInstance()
{
    static CPWMInterface* s_instance = new CPWMInterface();
    return s_instance;
}

void CPWMInterface::SetBrightness(int level)
{
    // Any other level would index outside kDuty. Level 7 gives a duty of 613 against the fixed
    // period of 1023, level 8 a duty of 0.
    if (level < 0 || level > 8) return;
    SetPrescale(1, 0);
    SetDuty(1, kDuty[level]);
    SetPeriod(1, 1023);
}

void CPWMInterface::SetPrescale(int unit, DWORD value)
{
    WRITE_REGISTER_ULONG(UnitBase(unit) + kPrescaleReg, value & 0x7Fu);
}

void CPWMInterface::SetDuty(int unit, DWORD value)
{
    WRITE_REGISTER_ULONG(UnitBase(unit) + kDutyReg, value & 0x7FFu);
}

void CPWMInterface::SetPeriod(int unit, DWORD value)
{
    WRITE_REGISTER_ULONG(UnitBase(unit) + kPeriodReg, value & 0x3FFu);
}
