/*
 * Carries view-switch requests to the window of the view on show, and answers which number and
 * priority that view has. Both senders go through Deliver, which sends or posts; the queries find
 * the view through ShownView. A function set by a test is looked up first and takes the place of
 * the window or the view.
 */
#include "ui/shell/ViewMessages.h"

#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <memory>
#include <mutex>

namespace
{
constexpr int kMeasurementPriority = 75;
constexpr int kLowPriority = 254;

std::mutex g_lock;
std::shared_ptr<SwitchViewReceiver> g_receiverForTest;
std::shared_ptr<std::function<int()>> g_priorityForTest;

template <class T> std::shared_ptr<T> Copy(const std::shared_ptr<T>& p)
{
    // Held only while the pointer is copied. The caller runs its copy unlocked, so the function
    // may itself call a setter, and one replaced meanwhile lives until that call ends.
    std::lock_guard<std::mutex> lock(g_lock);
    return p;
}

CPMView* ShownView()
{
    CMainFrame* f = GetMainFrame();
    return f ? f->GetCurrentView() : nullptr;
}

void Deliver(int view, bool wait)
{
    if (auto r = Copy(g_receiverForTest)) return (*r)(view, wait);
    CPMView* v = ShownView();
    if (!v || !v->m_hWnd) return;
    if (wait)
        ::SendMessage(v->m_hWnd, WM_PM_SWITCHVIEW, static_cast<WPARAM>(view), 0);
    else
        ::PostMessage(v->m_hWnd, WM_PM_SWITCHVIEW, static_cast<WPARAM>(view), 0);
}
} // namespace

void SetSwitchViewReceiver(SwitchViewReceiver receiver)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_receiverForTest =
        receiver ? std::make_shared<SwitchViewReceiver>(std::move(receiver)) : nullptr;
}

void SendSwitchView(int view) { Deliver(view, true); }
void PostSwitchView(int view) { Deliver(view, false); }

int CurrentViewNumber()
{
    CPMView* v = ShownView();
    return v ? v->GetViewID() : 0;
}

void SetViewPriorityForTest(std::function<int()> fn)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_priorityForTest = fn ? std::make_shared<std::function<int()>>(std::move(fn)) : nullptr;
}

int CurrentViewPriority()
{
    if (auto fn = Copy(g_priorityForTest)) return (*fn)();
    if (!GetMainFrame()) return kMeasurementPriority;
    CPMView* v = ShownView();
    return v ? v->GetPriority() : kLowPriority;
}
