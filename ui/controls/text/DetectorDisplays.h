#pragma once
// The detector head of the control's channel: model, serial number, size, temperature, and
// the unit of the unscaled detector power.
#include "ui/controls/edit/OwnFloatEdit.h"
#include "ui/controls/text/NumericDisplay.h"
#include "ui/controls/text/StatusFormat.h"

#include <atomic>

// The head's model, or "No Det.".
class CDetMdlDisplay : public CStatusText
{
public:
    CDetMdlDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;
};

// The head's serial number, or "No Det.".
class CSerialNumberDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

// The head's sensor area in cm², or "No Det.".
class CDetDiaDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;
};

// The head's temperature from its read-back thermistor, "No Therm." without one, or
// "No Det.".
class CDetTempDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    float m_lastTemp = -1.0f;
};

// The prefix letter and unit of the unscaled detector power while scaling is active.
class CDetectorPwrUnits : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;
};

// The detector power before scaling, with its own prefix, while scaling is active; on
// the home and gauge views it also shows or hides the labels of that reading.
class CDetectorPwrDisplay : public CNumericDisplay
{
public:
    static constexpr int kCompanions[] = {350, 351, 352};

    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;

private:
    float m_last = 0.0f;
    BYTE m_companionsShown = 0;
};

// The beam's spot size in cm², edited in place; Enter stores an entry above zero.
class CBeamSizeDisplay : public COwnFloatEdit
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void SetValue(BOOL bForce) override;
    using COwnFloatEdit::SetValue;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    CWnd* TakeFocus() override { return SetFocus(); }

private:
    float m_lastSize = -1.0f;
    // Set by the key handler (user-interface thread), read by the refresh.
    std::atomic<bool> m_committing{false};
    std::atomic<bool> m_pending{true};
};
