#pragma once
// The current channel's reference value, touching its window only when its text changes.
#include "ui/controls/text/StatusFormat.h"

// The current channel's reference value with its unit.
class CRefValDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;

private:
    float m_value = -1.0f;
    int m_prefix = -1;
    int m_units = -1;
    int m_present = -1;
};
