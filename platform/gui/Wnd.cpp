#include "platform/gui/Wnd.h"

#include "platform/gui/Backend.h"
#include "platform/gui/Surface.h"
#include "platform/gui/WndInternal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace platform::gui::detail
{
// The state behind one window; its address, cast, is the HWND. CreateEx allocates it and
// DestroyTree frees it. Note the three coordinate systems: rect is relative to the parent's client
// area, invalid to the window itself including its border, and paintArea to the screen.
struct Node
{
    CWnd* wnd = nullptr;
    Node* parent = nullptr;
    std::vector<Node*> children; // [0] is the top of the z-order
    CRect rect;                  // window rectangle in the parent's client coordinates
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    std::wstring text;
    bool hasBrush = false;
    COLORREF brush = 0;
    CRect invalid; // window coordinates
    bool erase = false;
    // Set while PaintPass sends messages to this window. BeginPaintArea then hands out paintArea,
    // because invalid has already been cleared.
    bool inPaint = false;
    CRect paintArea; // screen
    bool paintErased = false;
    CFont* font = nullptr;
};

namespace
{
// Guards the nodes, g_live, g_focus and the class table.
std::recursive_mutex g_tree;
Node g_root;
// A handle is valid when its address is in this set, so a stale handle is detected without reading
// freed memory. The root is not a member.
std::unordered_set<Node*> g_live;
Node* g_focus = nullptr;
bool g_rootInit = false;

// ---- queue ----
struct Posted
{
    HWND h;
    UINT msg;
    WPARAM w;
    LPARAM l;
    bool toFocus;
};
struct Sent
{
    HWND h = nullptr;
    UINT msg = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    const std::function<void()>* fn = nullptr;
    LRESULT result = 0;
    bool done = false;
};
std::mutex g_qm;
std::condition_variable g_qcv;
std::condition_variable g_doneCv;
std::deque<Posted> g_posted;
std::deque<Sent*> g_sent;
bool g_quit = false;
int g_quitCode = 0;
bool g_paintWanted = false;
std::thread::id g_ui;
bool g_hasUi = false;
int g_passDepth = 0;
// The back end the message loop waits in (null while it runs or waits on g_qcv), and
// whether it has been woken since the wait began.
Backend* g_waitingIn = nullptr;
bool g_wakeSent = false;

// The caller holds g_tree. The root needs WS_VISIBLE because Visible checks the whole chain of
// ancestors.
void InitRoot()
{
    if (g_rootInit) return;
    g_rootInit = true;
    g_root.rect = CRect(0, 0, kScreenWidth, kScreenHeight);
    g_root.style = WS_VISIBLE;
}

// Call with g_tree held; the node may be deleted as soon as the lock is released.
Node* Live(HWND h)
{
    Node* n = reinterpret_cast<Node*>(h);
    if (!n) return nullptr;
    return g_live.count(n) ? n : nullptr;
}

int Border(const Node* n)
{
    return n != &g_root && (n->style & WS_BORDER) ? 1 : 0;
}

CPoint ClientOrigin(const Node* n);
// Recurses with ClientOrigin up to the root. A bordered window at (10, 20) on the screen has its
// client origin at (11, 21), so a child at (5, 5) starts at (16, 26).
CPoint WindowOrigin(const Node* n)
{
    if (n == &g_root) return CPoint(0, 0);
    CPoint p = ClientOrigin(n->parent);
    return CPoint(p.x + n->rect.left, p.y + n->rect.top);
}
CPoint ClientOrigin(const Node* n)
{
    CPoint p = WindowOrigin(n);
    int b = Border(n);
    return CPoint(p.x + b, p.y + b);
}
CRect WindowScreen(const Node* n)
{
    CPoint p = WindowOrigin(n);
    return CRect(p.x, p.y, p.x + n->rect.Width(), p.y + n->rect.Height());
}
CRect ClientScreen(const Node* n)
{
    CRect r = WindowScreen(n);
    int b = Border(n);
    r.DeflateRect(b, b);
    // A window thinner than its two borders would give an inverted rectangle; it collapses to an
    // empty one instead.
    if (r.IsRectEmpty()) r = CRect(r.left, r.top, r.left, r.top);
    return r;
}
// The part of the screen inside every ancestor's client area.
CRect ParentVisible(const Node* n)
{
    CRect r(0, 0, kScreenWidth, kScreenHeight);
    // Starts at the parent, so n's own rectangle is not applied; callers intersect with it
    // themselves.
    for (const Node* p = n->parent; p; p = p->parent)
        r &= ClientScreen(p);
    return r;
}
// A window with WS_VISIBLE still counts as hidden while an ancestor lacks the style.
bool Visible(const Node* n)
{
    for (const Node* p = n; p; p = p->parent)
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

// Needs g_qm held. Until a UI thread has been set, whichever thread asks counts as the UI thread.
bool OnUi()
{
    return !g_hasUi || std::this_thread::get_id() == g_ui;
}

// Something for the UI thread (g_qm held): it may be waiting on g_qcv or in the back end.
void NotifyUi()
{
    g_qcv.notify_all();
    // The UI thread itself (a key from the back end's own events) is not waiting.
    if (g_waitingIn && !g_wakeSent && !OnUi())
    {
        g_wakeSent = true;
        g_waitingIn->Wake();
    }
}

void WakeUi()
{
    std::lock_guard lk(g_qm);
    g_paintWanted = true;
    NotifyUi();
}

// Invalidates part of n in window coordinates.
void InvalidateNode(Node* n, CRect r, bool erase)
{
    // Nothing is recorded for a hidden window; ShowWindow invalidates the whole window when it
    // appears.
    if (!Visible(n)) return;
    r &= CRect(0, 0, n->rect.Width(), n->rect.Height());
    if (r.IsRectEmpty()) return;
    // The invalid area is one bounding rectangle: adding (90, 90, 100, 100) to (0, 0, 10, 10)
    // gives (0, 0, 100, 100). An erase request stays set until the area is painted or taken by
    // BeginPaintArea.
    n->invalid |= r;
    n->erase = n->erase || erase;
    WakeUi();
}

// Invalidates the screen area on the parent of n (what n covered).
void InvalidateUnder(Node* n, const CRect& screen)
{
    Node* p = n->parent;
    if (!p || p == &g_root)
    {
        // Top-level: the root has no window; repaint every other top-level window there.
        for (Node* c : g_root.children)
            if (c != n)
            {
                // From screen to the window's own coordinates; InvalidateNode cuts off what lies
                // outside the window.
                CRect r = screen;
                CPoint o = WindowOrigin(c);
                r.OffsetRect(-o.x, -o.y);
                InvalidateNode(c, r, true);
            }
        // Uncovered desktop shows black.
        Screen()->FillRect(screen, 0, Screen()->Bounds());
        WakeUi();
        return;
    }
    CRect r = screen;
    CPoint o = WindowOrigin(p);
    r.OffsetRect(-o.x, -o.y);
    InvalidateNode(p, r, true);
}

// Lists visible windows in painting order: a parent before its children and siblings from back to
// front, as children[0] is the topmost. Children [A, B] come out as B, A. A hidden window leaves
// out its whole subtree.
void Collect(Node* n, std::vector<Node*>& out)
{
    if (n != &g_root)
    {
        if (!Visible(n)) return;
        out.push_back(n);
    }
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
        Collect(*it, out);
}

// Maps a class name to whether it has a background brush and to that brush's colour. CreateEx
// copies both into the node, so a later change to an entry does not reach existing windows.
std::map<std::wstring, std::pair<bool, COLORREF>>& Classes()
{
    static std::map<std::wstring, std::pair<bool, COLORREF>> c;
    return c;
}

std::map<UINT, CString>& Strings()
{
    static std::map<UINT, CString> s;
    return s;
}

LRESULT Dispatch(HWND h, UINT msg, WPARAM w, LPARAM l);
} // namespace

HWND HwndOf(CWnd* w)
{
    return w ? w->m_hWnd : nullptr;
}

// The visible part is cut by the ancestors but not by overlapping siblings. For a dead handle the
// outputs are left untouched.
bool ClientGeometry(HWND h, CRect& client, CRect& visible)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(h);
    if (!n) return false;
    client = ClientScreen(n);
    visible = Visible(n) ? (client & ParentVisible(n)) : CRect();
    return true;
}

bool WindowGeometry(HWND h, CRect& win, CRect& visible)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(h);
    if (!n) return false;
    win = WindowScreen(n);
    visible = Visible(n) ? (win & ParentVisible(n)) : CRect();
    return true;
}

