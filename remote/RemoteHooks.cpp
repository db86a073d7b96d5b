/*
 * Stores callbacks in atomics, so one thread may connect a hook while another calls it.
 */
#include "remote/RemoteHooks.h"

#include "instrument/FPGAInterface.h"

#include <atomic>

namespace remote::hooks
{
namespace
{
std::atomic<ActivityFn> g_activity{nullptr};
std::atomic<BeepFn> g_beep{nullptr};
} // namespace

void SetActivity(ActivityFn fn)
{
    g_activity.store(fn);
}

void OnActivity()
{
    // Loaded once, so the pointer tested is the pointer called.
    if (ActivityFn fn = g_activity.load()) fn();
}

void SetBeep(BeepFn fn)
{
    g_beep.store(fn);
}

void Beep(DWORD milliseconds)
{
    if (BeepFn fn = g_beep.load())
        fn(milliseconds);
    else
        CFPGAInterface::GetInstance()->Beep(static_cast<WORD>(milliseconds));
}
} // namespace remote::hooks
