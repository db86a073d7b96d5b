#pragma once
// The current channel's responsivity, touching its window only when its text changes.
#include "ui/controls/text/StatusFormat.h"

// The current channel's responsivity as "5.000E-1".
class CResponsivityDisplay : public CStatusText
{
public:
    CResponsivityDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;
    static CString Format(float responsivity);

private:
    float m_lastResponsivity = -1.0f;
    int m_present = -1;
};
