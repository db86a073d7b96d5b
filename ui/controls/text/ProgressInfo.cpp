#include "ui/controls/text/ProgressInfo.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"

using readout::DM;

void CProgressInfo::SetValue(BOOL bForce)
{
    CDataStore* store = DM()->GetDataStore(DM()->GetChannel(m_channel));
    if (!store) return;
    const unsigned int count = store->GetCount();
    if (count == m_lastCount && !bForce) return;
    m_lastCount = count;
    SetText(CString::Formatted(L"%d of %d = %d%%", static_cast<int>(count),
                               static_cast<int>(store->GetCapacity()),
                               static_cast<int>(store->GetPercentFull())));
    ShowViewItem(TRUE, kDataStoreView, kProgressItem);
    if (m_hWnd) UpdateWindow();
}