// Within a paint pass this returns the area the pass has set aside. Outside one it consumes the
// invalid area itself and reports erased as false, since no WM_ERASEBKGND was sent for it.
bool BeginPaintArea(HWND h, CRect& paint, bool& erased)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(h);
    if (!n) return false;
    if (!n->inPaint)
    {
        // BeginPaint outside a paint pass: take and validate what is invalid.
        CRect inv = n->invalid;
        inv.OffsetRect(WindowOrigin(n));
        paint = inv & ClientScreen(n) & ParentVisible(n);
        erased = false;
        n->invalid.SetRectEmpty();
        n->erase = false;
        return true;
    }
    paint = n->paintArea;
    erased = n->paintErased;
    return true;
}

void EndPaintArea(HWND) {}

void RepairAbove(HWND h, const CRect& area)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(h);
    if (!n) return;
    // Visible rectangles are not cut by windows in front, so drawing can run over them. Those
    // later in painting order that touch the area, given in screen coordinates, are marked for
    // repainting.
    std::vector<Node*> order;
    Collect(&g_root, order);
    auto it = std::find(order.begin(), order.end(), n);
    if (it == order.end()) return;
    for (++it; it != order.end(); ++it)
    {
        Node* m = *it;
        // Descendants of n were drawn over too; windows before n in order are behind it.
        CRect r = WindowScreen(m) & ParentVisible(m) & area;
        if (r.IsRectEmpty()) continue;
        r.OffsetRect(-WindowOrigin(m).x, -WindowOrigin(m).y);
        InvalidateNode(m, r, true);
    }
}

// A context for WM_ERASEBKGND: the client area clipped to the area being painted.
class EraseDC : public CDC
{
public:
    EraseDC(CWnd* w, const CRect& client, const CRect& clip)
    {
        AttachWindow(w, clip);
        m_origin = client.TopLeft();
    }
};

