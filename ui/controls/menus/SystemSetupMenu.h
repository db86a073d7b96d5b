#pragma once
// The instrument-wide settings in one two-pane control: the address, the fixed serial-port
// settings, the colour scheme and the brightness, each in its own pane beside its topic.
#include "ui/controls/menus/IntSpinner.h"
#include "ui/controls/menus/TwoPaneMenu.h"
#include "ui/shell/PMControl.h"

#include <memory>

class CColorSelectMenu;

// The address: Up and Down step within what the address command takes; Enter sends it.
class CUSBAddrSpin : public CIntSpinner
{
public:
    static constexpr int kMinAddress = 1;
    static constexpr int kMaxAddress = 30;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* newWnd) override;
};

// The eight brightness levels; Enter sends the selected one.
class CBrightMenu : public CStrSelMenu
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* newWnd) override;
};

class CSystemSetupMenu : public CTwoPaneMenu, public PMControl
{
public:
    static constexpr UINT kAddressId = 1001;
    static constexpr UINT kSerialId = 1002;
    static constexpr UINT kColorId = 1003;
    static constexpr UINT kBrightnessId = 1004;

    CSystemSetupMenu();
    ~CSystemSetupMenu() override;

    CWnd* TakeFocus() override { return CTwoPaneMenu::TakeFocus(); }
    void SetValue(BOOL bForce) override { (void)bForce; }
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    void ApplyColorScheme(const CPMView& view) override;

    CUSBAddrSpin& AddressPane() { return *m_address; }
    CStrSelMenu& SerialPane() { return *m_serial; }
    CColorSelectMenu& ColorPane() { return *m_color; }
    CBrightMenu& BrightnessPane() { return *m_bright; }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* oldWnd) override;

private:
    std::unique_ptr<CUSBAddrSpin> m_address;
    std::unique_ptr<CStrSelMenu> m_serial;
    std::unique_ptr<CColorSelectMenu> m_color;
    std::unique_ptr<CBrightMenu> m_bright;
};
