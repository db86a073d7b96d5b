#pragma once
// The menus written straight into the data map or the frame: display mode, math operator
// and operand, colour scheme.
#include "ui/controls/menus/StrSelMenu.h"

class CMainFrame;

class CDisplayModeMenu : public CStrSelMenu
{
public:
    // The view shown for item i, 0 for a bad index.
    static int ViewOfItem(int i);

    void SetValue(BOOL bForce) override;
    // A new choice becomes MEASVIEW and the home screen is shown again.
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

class CMathOperatorMenu : public CStrSelMenu
{
public:
    void SetValue(BOOL bForce) override;
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

// The first operand (channel parameter 0) or the second (1); any other does nothing.
class CMathSourceMenu : public CStrSelMenu
{
public:
    void SetValue(BOOL bForce) override;
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

// The frame's colour schemes; Enter sets the selected one, leaving shows the one in use.
class CColorSelectMenu : public CStrSelMenu
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // The frame this menu lies in.
    CMainFrame* Frame() const;
    void SelectSchemeInUse();
};
