#include "ui/controls/text/InstrumentDisplays.h"

#include "datamap/DataManager.h"
#include "datamap/Version.h"
#include "instrument/AmplifierData.h"
#include "instrument/DetectorData.h"
#include "ui/controls/text/StatusFormat.h"

using status_format::ShowText;

namespace
{
int NoAutoFitOnCreate(CClrStatic& c, LPCREATESTRUCT cs)
{
    if (c.CClrStatic::OnCreate(cs) == -1) return -1;
    c.SetAutoFit(FALSE);
    return 0;
}
} // namespace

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

int CInstrSNDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return NoAutoFitOnCreate(*this, cs);
}

void CInstrSNDisplay::SetValue(BOOL)
{
    if (!m_serial.IsEmpty()) return;
    m_serial = CDataManager::GetInstance()->GetInstrumentSerialNumber();
    if (!m_serial.IsEmpty()) SetText(m_serial);
}

// ---------------------------------------------------------------- CInstrCalDateDisplay

int CInstrCalDateDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return NoAutoFitOnCreate(*this, cs);
}

void CInstrCalDateDisplay::SetValue(BOOL bForce)
{
    if (!bForce) return;
    CDataManager* dm = CDataManager::GetInstance();
    CAmplifierData* board = dm->GetAmplifierData(0);
    ShowText(*this, m_lastText,
             board && dm->GetAnalogChan() > 0 ? status_format::FormatCalDate(board->GetCalDate())
                                              : CString(L"No Analog Board Present"));
}

// ---------------------------------------------------------------- CHeadRecordDisplay

int CHeadRecordDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return NoAutoFitOnCreate(*this, cs);
}

void CHeadRecordDisplay::SetValue(BOOL bForce)
{
    if (bForce) m_lastText = L" ";
    CDetectorData* det = CDataManager::GetInstance()->GetDetectorData(m_headChannel);
    CString text = L"No Detector Present";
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
    ShowText(*this, m_lastText, text);
}
