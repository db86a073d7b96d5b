#pragma once
// What the status, instrument and detector read-outs share: the typed look-up of a
// data-map key that reports a missing key, showing or hiding a window only on a change,
// and the bounded texts of dates and measured sizes.
#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"
#include "platform/gui/Gui.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/text/ReadoutSupport.h"

namespace status_format
{
// The element of key in map ch with its value type; a missing key (or one of another
// type) throws (cls, "SetValue", "Failed to find <key> in data map").
using readout::FindElement;

// The map index of the control's channel selector.
inline int MapOf(const PMControl& c)
{
    return CDataManager::GetInstance()->GetChannel(c.m_channel);
}

// Shows or hides the window when its own visibility differs.
void SetShown(CWnd& wnd, bool show);

// A calibration date stored as day, month abbreviation and year ("12MAR2008", a day of
// one digit too) as "Mar. 12, 2008". Any other text is shown as stored, blanks trimmed.
CString FormatCalDate(const CString& stored);

// The build date "Apr 27 2020" (day padded with a blank or not) as "Apr. 27, 2020";
// another form as it is.
CString FormatBuildDay(const CString& buildDate);

// "%0.4f cm²" of a size; a size that is not a number or wider than the editors take
// (magnitude 100000 or more) gives the no-reading text.
CString FormatArea(float cm2);

// "%.1f degC" of a temperature; FLT_MAX and beyond, or not a number, or wider than a
// head can report (magnitude 1000 or more) give the no-reading text.
CString FormatTemperature(float degC);

// The no-reading text of these read-outs.
using readout::kNoReading;
} // namespace status_format

// The base of these read-outs: the look set when the window is made, and the text last
// shown, so that a text reaches the window only when it changes.
class CStatusText : public CClrStatic
{
public:
    enum class ELook
    {
        Fixed,  // auto-fit off
        Fitted, // auto-fit on
        Boxed   // auto-fit off, centred, border on
    };
    explicit CStatusText(ELook look = ELook::Fixed) : m_look(look) {}
    int OnCreate(LPCREATESTRUCT cs) override;

protected:
    // Sets the text when it differs from the last one shown; whether it did.
    bool Show(const CString& text);
    // The next Show sets its text unless it is last (a text no read-out shows, by default
    // one blank).
    void Forget(const CString& last = L" ") { m_lastText = last; }

private:
    CString m_lastText = L" ";
    ELook m_look;
};