namespace
{
int PaintPass()
{
    // A handler that asks for painting during a pass gets 0 here; what it invalidated is found by
    // the running pass or by a later one.
    if (g_passDepth > 0) return 0;
    ++g_passDepth;
    // A handler that throws must not leave painting switched off.
    struct Depth
    {
        ~Depth() { --g_passDepth; }
    } depth;
    int painted = 0;
    // Handlers may invalidate windows while they paint, so the tree is scanned again until a round
    // finds nothing. The limit of 8 stops a window that invalidates itself on each paint from
    // holding the thread here.
    for (int round = 0; round < 8; ++round)
    {
        std::vector<Node*> order;
        {
            std::lock_guard lk(g_tree);
            Collect(&g_root, order);
        }
        bool any = false;
        for (size_t i = 0; i < order.size(); ++i)
        {
            Node* n = order[i];
            CRect area, client;
            bool erase = false, border = false;
            CWnd* wnd = nullptr;
            {
                std::lock_guard lk(g_tree);
                // The list was taken earlier and handlers have run since, so membership in g_live
                // is tested before n is read.
                if (!g_live.count(n) || !Visible(n) || n->invalid.IsRectEmpty()) continue;
                CRect win = WindowScreen(n);
                CRect inv = n->invalid;
                inv.OffsetRect(win.TopLeft());
                area = inv & win & ParentVisible(n);
                erase = n->erase;
                // Cleared before the handlers run, so that an area they invalidate is kept for the
                // next round.
                n->invalid.SetRectEmpty();
                n->erase = false;
                if (area.IsRectEmpty()) continue;
                // Painting n also overwrites the windows in front of it, so the overlap is added
                // to their invalid areas. They come later in this same list, so no wake-up is
                // needed.
                for (size_t j = i + 1; j < order.size(); ++j)
                {
                    Node* m = order[j];
                    if (!g_live.count(m) || !Visible(m)) continue;
                    CRect r = WindowScreen(m) & ParentVisible(m) & area;
                    if (r.IsRectEmpty()) continue;
                    r.OffsetRect(-WindowOrigin(m).x, -WindowOrigin(m).y);
                    m->invalid |= r;
                    m->erase = true;
                }
                client = ClientScreen(n);
                border = Border(n) != 0;
                n->inPaint = true;
                n->paintArea = area & client;
                n->paintErased = erase;
                wnd = n->wnd;
            }
            any = true;
            ++painted;
            if (border)
            {
                // The border is one pixel wide, so growing the client area by one gives back the
                // window rectangle for windows of at least 2 x 2. The four edge strips are clipped
                // to the area being repainted.
                CRect w = client;
                w.InflateRect(1, 1);
                auto s = Screen();
                s->FillRect(CRect(w.left, w.top, w.right, w.top + 1), 0, area);
                s->FillRect(CRect(w.left, w.bottom - 1, w.right, w.bottom), 0, area);
                s->FillRect(CRect(w.left, w.top, w.left + 1, w.bottom), 0, area);
                s->FillRect(CRect(w.right - 1, w.top, w.right, w.bottom), 0, area);
            }
            // A destructor clears the flag even when a handler throws. The handler may also have
            // destroyed the window, hence the check.
            struct EndPaint
            {
                Node* n;
                ~EndPaint()
                {
                    std::lock_guard lk(g_tree);
                    if (g_live.count(n)) n->inPaint = false;
                }
            } endPaint{n};
            CRect clientArea = area & client;
            if (!clientArea.IsRectEmpty())
            {
                // The background goes first, or it would wipe out what WM_PAINT draws. Dispatch
                // looks up the handle each time, so a window destroyed during the erase gets no
                // paint message.
                if (erase)
                {
                    EraseDC dc(wnd, client, clientArea);
                    Dispatch(reinterpret_cast<HWND>(n), WM_ERASEBKGND,
                             reinterpret_cast<WPARAM>(dc.m_hDC), 0);
                }
                Dispatch(reinterpret_cast<HWND>(n), WM_PAINT, 0, 0);
            }
        }
        if (!any) break;
    }
    // Presents once after the rounds, so the half-painted stages in between are not sent to the
    // display by this pass.
    if (painted) Present();
    return painted;
}

// Calls the window on the current thread, with g_tree released first so the handler can change the
// tree. A dead or null handle gives 0.
LRESULT Dispatch(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    CWnd* wnd = nullptr;
    {
        std::lock_guard lk(g_tree);
        Node* n = Live(h);
        if (!n) return 0;
        wnd = n->wnd;
    }
    return wnd ? wnd->WindowProc(msg, w, l) : 0;
}

// Runs one queued item; false when nothing was pending.
bool HandleOne(bool allowPaint, bool& quit)
{
    // The order sets the priorities: sent items, posted messages, quit, then painting. Painting
    // comes last so that several invalidations merge into one pass.
    std::unique_lock lk(g_qm);
    if (!g_sent.empty())
    {
        Sent* s = g_sent.front();
        g_sent.pop_front();
        // Unlocked before the call because g_qm is not recursive and handlers send and post
        // messages of their own.
        lk.unlock();
        // The sender is released even when the handler throws.
        struct Release
        {
            Sent* s;
            ~Release()
            {
                // done is set under the lock, as the sender's stack object may vanish once the
                // lock is released.
                std::lock_guard l(g_qm);
                s->done = true;
                g_doneCv.notify_all();
            }
        } release{s};
        if (s->fn)
            (*s->fn)();
        else
            s->result = Dispatch(s->h, s->msg, s->w, s->l);
        return true;
    }
    if (!g_posted.empty())
    {
        Posted p = g_posted.front();
        g_posted.pop_front();
        lk.unlock();
        HWND target = p.h;
        // The focus is looked up now and not when the key was posted, so a focus change made by an
        // earlier message applies. Without a focus window the key goes to the main window, and
        // without that it is dropped.
        if (p.toFocus)
        {
            std::lock_guard tl(g_tree);
            target = reinterpret_cast<HWND>(g_focus);
            if (!target)
            {
                CWinApp* app = AfxGetApp();
                target = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
            }
        }
        Dispatch(target, p.msg, p.w, p.l);
        return true;
    }
    if (g_quit)
    {
        g_quit = false;
        quit = true;
        return false;
    }
    if (allowPaint && g_paintWanted)
    {
        // Cleared before painting, so that an invalidation made during the pass requests another
        // one.
        g_paintWanted = false;
        lk.unlock();
        PaintPass();
        return true;
    }
    return false;
}
} // namespace
} // namespace platform::gui::detail

using namespace platform::gui::detail;
using platform::gui::Screen;

struct WndAccess
{
    static CWnd::CurrentMsg& Cur(CWnd* w) { return w->m_cur; }
    static void PostNc(CWnd* w) { w->PostNcDestroy(); }
};

// ---------------- module functions ----------------

