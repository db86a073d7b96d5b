#include "ui/controls/text/DetectorDisplays.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "ui/controls/text/StatusFormat.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <cmath>

using readout::DM;
using readout::kNoDetector;
using status_format::MapOf;

namespace
{
constexpr int kModelChars = 14;
} // namespace

// ---------------------------------------------------------------- CDetMdlDisplay

void CDetMdlDisplay::SetValue(BOOL bForce)
{
    if (bForce) Forget();
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    CDetectorData* det = dm->GetDetectorData(ch);
    CString text = kNoDetector;
    if (dm->GetDetPresent(ch) && det)
    {
        // Its first 14 characters; the font shrinks to what is shown.
        text = det->GetModel().Left(kModelChars);
        text.TrimRight();
    }
    Show(text);
}

// ---------------------------------------------------------------- CSerialNumberDisplay

int CSerialNumberDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatusText::OnCreate(cs) == -1) return -1;
    SetText(L" ");
    return 0;
}

void CSerialNumberDisplay::SetValue(BOOL bForce)
{
    const int ch = DM()->GetChannel(m_channel);
    if (bForce) Forget(L" ");
    CDetectorData* det = DM()->GetDetectorData(ch);
    Show(DM()->GetDetPresent(ch) && det ? det->GetSerNumber() : CString(kNoDetector));
}

// ---------------------------------------------------------------- CDetDiaDisplay

void CDetDiaDisplay::SetValue(BOOL bForce)
{
    if (bForce) Forget();
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    Show(dm->GetDetPresent(ch) ? status_format::FormatArea(dm->GetDetSize(ch))
                               : CString(kNoDetector));
}

// ---------------------------------------------------------------- CDetTempDisplay

void CDetTempDisplay::SetValue(BOOL bForce)
{
    if (bForce)
    {
        m_lastTemp = -1.0f;
        Forget();
    }
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    if (!dm->GetDetPresent(ch) || !dm->GetRdbkThermAvail(ch))
    {
        // A status text: the temperature is shown again as soon as it can be read.
        m_lastTemp = -1.0f;
        Show(dm->GetDetPresent(ch) ? L"No Therm." : kNoDetector);
        return;
    }
    const float t = dm->GetDetectorTemp(ch);
    if (t == m_lastTemp) return;
    m_lastTemp = t;
    Show(status_format::FormatTemperature(t));
}

// ---------------------------------------------------------------- CDetectorPwrUnits

void CDetectorPwrUnits::SetValue(BOOL bForce)
{
    if (bForce) Forget();
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    // Without active scaling the field keeps its text; CDetectorPwrDisplay hides or shows its
    // companion items itself.
    if (!dm->IsScalingActive(ch)) return;
    Show(CString(CDataManager::GetPrefixLetter(dm->GetLDMVUnitPrefixIndex(ch))) +
         CDataManager::GetUnitShortName(dm->GetUnits(ch)));
}

// ---------------------------------------------------------------- CDetectorPwrDisplay

int CDetectorPwrDisplay::OnCreate(LPCREATESTRUCT cs)
{
    return CreateWithFiveDigits(cs);
}

void CDetectorPwrDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    const bool scaling = dm->IsScalingActive(ch) != FALSE;
    if (bForce)
    {
        SetNumber(0.0f);
        m_last = 0.0f;
        // Set to the opposite of what is wanted, so the code below sees a difference and applies
        // the visibility again. In a view without companions it stays that way until a call finds
        // view 100 or 122.
        m_companionsShown = scaling ? 0 : 1;
    }
    bool changed = false;
    if (scaling)
    {
        const float ldmv = dm->GetLDMV(ch);
        if (ldmv != m_last)
        {
            // Holds the reading before scaling, because the next call compares it with another
            // unscaled one; the prefix step works on the copy v.
            m_last = ldmv;
            float v = ldmv;
            int prefix = CDataManager::kNoPrefix;
            // A reading of 0 takes the smallest prefix; no reading keeps the plain unit.
            if (CDataManager::IsUnitPrefixable(dm->GetUnits(ch)) && std::isfinite(v) &&
                std::fabs(v) < FLT_MAX)
                prefix = v == 0.0f ? 0 : CDataManager::ScaleToPrefix(v);
            SetNumber(v);
            dm->SetLDMVUnitPrefixIndex(ch, prefix);
            changed = true;
        }
    }

    CMainFrame* frame = GetMainFrame();
    CPMView* view = frame ? frame->GetCurrentView() : nullptr;
    const int viewId = view ? view->GetViewID() : 0;
    // A missing frame or view gives id 0 and leaves here too, so view is not null below.
    if (viewId != 100 && viewId != 122) return;
    const bool show = scaling && (changed || !m_companionsShown);
    // Goes on in two cases: scaling with a new reading or hidden companions, which shows and
    // redraws them, or scaling switched off while they are visible, which hides them. A steady
    // reading with visible companions returns here.
    if (!show && (scaling || !m_companionsShown)) return;
    for (int id : kCompanions)
        if (CWnd* item = view->GetDlgItem(id))
        {
            item->ShowWindow(show ? SW_SHOW : SW_HIDE);
            item->Invalidate(FALSE);
        }
    m_companionsShown = show ? 1 : 0;
}

// ---------------------------------------------------------------- CBeamSizeDisplay

namespace
{
constexpr float kMaxSpotSize = 99999.9f;
} // namespace

int CBeamSizeDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (COwnFloatEdit::OnCreate(cs) == -1) return -1;
    ModifyStyle(0, WS_TABSTOP);
    SetDecimals(4);
    SetMaximum(kMaxSpotSize);
    SetFloatValue(1.0f);
    return 0;
}

void CBeamSizeDisplay::SetValue(BOOL)
{
    if (m_committing || IsEditing()) return;
    CDataManager* dm = CDataManager::GetInstance();
    const int ch = MapOf(*this);
    const float size = dm->GetSpotSize(ch);
    if (size == m_lastSize && !m_pending) return;
    m_lastSize = size;
    // A size the editor cannot hold is edited from 0, which is never stored.
    const bool bounded = std::isfinite(size) && std::fabs(size) <= kMaxSpotSize;
    SetFloatValue(bounded ? size : 0.0f);
    SetText(dm->GetDetPresent(ch) ? status_format::FormatArea(size) : CString(kNoDetector));
    m_pending = false;
}

void CBeamSizeDisplay::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_RETURN)
    {
        COwnFloatEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        m_pending = true;
        return;
    }
    m_committing = true;
    COwnFloatEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    const float value = GetFloatValue();
    // Stores when Enter has ended the edit and the number is above FLT_MIN, so 0 and negative
    // numbers are dropped.
    if (!IsEditing() && value > FLT_MIN)
        CDataManager::GetInstance()->SetSpotSize(MapOf(*this), value, TRUE);
    m_committing = false;
    // Brings the formatted area back at the next refresh, also when the number was dropped and the
    // stored size did not change.
    m_pending = true;
}
