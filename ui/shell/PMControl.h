#pragma once
// The interface every control, menu, pop-up and soft key of a screen implements beside its
// window class: the view refreshes, focuses and colours its children through it.
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

class CWnd;
class CDataObject;
class CPMView;

class PMControl
{
public:
    PMControl() = default;
    PMControl(const PMControl&) = delete;
    PMControl& operator=(const PMControl&) = delete;
    virtual ~PMControl() = default;

    // Reads the child's data-map keys and shows them; bForce redraws even when nothing
    // changed. Runs on the display-update thread: store, invalidate, show or hide only.
    virtual void SetValue(BOOL bForce) = 0;
    // Shows the given value instead of reading the map.
    virtual void SetValue(CDataObject* pValue) = 0;
    // Gives this child the focus; returns the window that had it. Not focusable: null.
    virtual CWnd* TakeFocus() { return nullptr; }
    // Sets the current scheme's colours of the child's indices (the view's colour pass);
    // a class with no scheme colours keeps this.
    virtual void ApplyColorScheme(const CPMView& view) { (void)view; }

    // Filled by the view's factory from the child's record.
    CString m_element;
    int m_channel = 0;
    int m_foreColor = 0;
    int m_backColor = 0;
    int m_hilightColor = 0;
    int m_highlightColor = 0;
    int m_disabledColor = 0;
    int m_borderColor = 0;
    int m_controlId = 0;
    int m_type = 0;
    int m_tabOrder = -1;
};
