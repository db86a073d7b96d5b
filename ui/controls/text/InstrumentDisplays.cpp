/*
 * Fills the labels of an information screen from the data manager. The version text is set once at
 * creation; the other labels are refreshed through SetValue, where bForce means the text must be
 * looked up anew. A missing board or head record gives a fixed sentence instead of a value.
 */
#include "ui/controls/text/InstrumentDisplays.h"

#include "datamap/DataManager.h"
#include "datamap/Version.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "ui/controls/text/StatusFormat.h"

// ---------------------------------------------------------------- CFwrVerDisplay

CString CFwrVerDisplay::VersionText(const CString& buildDate)
{
    CString text;
    text.Format(L"%d.%d.%d.%d  %s", kVersionMajor, kVersionMinor, kVersionBuild, 0,
                status_format::FormatBuildDay(buildDate));
    return text;
}

int CFwrVerDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CClrStatic::OnCreate(cs) == -1) return -1;
    SetText(VersionText(CString(BuildDateText())));
    SetAutoFit(FALSE);
    return 0;
}

// ---------------------------------------------------------------- CInstrSNDisplay

void CInstrSNDisplay::SetValue(BOOL)
{
    // An empty m_serial means not known yet, so the lookup repeats on later refreshes; once filled
    // it is final, even for a forced one.
    if (!m_serial.IsEmpty()) return;
    m_serial = CDataManager::GetInstance()->GetInstrumentSerialNumber();
    if (!m_serial.IsEmpty()) SetText(m_serial);
}

// ---------------------------------------------------------------- CInstrCalDateDisplay

void CInstrCalDateDisplay::SetValue(BOOL bForce)
{
    if (!bForce) return;
    CDataManager* dm = CDataManager::GetInstance();
    CAmplifierData* board = dm->GetAmplifierData(0);
    Show(board && dm->GetAnalogChan() > 0 ? status_format::FormatCalDate(board->GetCalDate())
                                          : CString(L"No Analog Board Present"));
}

// ---------------------------------------------------------------- CHeadRecordDisplay

void CHeadRecordDisplay::SetValue(BOOL bForce)
{
    if (bForce) Forget();
    CDetectorData* det = CDataManager::GetInstance()->GetDetectorData(m_headChannel);
    CString text = L"No Detector Present";
    // Without a record the default sentence stays, and det is not touched.
    if (det)
    {
        switch (m_field)
        {
        case EField::Model:
            text = det->GetModel();
            text.TrimRight();
            break;
        case EField::SerNumber:
            text = det->GetSerNumber();
            text.TrimRight();
            break;
        case EField::CalDate:
            text = status_format::FormatCalDate(det->GetCalDate());
            break;
        }
    }
    Show(text);
}
