/*
 * Turns the current channel's stored zero offset into label text, and shows or hides two companion
 * items with the enable flag. SetValue reads the inputs from the data manager, compares them with
 * the copies kept from its last update, and returns when none has changed. Otherwise it stores
 * them, lets Format do the conversion and passes the text to Show.
 */
#include "ui/controls/text/ZeroOffsetDisplay.h"

#include "datamap/DataManager.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <cfloat>
#include <cmath>

using readout::DM;

namespace
{
int CurrentViewId()
{
    CMainFrame* frame = GetMainFrame();
    CPMView* view = frame ? frame->GetCurrentView() : nullptr;
    return view ? view->GetViewID() : 0;
}
} // namespace

CString CZeroOffsetDisplay::Format(int ch, bool cut)
{
    CDataManager* dm = DM();
    const float offset = dm->GetZeroOffset(ch);
    const int units = dm->GetOffsetUnits(ch);
    const float resp = dm->GetResponsivity(ch);
    const float spot = dm->GetSpotSize(ch);
    double v = offset;
    // A thermopile's offset is used as stored; for other detectors the switch divides it by the
    // responsivity, and for units per area by the spot size as well.
    if (dm->GetDetectorType(ch) != DETECTOR_THERMOPILE)
    {
        switch (units)
        {
        case UNITS_WATTS:
        case UNITS_JOULES:
        case UNITS_DBM:
            v = offset / resp;
            break;
        case UNITS_WATTS_CM2:
        case UNITS_JOULES_CM2:
            v = (1.0f / resp / spot) * offset;
            break;
        case UNITS_SUN:
            // One sun is 0.1 W/cm2, hence the factor 10: offset 0.2, responsivity 0.5 and spot 2
            // give 0.2 W/cm2, or 2 suns.
            v = (1.0f / resp / spot) * offset * 10.0f;
            break;
        default:
            break;
        }
    }
    float x = static_cast<float>(v);
    // A zero responsivity or spot size gives no number.
    if (!std::isfinite(v) || !std::isfinite(x))
        return CString(readout::kNoReading) + L" " + CDataManager::GetUnitShortName(units);
    int p = CDataManager::kNoPrefix;
    if (std::fabs(x) > FLT_MIN && CDataManager::IsUnitPrefixable(units))
        p = CDataManager::ScaleToPrefix(x);
    CString number = readout::FixedFour(x);
    // A per-area number of seven or more characters keeps six: "-1.2345" becomes "-1.234".
    if (cut && number.GetLength() >= 7 && (units == UNITS_WATTS_CM2 || units == UNITS_JOULES_CM2))
        number = number.Left(6);
    return number + L" " + readout::PrefixedUnit(p, units);
}

void CZeroOffsetDisplay::SetValue(BOOL bForce)
{
    CDataManager* dm = DM();
    const int ch = dm->GetChannel(3);
    const float offset = dm->GetZeroOffset(ch);
    const int units = dm->GetOffsetUnits(ch);
    const int present = dm->GetDetPresent(ch);
    const float resp = dm->GetResponsivity(ch);
    const float spot = dm->GetSpotSize(ch);
    const int enabled = dm->GetZeroOffsetEnable(ch);
    if (bForce)
    {
        // The opposite enable flag alone makes the comparison below fail, and it lets the
        // companion branch run again in views 100 and 122.
        m_units = units != UNITS_WATTS ? UNITS_WATTS : 0;
        m_responsivity = FLT_MIN;
        m_spot = FLT_MIN;
        m_enabled = !enabled;
    }
    // The enable flag counts too, so that the companions follow it at once.
    if (offset == m_offset && units == m_units && present == m_present && resp == m_responsivity &&
        spot == m_spot && (enabled != 0) == (m_enabled > 0))
        return;
    m_offset = offset;
    m_units = units;
    m_present = present;
    m_responsivity = resp;
    m_spot = spot;
    const int view = CurrentViewId();
    Show(present ? Format(ch, view != 100) : CString(readout::kNoDetector));

    // The companions 213 and 313 of the home and gauge views follow the enable flag.
    if (view != 100 && view != 122) return;
    if (enabled && m_enabled == 0)
    {
        ShowViewItem(TRUE, view, 213);
        ShowViewItem(TRUE, view, 313);
        m_enabled = 1;
    }
    else if (!enabled && m_enabled != 0)
    {
        ShowViewItem(FALSE, view, 213);
        ShowViewItem(FALSE, view, 313);
        m_enabled = 0;
    }
}
