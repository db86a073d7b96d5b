#pragma once
// The keypad's lights: their brightness follows the display brightness level.
#include "platform/kernel/Types.h"

class CButtonManager
{
public:
    static constexpr BYTE kStartLevel = 7;
    static constexpr BYTE kDark = 8;
    static constexpr DWORD kLedMode = 0xAAAAAAAA;

    // Created on the first call (level 7); never destroyed. The data map's brightness
    // setter calls SetLevel.
    static CButtonManager* GetInstance();

    // 0..8; anything above 8 is 8 (lights off).
    void SetLevel(BYTE level);
    BYTE GetLevel() const { return m_level; }
    // The driver duty of a level 0..8.
    static BYTE Duty(BYTE level);

private:
    CButtonManager() = default;
    BYTE m_level = kStartLevel;
    DWORD m_mode = kLedMode;
};
