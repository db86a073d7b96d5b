#pragma once
// The menus of the main measurement settings: mode, units, range, range mode, analog and
// digital filter, attenuator. Each lists the choices the channel offers, shows the
// current value as its selection and sends the choice as command lines.
#include "datamap/ModeUnitTables.h"
#include "ui/controls/menus/IntEditMenu.h"
#include "ui/controls/menus/StateListMenu.h"
#include "ui/controls/menus/StrSelMenu.h"

#include <atomic>
#include <mutex>
#include <vector>

class CModeMenu : public CStateListMenu
{
public:
    static constexpr int kModes = kModeNumbers;

    // Short names take effect at the next rebuild, which this forces.
    void SetShortNames(BOOL shortNames);
    CString GetModeName(int code) const;
    // The mode code of item i, -1 for a bad index.
    int GetItemCode(int i) const;

    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    void Rebuild() override;
    void ForgetState() override { m_cachedType = 255; }

    std::vector<int> m_visible;
    int m_cachedType = 255;
    int m_namesInUse = 1;
    int m_namesRequested = 0;
};

class CUnitsMenu : public CStrSelMenu
{
public:
    int GetItemCode(int i) const;

    void SetValue(BOOL bForce) override;
    void Apply(int reason) override;

private:
    void Rebuild();

    std::vector<int> m_visible;
    int m_cachedType = -1;
    int m_cachedMode = 255;
    std::mutex m_lock;
};

class CRangeMenu : public CStrSelMenu
{
public:
    // Rebuilds at once when the window exists.
    void SetShowAuto(BOOL show);
    // The range count of the current channel: 6 for the voltage amplifier, else 8.
    static int RangeCount(int ch);

    // Rebuilds from the current channel's ranges, unit and range mode.
    void SetValue(BOOL bForce) override;
    using CStrSelMenu::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void Rebuild();

    BOOL m_showAuto = TRUE;
};

class CRangeModeMenu : public CStrSelMenu
{
public:
    // Selects the current channel's RANGEMODE; throws when the map has none.
    void UpdateRangeValues();

    void SetValue(BOOL bForce) override;
    using CStrSelMenu::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
};

class CAnalogFilterMenu : public CStrSelMenu
{
public:
    void SetValue(BOOL bForce) override;
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    int m_shown = -1;
};

class CDigitalFilterMenu : public CIntEditMenu
{
public:
    void SetValue(BOOL bForce) override;
    // 0 sends the selected window; 1 (an item's edit ended) stores the edited preset.
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void Rebuild();
    void SelectWindow();
};

class CAttenMenu : public CStateListMenu
{
public:
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    void Rebuild() override;
    void ForgetState() override { m_cachedPresence = -1; }

    int m_cachedPresence = -1;
};