namespace platform::gui
{
void SetUiThread()
{
    std::lock_guard lk(g_qm);
    g_ui = std::this_thread::get_id();
    g_hasUi = true;
}

bool IsUiThread()
{
    std::lock_guard lk(g_qm);
    return OnUi();
}

int RunMessageLoop()
{
    {
        std::lock_guard lk(g_qm);
        if (!g_hasUi)
        {
            g_ui = std::this_thread::get_id();
            g_hasUi = true;
        }
    }
    for (;;)
    {
        bool quit = false;
        if (HandleOne(true, quit)) continue;
        if (quit)
        {
            std::lock_guard lk(g_qm);
            return g_quitCode;
        }
        Backend* b = GetBackend();
        std::unique_lock lk(g_qm);
        auto ready = [] { return !g_sent.empty() || !g_posted.empty() || g_quit || g_paintWanted; };
        if (b && b->HasEventQueue())
        {
            // Whatever is queued from here on wakes the back end (NotifyUi).
            if (ready()) continue;
            g_waitingIn = b;
            g_wakeSent = false;
            lk.unlock();
            b->WaitEvents();
            lk.lock();
            g_waitingIn = nullptr;
        }
        else
            g_qcv.wait(lk, ready);
    }
}

int PumpMessages()
{
    int n = 0;
    for (int guard = 0; guard < 100000; ++guard)
    {
        bool quit = false;
        if (!HandleOne(true, quit))
        {
            if (quit)
            {
                // Leave the quit for the loop.
                std::lock_guard lk(g_qm);
                g_quit = true;
            }
            break;
        }
        ++n;
    }
    if (Backend* b = GetBackend(); b && b->HasEventQueue()) b->Poll();
    return n;
}

int PaintNow()
{
    {
        std::lock_guard lk(g_qm);
        // This pass serves the request, so the loop need not run another one for it.
        g_paintWanted = false;
    }
    return PaintPass();
}

void RunOnUiThread(const std::function<void()>& fn)
{
    std::unique_lock lk(g_qm);
    if (OnUi())
    {
        lk.unlock();
        fn();
        return;
    }
    Sent s;
    s.fn = &fn;
    g_sent.push_back(&s);
    NotifyUi();
    g_doneCv.wait(lk, [&] { return s.done; });
}

void PostKey(UINT vk, bool down, UINT repeat, UINT flags)
{
    std::lock_guard lk(g_qm);
    g_posted.push_back(
        {nullptr, down ? WM_KEYDOWN : WM_KEYUP, vk,
         static_cast<LPARAM>((repeat & 0xFFFF) | (static_cast<DWORD>(flags & 0xFFFF) << 16)),
         true});
    NotifyUi();
}

void Present()
{
    if (Backend* b = GetBackend()) b->PresentChanges(*Screen());
}

void SetResourceString(UINT id, const CString& text)
{
    Strings()[id] = text;
}
// An unknown id gives an empty string, so LoadFrame then creates a frame without a title.
CString GetResourceString(UINT id)
{
    auto it = Strings().find(id);
    return it == Strings().end() ? CString() : it->second;
}

int WindowCount()
{
    std::lock_guard lk(g_tree);
    return static_cast<int>(g_live.size());
}
} // namespace platform::gui

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // Lock order: the tree before the queue, never the other way round.
    bool onUi;
    {
        std::lock_guard lk(g_qm);
        onUi = OnUi();
    }
    if (onUi) return Dispatch(h, msg, w, l);
    {
        std::lock_guard tl(g_tree);
        if (!Live(h)) return 0;
    }
    Sent s;
    s.h = h;
    s.msg = msg;
    s.w = w;
    s.l = l;
    std::unique_lock lk(g_qm);
    g_sent.push_back(&s);
    NotifyUi();
    g_doneCv.wait(lk, [&] { return s.done; });
    return s.result;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (h)
    {
        std::lock_guard tl(g_tree);
        if (!Live(h)) return FALSE;
    }
    if (msg == WM_QUIT)
    {
        PostQuitMessage(static_cast<int>(w));
        return TRUE;
    }
    std::lock_guard lk(g_qm);
    g_posted.push_back({h, msg, w, l, false});
    NotifyUi();
    return TRUE;
}

void PostQuitMessage(int code)
{
    std::lock_guard lk(g_qm);
    g_quit = true;
    g_quitCode = code;
    NotifyUi();
}

BOOL IsWindow(HWND h)
{
    std::lock_guard tl(g_tree);
    return Live(h) ? TRUE : FALSE;
}

// The cursor calls keep no state and return fixed values.
HCURSOR SetCursor(HCURSOR)
{
    return nullptr;
}
int ShowCursor(BOOL show)
{
    return show ? 0 : -1;
}
BOOL SetCursorPos(int, int)
{
    return TRUE;
}

// A fixed palette; an index not listed gets the same grey as a button face.
COLORREF GetSysColor(int index)
{
    switch (index)
    {
    case COLOR_BACKGROUND:
        return RGB(0, 128, 128);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
        return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
        return RGB(128, 128, 128);
    case COLOR_GRAYTEXT:
        return RGB(128, 128, 128);
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
        return RGB(0, 0, 0);
    case COLOR_3DLIGHT:
        return RGB(224, 224, 224);
    case COLOR_ACTIVECAPTION:
        return RGB(0, 0, 128);
    default:
        return RGB(192, 192, 192);
    }
}

// Creates each brush on first use and keeps it in the static table. The table owns it, so callers
// must not delete the handle.
HBRUSH GetSysColorBrush(int index)
{
    static std::mutex m;
    static std::map<int, std::unique_ptr<CBrush>> brushes;
    std::lock_guard lk(m);
    auto& b = brushes[index];
    if (!b) b = std::make_unique<CBrush>(GetSysColor(index));
    return b->m_hObject;
}

int GetSystemMetrics(int index)
{
    return index == SM_CXSCREEN   ? platform::gui::kScreenWidth
           : index == SM_CYSCREEN ? platform::gui::kScreenHeight
                                  : 0;
}

// Builds the name from the style and the brush colour, so equal registrations share one entry:
// style 3 with a white brush gives "ZeWnd:3:16777215", without a brush "ZeWnd:3:-". The returned
// pointer stays valid because map entries do not move.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR, HBRUSH background, HICON)
{
    COLORREF c = 0;
    bool has = platform::gui::BrushColor(background, c);
    std::lock_guard lk(g_tree);
    std::wstring name =
        L"ZeWnd:" + std::to_wstring(classStyle) + L":" + (has ? std::to_wstring(c) : L"-");
    auto& cls = Classes();
    cls[name] = {has, c};
    // The name must outlive the call: keep it in the table's key.
    return cls.find(name)->first.c_str();
}

// ---------------- CWnd ----------------

const CWnd CWnd::wndTop;
// These objects have no window; SetWindowPos recognises them by address as positions in the
// z-order.
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() = default;

// The derived part of the object is already gone here, so overridden handlers no longer run. A
// class that needs its own OnDestroy must destroy the window earlier.
CWnd::~CWnd()
{
    if (m_hWnd) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND h)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(h);
    return n ? n->wnd : nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

// A parent implies WS_CHILD, whatever style was passed.
BOOL CWnd::Create(LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext*)
{
    return CreateEx(0, cls, name, parent ? style | WS_CHILD : style, rect, parent, id, nullptr);
}

