#pragma once
// The one top-level window: owns the screens (one view per described view, one shown at a
// time), the colour schemes and the display-update thread.
#include "platform/gui/Gui.h"
#include "platform/kernel/Kernel.h"
#include "ui/shell/XMLRecords.h"

#include <atomic>
#include <memory>
#include <vector>

class CPMView;
class CQuorException;

// Sent to the frame: apply colour scheme wParam.
constexpr UINT WM_PM_SETSCHEME = WM_APP + 40;

class CMainFrame : public CFrameWnd
{
public:
    // The screen description read at creation.
    static constexpr const wchar_t* kScreenFile = L"\\Flash\\XMLFile1.xml";

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* oldWnd) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CPMView* GetCurrentView() const;
    // Shows the view with that number (101: the one MEASVIEW names); returns the number
    // of the view shown afterwards. User-interface thread.
    int SwitchView(int viewNumber);
    void SwitchToPreviousView();
    int GetPreviousViewNumber() const { return m_previousView; }

    COLORREF GetSchemeColor(int colorIndex) const;
    int GetSchemeIndex() const { return m_schemeIndex.load(std::memory_order_relaxed); }
    // User-interface thread; other threads go through SetColorScheme, which sends it here.
    void SetScheme(int n);
    // Any thread: scheme n, applied on the user-interface thread (an index outside the
    // schemes does nothing).
    void SetColorScheme(int n);
    void GetSchemeNames(std::vector<CString>& out) const;

    // The measurement thread's wake-up of the display-update thread.
    void SignalDisplayUpdate();
    static UINT DisplayThreadProc(LPVOID frame);

    const std::vector<CPMView*>& Views() const { return m_views; }
    CWinThread* DisplayThread() const { return m_displayThread; }

private:
    void ReportStartupError(const CQuorException& e);

    int m_currentViewOwnId = 0;
    int m_previousView = -1;
    std::atomic<int> m_currentIndex{0}; // read by the display-update thread
    std::vector<CPMView*> m_views;
    std::vector<std::shared_ptr<SchemeTable>> m_schemeTables;
    std::vector<CString> m_schemeNames;
    std::atomic<int> m_schemeIndex{0}; // read by the settings code on other threads
    CWinThread* m_displayThread = nullptr;
    HANDLE m_displaySemaphore = nullptr;
};

// The application's main window as the frame.
CMainFrame* GetMainFrame();
