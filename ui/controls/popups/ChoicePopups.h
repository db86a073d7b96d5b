#pragma once
// Pop-ups over a plain list of fixed texts, whose field applies the choice itself: the
// data-store mode, the display precision and the trigger edge, start and stop.
#include "ui/controls/menus/StrSelMenu.h"
#include "ui/controls/popups/Popup.h"
#include "ui/controls/text/ReadoutSupport.h"

#include <array>

// One choice field: its list, the setting it shows and how the choice is applied.
struct ChoiceField
{
    const wchar_t* className;
    UINT listId;
    std::array<const wchar_t*, 4> items; // up to the first null
    const wchar_t* key;                  // the element shown; null: the data-store mode
    int first;                           // the setting's value of item 0
    readout::IntFinder find;
    void (*apply)(int ch, int value);
};

class CChoicePopup : public CPopup
{
public:
    explicit CChoicePopup(const ChoiceField& field) : m_field(field) {}

    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    CStrSelMenu& List() { return m_list; }

protected:
    // The setting of the field's channel; its element is looked up again when forced or
    // on another channel, and throws while it is missing.
    int Current(BOOL bForce);

    const ChoiceField& m_field;
    CStrSelMenu m_list;
    readout::IntElement m_element;
    int m_elementCh = -1;
    int m_shown = -1;
};

class CSetDSModePopup : public CChoicePopup
{
public:
    CSetDSModePopup();
};
class CSetPrecTypePopup : public CChoicePopup
{
public:
    CSetPrecTypePopup();
};
class CSetTrigEdgePopup : public CChoicePopup
{
public:
    CSetTrigEdgePopup();
};
class CSetTrigStartPopup : public CChoicePopup
{
public:
    CSetTrigStartPopup();
};
class CSetTrigStopPopup : public CChoicePopup
{
public:
    CSetTrigStopPopup();
};