// Links a new node into the tree and then sends WM_CREATE, WM_SIZE and WM_MOVE before the first
// invalidation. FALSE means the object already has a window, PreCreateWindow or WM_CREATE refused,
// or the parent is missing or dead.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hMenu = id;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = name;
    cs.lpszClass = cls;
    cs.dwExStyle = exStyle;
    // PreCreateWindow may edit cs, so from here on the values come from cs and not from the
    // parameters.
    if (!PreCreateWindow(cs)) return FALSE;
    if ((cs.style & WS_CHILD) && !cs.hwndParent) return FALSE;

    {
        std::lock_guard lk(g_qm);
        if (!g_hasUi)
        {
            g_ui = std::this_thread::get_id();
            g_hasUi = true;
        }
    }
    Node* n = new Node;
    {
        std::lock_guard lk(g_tree);
        InitRoot();
        Node* p = cs.hwndParent ? Live(cs.hwndParent) : &g_root;
        if (!p)
        {
            delete n;
            return FALSE;
        }
        n->wnd = this;
        n->parent = p;
        n->rect = CRect(cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0));
        n->style = static_cast<DWORD>(cs.style);
        n->exStyle = cs.dwExStyle;
        n->id = cs.hMenu;
        n->text = cs.lpszName ? cs.lpszName : L"";
        // Only the background is taken from a class. A name that is not in the table is no error
        // and leaves the window without a brush.
        if (cs.lpszClass)
        {
            auto it = Classes().find(cs.lpszClass);
            if (it != Classes().end()) n->hasBrush = it->second.first, n->brush = it->second.second;
        }
        if (p == &g_root)
            p->children.insert(p->children.begin(), n);
        else
            p->children.push_back(n);
        g_live.insert(n);
        // The handle is set before WM_CREATE, so OnCreate can already create children and use the
        // window.
        m_hWnd = reinterpret_cast<HWND>(n);
    }
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // A handler may have destroyed the window without returning -1.
    if (!m_hWnd) return FALSE;
    CRect client;
    GetClientRect(&client);
    // Sent after WM_CREATE, so that OnSize can lay out the children made there.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    SendMessage(WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    std::lock_guard lk(g_tree);
    if (Node* nn = Live(m_hWnd))
        InvalidateNode(nn, CRect(0, 0, nn->rect.Width(), nn->rect.Height()), true);
    return TRUE;
}

namespace
{
void Unlink(Node* n)
{
    auto& sib = n->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
}

// A window counts as within itself; IsChild excludes that case on its own.
bool Within(const Node* n, const Node* anc)
{
    for (const Node* p = n; p; p = p->parent)
        if (p == anc) return true;
    return false;
}

// Destroys children before freeing the parent, so their parent pointers stay usable meanwhile. It
// works on a copy of the list, since every destroyed child unlinks itself, and tests each one
// again because a handler may already have destroyed it.
void DestroyTree(Node* n)
{
    // WM_DESTROY goes to the parent before its children.
    Dispatch(reinterpret_cast<HWND>(n), WM_DESTROY, 0, 0);
    std::vector<Node*> kids;
    {
        std::lock_guard lk(g_tree);
        kids = n->children;
    }
    for (Node* c : kids)
    {
        bool live;
        {
            std::lock_guard lk(g_tree);
            live = g_live.count(c) != 0;
        }
        if (live) DestroyTree(c);
    }
    CWnd* w;
    {
        std::lock_guard lk(g_tree);
        w = n->wnd;
        Unlink(n);
        g_live.erase(n);
        for (Node* c : n->children)
            c->parent = nullptr;
        // Cleared before the object is told, so that its destructor does not try to destroy the
        // window again.
        if (w) w->m_hWnd = nullptr;
    }
    delete n;
    if (w)
    {
        // The main window gone ends the message loop, as in the application framework.
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == w)
        {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        // Must stay last: an override of PostNcDestroy may delete the object, so w is not used
        // afterwards.
        WndAccess::PostNc(w);
    }
}
} // namespace

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    BOOL ok = FALSE;
    // Handlers have to run on the UI thread, so a call from another thread waits here until the
    // destruction is done.
    platform::gui::RunOnUiThread(
        [&]
        {
            Node* n;
            CRect area;
            Node* lostFocus = nullptr;
            {
                std::lock_guard lk(g_tree);
                n = Live(h);
                if (!n) return;
                // The focus may sit on a descendant. It is cleared first, so that g_focus does not
                // point at a freed node.
                if (g_focus && Within(g_focus, n))
                {
                    lostFocus = g_focus;
                    g_focus = nullptr;
                }
                area = Visible(n) ? WindowScreen(n) & ParentVisible(n) : CRect();
            }
            if (lostFocus) Dispatch(reinterpret_cast<HWND>(lostFocus), WM_KILLFOCUS, 0, 0);
            {
                std::lock_guard lk(g_tree);
                // The kill-focus handler may have destroyed the window, so the handle is looked up
                // again.
                n = Live(h);
                if (!n) return;
                // Has to come before DestroyTree, as it needs n and its parent link.
                if (!area.IsRectEmpty()) InvalidateUnder(n, area);
            }
            DestroyTree(n);
            ok = TRUE;
        });
    return ok;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l)
{
    return ::SendMessage(m_hWnd, msg, w, l);
}
BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l)
{
    return m_hWnd ? ::PostMessage(m_hWnd, msg, w, l) : FALSE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // Handlers can cause further messages to the same window. The saved copy is put back on exit,
    // so that Default in the outer handler still sees its own message.
    struct Restore
    {
        CurrentMsg& cur;
        CurrentMsg saved;
        ~Restore() { cur = saved; }
    } restore{m_cur, m_cur};
    m_cur = {msg, w, l};
    LRESULT r = 0;
    switch (msg)
    {
    case WM_CREATE:
        r = OnCreate(reinterpret_cast<LPCREATESTRUCT>(l));
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_ERASEBKGND:
        r = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(w)));
        break;
    case WM_SIZE:
        OnSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        break;
    case WM_MOVE:
        // Positions can be negative: -5 travels as 0xFFFB, and the cast to short turns 65531 back
        // into -5.
        OnMove(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        break;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(w), static_cast<UINT>(l));
        break;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        break;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        break;
    case WM_SETFOCUS:
        OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
        break;
    case WM_KILLFOCUS:
        OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
        break;
    default:
        r = DefWindowProc(msg, w, l);
        break;
    }
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM)
{
    switch (msg)
    {
    case WM_ERASEBKGND:
    {
        bool has = false;
        COLORREF c = 0;
        {
            std::lock_guard lk(g_tree);
            if (Node* n = Live(m_hWnd)) has = n->hasBrush, c = n->brush;
        }
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(w));
        // Returning 0 says that nothing was erased, as the window has no background brush.
        if (!has || !dc) return 0;
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, c);
        return 1;
    }
    case WM_PAINT:
    {
        CPaintDC dc(this); // validates
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT CWnd::Default()
{
    // Uses the message saved by WindowProc, so a handler that calls its base version passes on the
    // original parameters, not the ones it hands over.
    return DefWindowProc(m_cur.msg, m_cur.w, m_cur.l);
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}

// ---- tree ----

CWnd* CWnd::GetParent() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    // A top-level window hangs under the internal root, which is not exposed; it reports no
    // parent.
    return n && n->parent && n->parent != &g_root ? n->parent->wnd : nullptr;
}

