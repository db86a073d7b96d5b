#pragma once
// The bar of a download's progress, 0 to 100 per cent.
#include "ui/controls/graphics/PeakBar.h"

class CProgressBar : public CPeakBar
{
public:
    CProgressBar();

    // Follows DOWNLOADPERCENT; bForce shows it even when unchanged.
    void SetValue(BOOL bForce) override;
    using CPeakBar::SetValue;

private:
    float m_lastProgress = 0.0f;
};
