#pragma once
// One screen: the window the main frame makes for each view record, with its children.
#include "platform/gui/Gui.h"
#include "platform/kernel/Kernel.h"
#include "ui/shell/KeyCommand.h"
#include "ui/shell/PMControl.h"

#include <memory>
#include <mutex>
#include <vector>

class CClrStatic;
class CNumericDisplay;
class CXMLView;
class CXMLControl;
class CXMLPopup;

constexpr UINT WM_PM_SHOW = WM_APP + 1;
constexpr UINT WM_PM_MOVEFOCUS = WM_APP + 10;
constexpr UINT WM_PM_EDITFOCUS = WM_APP + 14;
constexpr UINT WM_PM_SWITCHVIEW = WM_APP + 16;
constexpr UINT WM_PM_SELCHANGE = WM_APP + 22;

class CPMView : public CWnd
{
public:
    CPMView();
    ~CPMView() override;

    // Creates the window and every child of the record; FALSE when the window cannot be
    // created; throws CQuorException on a type the factory refuses.
    BOOL Create(const CXMLView* record, DWORD style, CWnd* parent, CCreateContext* context);

    // Controls, then pop-ups, then soft keys. Serialised: the display-update thread, the
    // user-interface thread and housekeeping all refresh.
    void Refresh(BOOL bForce);
    void ApplyColorScheme();
    COLORREF GetColor(int colorIndex) const;

    int GetViewID() const { return m_viewId; }
    int GetPriority() const { return m_priority; }
    // Only 1..254 is kept.
    void SetPriority(int priority);

    // Throws for an index outside the menus.
    void SetMenuFocus(int nIndex);
    int GetNextMenuIndex() const;
    int GetPrevMenuIndex() const;

    // The factory's creation paths and the interface fields of a record.
    void CreateChildControl(CClrStatic* child, const CXMLControl& record, const CRect& rect);
    void CreateNumericChild(CNumericDisplay* child, const CXMLControl& record, const CRect& rect);
    // Height 0: the child fits its font itself; else that height, bold or not.
    void SetChildFont(CClrStatic* child, int fontHeight, BOOL bold);
    static void FillInterface(PMControl& ctl, const CXMLControl& record);
    static void FillInterface(PMControl& ctl, const CXMLPopup& record);
    // The view's font before any child's height is applied.
    const LOGFONT& BaseFont() const { return m_baseFont; }

    const std::vector<PMControl*>& Controls() const { return m_controls; }
    const std::vector<PMControl*>& Popups() const { return m_popups; }
    const std::vector<PMControl*>& SoftKeys() const { return m_softKeys; }
    const std::vector<PMControl*>& Menus() const { return m_menus; }
    const std::vector<std::unique_ptr<CKeyCommand>>& KeyCommands() const { return m_keyCommands; }
    COLORREF GetBkColor() const { return m_bkColor; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* oldWnd) override;

    // Front-panel keys: click, activity; while on, soft keys, key commands and the
    // view's own keys; then the key goes on to the frame (arrows excepted).
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // Runs the steps in order; always TRUE.
    BOOL ExecuteKeyCommand(CKeyCommand* list);
    // WM_PM_SHOW: one SHOW step for child wParam with lParam.
    void OnShowElement(WPARAM wParam, LPARAM lParam);
    // Group 1 or more shows that group; 0 or less turns to the next page of the shown one.
    void SelectSoftKeyGroup(int group);
    // WM_PM_EDITFOCUS: the soft keys marked as edit keys are enabled (lParam 1) or
    // disabled (0); wParam (the sender) is not used.
    void OnEditFocus(WPARAM wParam, LPARAM lParam);
    // The END key's start of the system shell ("explorer.exe"); tests replace it.
    using ShellStarter = BOOL (*)(const wchar_t* program);
    static ShellStarter SetShellStarter(ShellStarter fn);

private:
    void CreateChildren(const CXMLView& record);
    void ArrangeTabOrder();
    // Options 8 (background from the hilight colour) and 16 (hidden) of a text child.
    void ApplyTextOptions(CClrStatic* child, const CXMLControl& record);
    void ZeroKey(int ch);
    void StoreReference(int ch);
    template <class F> void Guarded(PMControl* child, F&& fn);

    int m_viewId = 0;
    int m_focusedMenu = 0;
    std::vector<PMControl*> m_menus;
    std::vector<PMControl*> m_controls;
    std::vector<std::unique_ptr<CKeyCommand>> m_keyCommands;
    std::vector<PMControl*> m_softKeys;
    std::vector<PMControl*> m_shownSoftKeys;
    std::vector<PMControl*> m_popups;
    COLORREF m_bkColor;
    int m_bkColorIndex = 0;
    int m_priority = 254;
    CRITICAL_SECTION m_zeroLock;

    LOGFONT m_baseFont;
    std::recursive_mutex m_refreshLock;
};

// A child's window part (null for none).
CWnd* WindowOf(PMControl* ctl);
