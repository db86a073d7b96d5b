#include "ui/controls/text/DetectorDisplays.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "ui/controls/text/StatusFormat.h"

using status_format::MapOf;
using status_format::ShowText;

namespace
{
constexpr const wchar_t* kNoDet = L"No Det.";

int FixedFontOnCreate(CClrStatic& c, LPCREATESTRUCT cs, BOOL autoFit)
{
    if (c.CClrStatic::OnCreate(cs) == -1) return -1;
    c.SetAutoFit(autoFit);
    return 0;
}
} // namespace

// ---------------------------------------------------------------- CDetMdlDisplay

int CDetMdlDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return FixedFontOnCreate(*this, cs, TRUE);
}

void CDetMdlDisplay::SetValue(BOOL bForce)
{
    if (bForce) m_lastText = L" ";
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    CDetectorData* det = dm->GetDetectorData(ch);
    CString text = kNoDet;
    if (dm->GetDetPresent(ch) && det)
    {
        // The whole model: the font shrinks to it.
        text = det->GetModel();
        text.TrimRight();
    }
    ShowText(*this, m_lastText, text);
}

// ---------------------------------------------------------------- CDetDiaDisplay

int CDetDiaDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return FixedFontOnCreate(*this, cs, FALSE);
}

void CDetDiaDisplay::SetValue(BOOL bForce)
{
    if (bForce) m_lastText = L" ";
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    ShowText(*this, m_lastText,
             dm->GetDetPresent(ch) ? status_format::FormatArea(dm->GetDetSize(ch))
                                   : CString(kNoDet));
}

// ---------------------------------------------------------------- CDetTempDisplay

int CDetTempDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return FixedFontOnCreate(*this, cs, FALSE);
}

void CDetTempDisplay::Show(const CString& text)
{
    ShowText(*this, m_lastText, text);
}

void CDetTempDisplay::SetValue(BOOL bForce)
{
    if (bForce)
    {
        m_lastTemp = -1.0f;
        m_lastText.Empty();
    }
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    if (!dm->GetDetPresent(ch) || !dm->GetRdbkThermAvail(ch))
    {
        // A status text: the temperature is shown again as soon as it can be read.
        m_lastTemp = -1.0f;
        Show(dm->GetDetPresent(ch) ? L"No Therm." : kNoDet);
        return;
    }
    const float t = dm->GetDetectorTemp(ch);
    if (t == m_lastTemp) return;
    m_lastTemp = t;
    Show(status_format::FormatTemperature(t));
}

// ---------------------------------------------------------------- CDetectorPwrUnits

int CDetectorPwrUnits::OnCreate(LPCREATESTRUCT cs)
{
    return FixedFontOnCreate(*this, cs, FALSE);
}

void CDetectorPwrUnits::SetValue(BOOL bForce)
{
    if (bForce) m_lastText = L" ";
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    if (!dm->IsScalingActive(ch)) return;
    ShowText(*this, m_lastText,
             CString(CDataManager::GetPrefixLetter(dm->GetLDMVUnitPrefixIndex(ch))) +
                 CDataManager::GetUnitShortName(dm->GetUnits(ch)));
}
