/*
 * Turns a brightness level into a duty and sends it to the keypad LEDs; once connected, the hook
 * passes levels on to the single instance's SetLevel.
 */
#include "ui/controls/ButtonManager.h"

#include "datamap/DataMapHooks.h"
#include "instrument/I2CInterface.h"

namespace
{
constexpr BYTE kDuty[9] = {31, 63, 95, 127, 159, 191, 223, 255, 0};

void KeypadLevelHook(BYTE level)
{
    CButtonManager::GetInstance()->SetLevel(level);
}
} // namespace

CButtonManager* CButtonManager::GetInstance()
{
    static CButtonManager* s_instance = nullptr;
    if (!s_instance) s_instance = new CButtonManager;
    return s_instance;
}

void CButtonManager::ConnectKeypadLight()
{
    datamap::hooks::ConnectKeypadLevel(&KeypadLevelHook);
}

BYTE CButtonManager::Duty(BYTE level)
{
    // A level above 8 uses entry 8, so level 12 gives duty 0.
    return kDuty[level <= kDark ? level : kDark];
}

void CButtonManager::SetLevel(BYTE level)
{
    m_level = level <= kDark ? level : kDark;
    CI2CInterface::GetInstance()->SetKeypadLEDs(m_mode, Duty(m_level));
}
