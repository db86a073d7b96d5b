#pragma once
// The detector head of the control's channel: model, size, temperature, and the unit of
// the unscaled detector power.
#include "ui/controls/ClrStatic.h"

// The head's model, or "No Det.".
class CDetMdlDisplay : public CClrStatic
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CClrStatic::SetValue;

private:
    CString m_lastText = L" ";
};

// The head's sensor area in cm², or "No Det.".
class CDetDiaDisplay : public CClrStatic
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CClrStatic::SetValue;

private:
    CString m_lastText = L" ";
};

// The head's temperature from its read-back thermistor, "No Therm." without one, or
// "No Det.".
class CDetTempDisplay : public CClrStatic
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CClrStatic::SetValue;

private:
    void Show(const CString& text);

    float m_lastTemp = -1.0f;
    CString m_lastText;
};

// The prefix letter and unit of the unscaled detector power while scaling is active.
class CDetectorPwrUnits : public CClrStatic
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CClrStatic::SetValue;

private:
    CString m_lastText = L" ";
};
