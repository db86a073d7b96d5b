/*
 * Turns a brightness level into a duty from a table and sends it to the keypad LEDs over I2C; a
 * level above 8 counts as 8, duty 0.
 */
#include "ui/controls/ButtonManager.h"

#include "instrument/I2CInterface.h"

namespace
{
constexpr BYTE kDuty[9] = {31, 63, 95, 127, 159, 191, 223, 255, 0};
} // namespace

CButtonManager* CButtonManager::GetInstance()
{
    static CButtonManager* const s_instance = new CButtonManager;
    return s_instance;
}

BYTE CButtonManager::Duty(BYTE level)
{
    return kDuty[level <= kDark ? level : kDark];
}

void CButtonManager::SetLevel(BYTE level)
{
    m_level = level <= kDark ? level : kDark;
    CI2CInterface::GetInstance()->SetKeypadLEDs(m_mode, Duty(m_level));
}