// Searches direct children only; with duplicate ids the one highest in the z-order wins.
CWnd* CWnd::GetDlgItem(int id) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return nullptr;
    for (Node* c : n->children)
        if (static_cast<int>(c->id) == id) return c->wnd;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n ? static_cast<int>(n->id) : 0;
}

int CWnd::SetDlgCtrlID(int id)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return 0;
    int old = static_cast<int>(n->id);
    n->id = static_cast<UINT>(id);
    return old;
}

CWnd* CWnd::GetWindow(UINT cmd) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return nullptr;
    if (cmd == GW_CHILD) return n->children.empty() ? nullptr : n->children.front()->wnd;
    if (cmd == GW_OWNER || !n->parent) return nullptr;
    // Siblings are stored from top to bottom, so NEXT moves towards the back and PREV towards the
    // front.
    auto& sib = n->parent->children;
    auto it = std::find(sib.begin(), sib.end(), n);
    switch (cmd)
    {
    case GW_HWNDFIRST:
        return sib.front()->wnd;
    case GW_HWNDLAST:
        return sib.back()->wnd;
    case GW_HWNDNEXT:
        return it + 1 != sib.end() ? (*(it + 1))->wnd : nullptr;
    case GW_HWNDPREV:
        return it != sib.begin() ? (*(it - 1))->wnd : nullptr;
    default:
        return nullptr;
    }
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n || n->children.empty()) return nullptr;
    auto& kids = n->children;
    auto eligible = [](Node* c)
    { return (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED); };
    // The child of this window that contains ctl.
    Node* cur = ctl ? Live(ctl->m_hWnd) : nullptr;
    // ctl may be nested deeper, so climb to the direct child that contains it. If ctl lies outside
    // this window, cur ends up null and the search starts at one end.
    while (cur && cur->parent != n)
        cur = cur->parent;
    int count = static_cast<int>(kids.size());
    int start = -1;
    if (cur) start = static_cast<int>(std::find(kids.begin(), kids.end(), cur) - kids.begin());
    // Adding count before the second modulo keeps the index positive: with 3 children, going back
    // from 0 gives (-1 % 3 + 3) % 3 = 2. The last step returns to the start itself, so a lone tab
    // stop finds itself.
    for (int k = 1; k <= count; ++k)
    {
        int i;
        if (start < 0)
            i = previous ? count - k : k - 1;
        else
            i = ((previous ? start - k : start + k) % count + count) % count;
        if (eligible(kids[i])) return kids[i]->wnd;
    }
    return ctl;
}

BOOL CWnd::IsChild(const CWnd* w) const
{
    if (!w) return FALSE;
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    Node* c = Live(w->m_hWnd);
    if (!n || !c || c == n) return FALSE;
    return Within(c, n) ? TRUE : FALSE;
}

BOOL CWnd::IsWindow() const
{
    return ::IsWindow(m_hWnd);
}

// ---- geometry ----

void CWnd::GetClientRect(LPRECT r) const
{
    if (!r) return;
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n)
    {
        *r = CRect();
        return;
    }
    int b = Border(n);
    *r = CRect(0, 0, std::max<int>(n->rect.Width() - 2 * b, 0),
               std::max<int>(n->rect.Height() - 2 * b, 0));
}

void CWnd::GetWindowRect(LPRECT r) const
{
    if (!r) return;
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    *r = n ? WindowScreen(n) : CRect();
}

void CWnd::ClientToScreen(LPPOINT p) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n || !p) return;
    CPoint o = ClientOrigin(n);
    p->x += o.x;
    p->y += o.y;
}

void CWnd::ClientToScreen(LPRECT r) const
{
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ScreenToClient(LPPOINT p) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n || !p) return;
    CPoint o = ClientOrigin(n);
    p->x -= o.x;
    p->y -= o.y;
}

