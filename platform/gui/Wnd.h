#pragma once
// Windows: the window tree, messages, focus, invalidation and painting.
//
// Handlers are virtual functions of CWnd with the usual signatures (OnCreate, OnPaint,
// OnEraseBkgnd, OnSize, OnKeyDown, OnSetFocus ...); there are no message maps. A class
// that handles its own messages (WM_APP + n) overrides WindowProc and calls the base for
// the others. Default() inside a handler runs the default handling of the current message.
//
// Threads: one user-interface thread (the one that calls platform::gui::SetUiThread, or
// else the first to create a window) runs the handlers. SendMessage from it calls the
// handler at once (re-entrant); from another thread it waits until the UI thread has
// handled it. PostMessage queues and returns; posted messages run after the current
// handler, in order. Invalidate, InvalidateRect, ShowWindow and UpdateWindow are safe
// from any thread and never wait for the UI thread: painting always happens on the UI
// thread, when its queue is empty (UpdateWindow on the UI thread paints at once).
// SetFocus and DestroyWindow from another thread run on the UI thread and wait for it;
// MoveWindow and SetWindowPos send WM_SIZE/WM_MOVE, which wait for it too.
//
// Z-order: a parent's children are kept top first; a new child goes to the bottom (so the
// first created is on top, as in dialogs). Painting goes back to front: a window painting
// an area makes every window in front of it that overlaps the area paint there after it,
// so what is in front always shows. Creating or showing a window paints it whole; hiding
// or moving it repaints what was under it.
//
// Focus: SetFocus sends WM_KILLFOCUS to the old window, then WM_SETFOCUS to the new one,
// inside the call. Hiding the focused window (or an ancestor) does not move the focus:
// keys keep going to it until the next SetFocus. Destroying it leaves no focus.
#include "platform/gui/Gdi.h"
#include "platform/gui/GuiTypes.h"
#include "platform/text/CString.h"

#include <functional>

struct CREATESTRUCT
{
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    UINT hMenu = 0; // the control ID of a child
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCTSTR lpszName = nullptr;
    LPCTSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;
struct CCreateContext
{
};

constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WORD LOWORD(std::uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}

// Window classes: a class name with a style and an optional background brush (the
// default WM_ERASEBKGND fills with it). "STATIC" and the unnamed class have none.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);

class CWnd
{
public:
    CWnd();
    virtual ~CWnd(); // destroys the window if it still exists
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    static CWnd* FromHandle(HWND h);

    // z-order markers for SetWindowPos
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // ---- creation ----
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, CCreateContext* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL DestroyWindow();

    // ---- messages ----
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Default();

    // Handlers (the defaults run the default handling).
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);

    // ---- tree ----
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id); // returns the previous ID
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
    // The next (or previous) visible, enabled WS_TABSTOP child after ctl, wrapping.
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* wnd) const;
    BOOL IsWindow() const;

    // ---- geometry ----
    void GetClientRect(LPRECT r) const;
    void GetWindowRect(LPRECT r) const; // screen coordinates
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
    // after: &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost or a sibling (placed below it).
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    BOOL BringWindowToTop() { return SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

    // ---- style, state and text ----
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int cmd);     // returns whether it was visible before
    BOOL IsWindowVisible() const; // the window and all its ancestors are visible
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // ---- painting ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE); // null: the whole client area
    void ValidateRect(LPCRECT r);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT r = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT r, BOOL erase = FALSE) const;
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    CDC* GetWindowDC();
    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(const PAINTSTRUCT* ps);

    // ---- focus ----
    CWnd* SetFocus(); // returns the window that had it
    static CWnd* GetFocus();

    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

protected:
    // Called after the window is gone (WM_DESTROY handled, handle invalid).
    virtual void PostNcDestroy() {}

private:
    friend struct WndAccess;
    struct CurrentMsg
    {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    CurrentMsg m_cur{0, 0, 0};
    struct PaintState;
    PaintState* m_paint = nullptr;
};

// A static control ("STATIC" class): draws its text (SS_LEFT, SS_CENTER, SS_RIGHT) in the
// window-text colour over the button-face colour, or its bitmap (SS_BITMAP) at (0, 0),
// unless a subclass paints it itself.
class CStatic : public CWnd
{
public:
    virtual BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_bitmap; }
    void OnPaint() override;

protected:
    using CWnd::Create;
    HBITMAP m_bitmap = nullptr;
};

// The top-level window; RecalcLayout sizes the child holding AFX_IDW_PANE_FIRST to the
// client area.
class CFrameWnd : public CWnd
{
public:
    // Creates the frame over the whole screen; the title is string resource id (see
    // platform::gui::SetResourceString), empty when none is registered.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPED | WS_VISIBLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual void RecalcLayout(BOOL notify = TRUE);
    void OnSize(UINT type, int cx, int cy) override;
};

// The application object: the process's one CWinApp, reached by AfxGetApp.
class CWinApp
{
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    virtual ~CWinApp();
    virtual BOOL InitInstance() { return TRUE; }
    virtual int Run(); // the message loop until WM_QUIT; returns its code
    virtual int ExitInstance() { return 0; }
    void SetRegistryKey(LPCTSTR key) { m_registryKey = key ? key : L""; }

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOW;
    CString m_lpCmdLine;
    CString m_appName;
    CString m_registryKey;
};
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// InitInstance, then Run (or ExitInstance when InitInstance fails); the process exit code.
int AfxWinMain(LPCTSTR cmdLine, int cmdShow = SW_SHOW);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);

// Win32-style calls on handles.
LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL IsWindow(HWND h);
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// Cursor calls do nothing: the instrument has no pointer.
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
BOOL SetCursorPos(int x, int y);

namespace platform::gui
{
// The calling thread becomes the user-interface thread.
void SetUiThread();
bool IsUiThread();
// Runs the message loop until PostQuitMessage; returns the exit code. With nothing to do it
// sleeps on its queue, or in the back end's event wait (woken by whatever is queued).
int RunMessageLoop();
// Handles what is pending (sent and posted messages, then painting) without waiting;
// returns the number of messages handled. For tests and start-up.
int PumpMessages();
// Paints every invalid window now (UI thread); returns the number of windows painted.
int PaintNow();
// Runs fn on the UI thread and waits for it (at once when called on the UI thread).
void RunOnUiThread(const std::function<void()>& fn);
// A key as the front panel delivers it: WM_KEYDOWN or WM_KEYUP posted to the window that
// has the focus when it is handled; lParam = repeat | flags << 16.
void PostKey(UINT vk, bool down, UINT repeat = 1, UINT flags = 0);
// Presents what changed on the frame buffer through the back end (after each paint pass).
void Present();
// String resources (window titles) by ID.
void SetResourceString(UINT id, const CString& text);
CString GetResourceString(UINT id);
// Windows that exist (for tests: none should be left between tests).
int WindowCount();
} // namespace platform::gui
