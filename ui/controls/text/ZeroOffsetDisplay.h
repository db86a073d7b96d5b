#pragma once
// The current channel's zero offset, touching its window only when its text changes.
#include "ui/controls/text/StatusFormat.h"

// The current channel's zero offset in its unit; shows 213 and 313 of views 100 and 122
// while the offset is enabled.
class CZeroOffsetDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    // The offset converted to its unit with its prefix, as the label prints it.
    static CString Format(int ch, bool cut);

private:
    float m_offset = -1.0f;
    int m_units = -1;
    int m_present = -1;
    float m_responsivity = -1.0f;
    float m_spot = -1.0f;
    int m_enabled = -1;
};
