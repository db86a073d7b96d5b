#include "ui/shell/RorOdaApp.h"

#include "instrument/Housekeeping.h"
#include "platform/kernel/Debug.h"
#include "platform/registry/Registry.h"
#include "ui/shell/MainFrame.h"

#include <atomic>
#include <cwchar>

namespace
{
constexpr UINT kFrameResource = 128;
std::atomic<long> g_lastStart{-1};

LONG SetIdentValue(HKEY key, const wchar_t* name, const wchar_t* text)
{
    // The terminating null is not counted.
    DWORD bytes = static_cast<DWORD>(sizeof(wchar_t) * std::wcslen(text));
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}
} // namespace

void SignalStarted(DWORD sequence)
{
    g_lastStart = static_cast<long>(sequence);
    platform::debug::Line(L"SignalStarted " + std::to_wstring(sequence));
}

long LastSignalledStart()
{
    return g_lastStart.load();
}

CRorOdaApp::CRorOdaApp() : CWinApp(nullptr)
{
    SetCursor(nullptr);
    ShowCursor(FALSE);
    SetCursorPos(319, 239);
    platform::gui::SetResourceString(kFrameResource, L"VA6174App");
}

BOOL CRorOdaApp::InitInstance()
{
    SignalStarted(static_cast<DWORD>(std::wcstol(m_lpCmdLine.GetString(), nullptr, 10)));

    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
    {
        SetIdentValue(key, L"Name", L"QUORVEX");
        SetIdentValue(key, L"Desc", L"Quorvex Optical Power Meter");
        RegCloseKey(key);
    }

    SetRegistryKey(L"Quorvex Power Meter");

    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    ShowCursor(FALSE);
    if (!frame->LoadFrame(kFrameResource, 0, nullptr, nullptr))
    {
        // The start-up that follows needs a frame with its views.
        m_pMainWnd = nullptr;
        delete frame;
        return FALSE;
    }
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    // Shown, the frame is the active window: the focus goes to its view.
    frame->SetFocus();

    StartHousekeeping();
    return TRUE;
}

void CRorOdaApp::StartHousekeeping()
{
    CHousekeeping::GetInstance();
}