void CWnd::ScreenToClient(LPRECT r) const
{
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint)
{
    // SWP_NOZORDER is needed because a null "after" would otherwise move the window to the top.
    SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint)
{
    if (r) MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

// Updates position, size, z-order and visibility under one lock, marks the affected areas, and
// sends WM_MOVE and WM_SIZE after unlocking, each only when that value changed.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    bool sized = false, moved = false;
    CRect client;
    {
        std::lock_guard lk(g_tree);
        Node* n = Live(m_hWnd);
        if (!n) return FALSE;
        bool vis = Visible(n);
        // Taken before anything changes; this is the area that may have to be repainted once the
        // window has left it.
        CRect oldArea = vis ? WindowScreen(n) & ParentVisible(n) : CRect();
        CRect r = n->rect;
        if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top))
        {
            r = CRect(x, y, x + r.Width(), y + r.Height());
            moved = true;
        }
        if (!(flags & SWP_NOSIZE) && (cx != r.Width() || cy != r.Height()))
        {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
            sized = true;
        }
        bool zChanged = false;
        if (!(flags & SWP_NOZORDER) && n->parent)
        {
            auto& sib = n->parent->children;
            auto pos = std::find(sib.begin(), sib.end(), n) - sib.begin();
            sib.erase(sib.begin() + pos);
            if (!after || after == &wndTop || after == &wndTopMost)
                sib.insert(sib.begin(), n);
            else if (after == &wndBottom || after == &wndNoTopMost)
                sib.push_back(n);
            else
            {
                // Places the window directly behind "after". If that is no live sibling, the
                // window goes back to its old index.
                Node* a = Live(after->m_hWnd);
                auto it = std::find(sib.begin(), sib.end(), a);
                if (it == sib.end())
                    sib.insert(sib.begin() + pos, n);
                else
                    sib.insert(it + 1, n);
            }
            zChanged = (std::find(sib.begin(), sib.end(), n) - sib.begin()) != pos;
        }
        n->rect = r;
        if (flags & SWP_SHOWWINDOW) n->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) n->style &= ~WS_VISIBLE;
        bool nowVis = Visible(n);
        // Showing or hiding repaints even with SWP_NOREDRAW.
        if (!(flags & SWP_NOREDRAW) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
        {
            if (moved || sized || (vis && !nowVis)) InvalidateUnder(n, oldArea);
            if (nowVis && (moved || sized || zChanged || !vis))
                InvalidateNode(n, CRect(0, 0, r.Width(), r.Height()), true);
        }
        int b = Border(n);
        client =
            CRect(0, 0, std::max<int>(r.Width() - 2 * b, 0), std::max<int>(r.Height() - 2 * b, 0));
        // With SWP_NOMOVE the parameters were ignored, so the real position replaces them.
        x = r.left;
        y = r.top;
    }
    if (moved) SendMessage(WM_MOVE, 0, MAKELPARAM(x, y));
    if (sized) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    return TRUE;
}

// ---- style, state, text ----

DWORD CWnd::GetStyle() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n ? n->style : 0;
}

DWORD CWnd::GetExStyle() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n ? n->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return FALSE;
    DWORD old = n->style;
    // Visibility changes go through ShowWindow.
    DWORD keep = WS_VISIBLE;
    // WS_VISIBLE keeps its old value whatever the arguments say, since changing it here would
    // leave the screen unrepainted.
    n->style = (old & keep) | (((old & ~remove) | add) & ~keep);
    return n->style != old;
}

BOOL CWnd::ShowWindow(int cmd)
{
    bool show = cmd != SW_HIDE;
    bool was;
    {
        std::lock_guard lk(g_tree);
        Node* n = Live(m_hWnd);
        if (!n) return FALSE;
        // Looks at the window's own style only, so a child of a hidden parent can report that it
        // was shown.
        was = (n->style & WS_VISIBLE) != 0;
        if (was == show) return was;
        if (!show)
        {
            // Must be computed before the style is cleared, because afterwards Visible is false
            // and the area would be empty.
            CRect area = Visible(n) ? WindowScreen(n) & ParentVisible(n) : CRect();
            n->style &= ~WS_VISIBLE;
            if (!area.IsRectEmpty()) InvalidateUnder(n, area);
        }
        else
        {
            n->style |= WS_VISIBLE;
            InvalidateNode(n, CRect(0, 0, n->rect.Width(), n->rect.Height()), true);
        }
    }
    // Another thread changes the style without sending WM_SHOWWINDOW, and so does not wait for the
    // UI thread.
    if (platform::gui::IsUiThread()) SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return was;
}

BOOL CWnd::IsWindowVisible() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n && Visible(n);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return FALSE;
    BOOL wasDisabled = (n->style & WS_DISABLED) != 0;
    if (enable)
        n->style &= ~WS_DISABLED;
    else
        n->style |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n && !(n->style & WS_DISABLED);
}

void CWnd::SetWindowText(LPCTSTR text)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return;
    n->text = text ? text : L"";
    InvalidateNode(n, CRect(0, 0, n->rect.Width(), n->rect.Height()), true);
}

void CWnd::GetWindowText(CString& text) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    text = n ? CString(n->text) : CString();
}

int CWnd::GetWindowTextLength() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n ? static_cast<int>(n->text.size()) : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return;
    // Stores the pointer, not a copy: the font must exist for as long as the window uses it.
    n->font = font;
    if (redraw) InvalidateNode(n, CRect(0, 0, n->rect.Width(), n->rect.Height()), true);
}

CFont* CWnd::GetFont() const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    return n ? n->font : nullptr;
}

// ---- painting ----

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT r, BOOL erase)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return;
    int b = Border(n);
    CRect rc = r ? CRect(*r) : CRect(0, 0, n->rect.Width() - 2 * b, n->rect.Height() - 2 * b);
    // Client to window coordinates. For a bordered 100 x 50 window a null rectangle becomes (0, 0,
    // 98, 48) and then (1, 1, 99, 49), so the border stays out of the invalid area.
    rc.OffsetRect(b, b);
    rc &= CRect(b, b, n->rect.Width() - b, n->rect.Height() - b);
    InvalidateNode(n, rc, erase != FALSE);
}

void CWnd::ValidateRect(LPCRECT r)
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return;
    if (!r)
        n->invalid.SetRectEmpty();
    else
    {
        // The invalid area is a single rectangle, from which a part cannot be cut out; a smaller v
        // changes nothing.
        CRect v(*r);
        int b = Border(n);
        v.OffsetRect(b, b);
        // Only a rectangle that covers the invalid area validates it.
        if (CRect(v | n->invalid) == v) n->invalid.SetRectEmpty();
    }
}

// On the UI thread this paints whatever is invalid in the tree, not just this window. Another
// thread only wakes the loop and returns before the painting is done.
void CWnd::UpdateWindow()
{
    if (platform::gui::IsUiThread())
        platform::gui::PaintNow();
    else
        WakeUi();
}

BOOL CWnd::RedrawWindow(LPCRECT r, void*, UINT flags)
{
    // Invalidation comes first, so that one call can mark an area and paint it at once.
    if (flags & RDW_INVALIDATE) InvalidateRect(r, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(r);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow();
    return TRUE;
}

BOOL CWnd::GetUpdateRect(LPRECT r, BOOL) const
{
    std::lock_guard lk(g_tree);
    Node* n = Live(m_hWnd);
    if (!n) return FALSE;
    CRect inv = n->invalid;
    int b = Border(n);
    // Back to client coordinates; a damaged border can therefore give a left or top of -1.
    inv.OffsetRect(-b, -b);
    if (r) *r = inv;
    return !inv.IsRectEmpty();
}

// The context is allocated here and freed by ReleaseDC, so the calls must be paired.
CDC* CWnd::GetDC()
{
    return new CClientDC(this);
}
int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}
CDC* CWnd::GetWindowDC()
{
    return new CWindowDC(this);
}

