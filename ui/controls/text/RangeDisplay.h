#pragma once
// The range in force, touching its window only when its text changes.
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/controls/text/StatusFormat.h"

// "Auto", or the range's full scale with its prefix and unit.
class CRangeDisplay : public CStatusText
{
public:
    CRangeDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    readout::IntElement m_range;
    readout::IntElement m_rangeMode;
    readout::IntElement m_units;
    int m_lastRange = 255;
    int m_lastRangeMode = -1;
    int m_lastUnits = -1;
    float m_lastFullScale = -1.0f;
};
