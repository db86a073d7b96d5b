#include "remote/RemoteHooks.h"

#include <atomic>

namespace remote::hooks
{
namespace
{
std::atomic<ActivityFn> g_activity{nullptr};
std::atomic<BeepFn> g_beep{nullptr};
std::atomic<EchoFn> g_echo{nullptr};
} // namespace

void SetActivity(ActivityFn fn) { g_activity.store(fn); }

void OnActivity()
{
    if (ActivityFn fn = g_activity.load()) fn();
}

void SetBeep(BeepFn fn) { g_beep.store(fn); }

void Beep(DWORD milliseconds)
{
    if (BeepFn fn = g_beep.load()) fn(milliseconds);
}

void SetEchoSetting(EchoFn fn) { g_echo.store(fn); }

BOOL IsEchoOn()
{
    EchoFn fn = g_echo.load();
    return fn ? fn() : TRUE;
}
} // namespace remote::hooks