// Keeps the paint context alive between BeginPaint and EndPaint, which are separate calls.
struct CWnd::PaintState
{
    CPaintDC dc;
    explicit PaintState(CWnd* w) : dc(w) {}
};

CDC* CWnd::BeginPaint(PAINTSTRUCT* ps)
{
    // A second BeginPaint without EndPaint ends the earlier one first.
    delete m_paint;
    m_paint = new PaintState(this);
    if (ps) *ps = m_paint->dc.m_ps;
    return &m_paint->dc;
}

void CWnd::EndPaint(const PAINTSTRUCT*)
{
    delete m_paint;
    m_paint = nullptr;
}

// ---- focus ----

CWnd* CWnd::SetFocus()
{
    CWnd* old = nullptr;
    HWND self = m_hWnd;
    platform::gui::RunOnUiThread(
        [&]
        {
            Node* prev;
            Node* n;
            {
                std::lock_guard lk(g_tree);
                n = Live(self);
                prev = g_focus;
                old = prev ? prev->wnd : nullptr;
                if (prev == n) return;
                // Set before the messages go out, so that GetFocus in the kill-focus handler
                // already gives the new window. Without a live window n is null, which simply
                // clears the focus.
                g_focus = n;
            }
            if (prev)
                Dispatch(reinterpret_cast<HWND>(prev), WM_KILLFOCUS, reinterpret_cast<WPARAM>(self),
                         0);
            HWND prevHandle = nullptr;
            {
                std::lock_guard lk(g_tree);
                // A kill-focus handler may have moved the focus elsewhere.
                if (!n || g_focus != n || !Live(self)) return;
                // The previous window may have been destroyed by its own handler; it is then
                // reported as null.
                if (prev && g_live.count(prev)) prevHandle = reinterpret_cast<HWND>(prev);
            }
            Dispatch(self, WM_SETFOCUS, reinterpret_cast<WPARAM>(prevHandle), 0);
        });
    return old;
}

CWnd* CWnd::GetFocus()
{
    std::lock_guard lk(g_tree);
    return g_focus ? g_focus->wnd : nullptr;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type)
{
    return ::MessageBox(m_hWnd, text, caption, type);
}

// ---------------- CStatic ----------------

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(0, L"STATIC", text, style, rect, parent, id, nullptr);
}

// Takes no ownership: the caller frees the old handle and keeps the new one valid while the
// control shows it.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    HBITMAP old = m_bitmap;
    m_bitmap = bitmap;
    Invalidate();
    return old;
}

void CStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    DWORD style = GetStyle();
    if ((style & SS_TYPEMASK) == SS_BITMAP)
    {
        if (auto s = platform::gui::BitmapSurface(m_bitmap))
        {
            CDC mem;
            mem.CreateCompatibleDC(&dc);
            HGDIOBJ old = mem.SelectObject(m_bitmap);
            dc.BitBlt(0, 0, s->Width(), s->Height(), &mem, 0, 0, SRCCOPY);
            // Takes the bitmap out of the memory context before that context is destroyed.
            mem.SelectObject(old);
        }
        return;
    }
    dc.FillSolidRect(&r, GetSysColor(COLOR_STATIC));
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    if (CFont* f = GetFont()) dc.SelectObject(f);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    UINT align = (style & SS_TYPEMASK) == SS_CENTER  ? DT_CENTER
                 : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT
                                                     : DT_LEFT;
    // SS_CENTERIMAGE centres a single line vertically; otherwise the text wraps at the width of
    // the control.
    UINT v = (style & SS_CENTERIMAGE) ? DT_SINGLELINE | DT_VCENTER : DT_WORDBREAK;
    dc.DrawText(text, &r, align | v);
}

// ---------------- CFrameWnd ----------------

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext*)
{
    CString title = platform::gui::GetResourceString(resourceId);
    // Only the title's first field (up to '\n') names the window.
    int nl = title.Find(L'\n');
    // A string "AB\nCD" has nl = 2, which leaves "AB".
    if (nl >= 0) title = title.Left(nl);
    CRect full(0, 0, platform::gui::kScreenWidth, platform::gui::kScreenHeight);
    // CreateEx refuses WS_CHILD without a parent, and a frame usually has none.
    style &= ~WS_CHILD;
    return CreateEx(0, nullptr, title, style, full, parent, 0, nullptr);
}

// Stretches the child with the first pane id over the client area. A pane made in OnCreate gets
// its size this way, because CreateEx sends WM_SIZE after WM_CREATE.
void CFrameWnd::RecalcLayout(BOOL)
{
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (!pane) return;
    CRect r;
    GetClientRect(&r);
    pane->MoveWindow(&r, TRUE);
}

void CFrameWnd::OnSize(UINT, int, int)
{
    RecalcLayout();
}

// ---------------- CWinApp ----------------

namespace
{
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCTSTR appName) : m_appName(appName ? appName : L"")
{
    // The application object registers itself, so it must be constructed before AfxWinMain runs; a
    // later object replaces it.
    g_app = this;
}
CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}
int CWinApp::Run()
{
    // The exit code is the one given to PostQuitMessage; what ExitInstance returns is ignored.
    int code = platform::gui::RunMessageLoop();
    ExitInstance();
    return code;
}

CWinApp* AfxGetApp()
{
    return g_app;
}
CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxWinMain(LPCTSTR cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // Set before InitInstance, so that windows created there belong to this thread.
    platform::gui::SetUiThread();
    app->m_lpCmdLine = cmdLine ? cmdLine : L"";
    app->m_nCmdShow = cmdShow;
    if (!app->InitInstance())
    {
        app->ExitInstance();
        return -1;
    }
    return app->Run();
}

int AfxMessageBox(LPCTSTR text, UINT type)
{
    CWinApp* app = AfxGetApp();
    // Without an application or a main window the box has no owner; without an application its
    // caption is empty.
    return ::MessageBox(app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr, text,
                        app ? app->m_appName.GetString() : L"", type);
}
