#pragma once
// The wavelength in force, touching its window only when its text changes.
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/controls/text/StatusFormat.h"

// "%d nm" of the wavelength.
class CWLDisplay : public CStatusText
{
public:
    CWLDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_wl;
    int m_lastWl = 0;
};
