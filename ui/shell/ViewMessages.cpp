#include "ui/shell/ViewMessages.h"

#include "ui/shell/MainFrame.h"
#include "ui/shell/PMView.h"

#include <memory>
#include <mutex>

namespace
{
std::mutex g_lock;
std::shared_ptr<SwitchViewReceiver> g_receiver;
std::shared_ptr<std::function<int()>> g_currentView;
std::shared_ptr<std::function<int()>> g_priorityForTest;
constexpr int kMeasurementPriority = 75;
constexpr int kLowPriority = 254;

void Deliver(int view, bool wait)
{
    std::shared_ptr<SwitchViewReceiver> r;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        r = g_receiver;
    }
    if (r && *r) (*r)(view, wait);
}
} // namespace

void SetSwitchViewReceiver(SwitchViewReceiver receiver)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_receiver = receiver ? std::make_shared<SwitchViewReceiver>(std::move(receiver)) : nullptr;
}

void SendSwitchView(int view) { Deliver(view, true); }
void PostSwitchView(int view) { Deliver(view, false); }

void SetCurrentViewQuery(std::function<int()> query)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_currentView = query ? std::make_shared<std::function<int()>>(std::move(query)) : nullptr;
}

int CurrentViewNumber()
{
    std::shared_ptr<std::function<int()>> q;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        q = g_currentView;
    }
    return q && *q ? (*q)() : 0;
}

void SetViewPriorityForTest(std::function<int()> fn)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_priorityForTest = fn ? std::make_shared<std::function<int()>>(std::move(fn)) : nullptr;
}

int CurrentViewPriority()
{
    std::shared_ptr<std::function<int()>> forTest;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        forTest = g_priorityForTest;
    }
    if (forTest) return (*forTest)();
    CMainFrame* f = GetMainFrame();
    if (!f) return kMeasurementPriority;
    CPMView* v = f->GetCurrentView();
    return v ? v->GetPriority() : kLowPriority;
}
