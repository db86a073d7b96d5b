#include "instrument/ShellCalls.h"

#include <mutex>

namespace instrument::shell
{
namespace
{
std::mutex g_lock;
std::function<int()> g_viewPriority;
std::function<void()> g_refresh;
std::function<int()> g_getScheme;
std::function<void(int)> g_setScheme;
int g_scheme = 0;
constexpr int kMeasurementPriority = 75;

template <class F> F Copy(const F& f)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return f;
}
} // namespace

void SetViewPriorityFn(std::function<int()> fn)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_viewPriority = std::move(fn);
}

int CurrentViewPriority()
{
    auto fn = Copy(g_viewPriority);
    return fn ? fn() : kMeasurementPriority;
}

void SetRefreshViewFn(std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_refresh = std::move(fn);
}

void RefreshCurrentView()
{
    if (auto fn = Copy(g_refresh)) fn();
}

void SetColorSchemeFns(std::function<int()> get, std::function<void(int)> set)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_getScheme = std::move(get);
    g_setScheme = std::move(set);
}

int GetColorScheme()
{
    if (auto fn = Copy(g_getScheme)) return fn();
    std::lock_guard<std::mutex> guard(g_lock);
    return g_scheme;
}

void SetColorScheme(int index)
{
    if (auto fn = Copy(g_setScheme)) return fn(index);
    std::lock_guard<std::mutex> guard(g_lock);
    if (index >= 0) g_scheme = index;
}
} // namespace instrument::shell
