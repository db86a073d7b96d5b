/*
 * Shows the data manager's download percentage on a peak bar, passing a figure on only when it
 * differs from the last one.
 */
#include "ui/controls/graphics/ProgressBar.h"

#include "datamap/DataManager.h"

CProgressBar::CProgressBar()
{
    m_bkClr = GetSysColor(COLOR_DESKTOP);
    m_barClr = GetSysColor(COLOR_WINDOWTEXT);
    m_min = 0.0f;
    m_max = 100.0f;
}

void CProgressBar::SetValue(BOOL bForce)
{
    const float progress = CDataManager::GetInstance()->GetDownloadPercent();
    // Lies outside 0 to 100, so an unchanged figure still gets past the comparison; SetBarValue
    // drops a value it already holds.
    if (bForce) m_lastProgress = -1.0f;
    if (progress != m_lastProgress)
    {
        m_lastProgress = progress;
        SetBarValue(progress);
    }
}
