#pragma once
// The data store's progress, touching its window only when its count changes.
#include "ui/controls/text/StatusFormat.h"

// "count of capacity = percent%" of the channel's data store.
class CProgressInfo : public CStatusText
{
public:
    CProgressInfo() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

    // The data-store view and its "Stored" label beside this text: the data-store editors
    // hide the label, the next count shows it again.
    static constexpr int kDataStoreView = 112;
    static constexpr UINT kProgressItem = 1245;

private:
    long long m_lastCount = -1;
};
