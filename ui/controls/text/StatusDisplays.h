#pragma once
// The status flags of the measurement screens: channel letter, filter, run/hold,
// attenuator, trigger state and the frequency's unit. Each reads its keys on the
// display-update thread and touches its window only when what it shows changes.
#include "ui/controls/text/NumericDisplay.h"
#include "ui/controls/text/StatusFormat.h"

#include "datamap/ElementObject.h"

// The letter of the control's channel on the channel's own colour.
class CChanID : public CStatusText
{
public:
    CChanID() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;
    // Keeps the channel's colour when the scheme changes.
    void ApplyColorScheme(const CPMView& view) override;

private:
    void ApplyChannelColor();

    CElementObject<int>* m_chanId = nullptr;
    int m_last = -1;
};

// Which filters are on; hidden while none is.
class CFilterStat : public CStatusText
{
public:
    CFilterStat() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    CElementObject<T_I2C_ANALOG_FILTER>* m_analog = nullptr;
    CElementObject<unsigned int>* m_digital = nullptr;
    int m_last = 0;
};

// "Hold", blinking with the blink phase, while the measurement is held; hidden while it runs.
class CHoldStat : public CStatusText
{
public:
    CHoldStat() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    CElementObject<int>* m_run = nullptr;
    int m_last = -1;
};

// "Attn. ON" while the head's attenuator is in; hidden otherwise.
class CAttnStat : public CStatusText
{
public:
    CAttnStat() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    int m_last = -1;
};

// "Armed" (blinking) or "Triggered" while a trigger start or stop is set.
class CTrigStat : public CStatusText
{
public:
    CTrigStat() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_state;
    readout::IntElement m_start;
    readout::IntElement m_stop;
    int m_lastState = -1;
};

// The prefix letter the frequency read-out chose, followed by "Hz".
class CFreqUnitDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    CElementObject<int>* m_prefix = nullptr;
};

// The pulse frequency, scaled to a prefix that the frequency unit shows.
class CFreqDisplay : public CNumericDisplay
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;

private:
    CElementObject<float>* m_freq = nullptr;
    float m_last = 0.0f;
};
