#pragma once
// The data store's progress, touching its window only when its count changes.
#include "ui/controls/text/StatusFormat.h"

// "count of capacity = percent%" of the channel's data store.
class CProgressInfo : public CStatusText
{
public:
    CProgressInfo() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

private:
    long long m_lastCount = -1;
};
