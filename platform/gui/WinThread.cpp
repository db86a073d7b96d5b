/*
 * Starts a worker thread by handing the procedure and its argument to a trampoline in a heap
 * block, which the new thread frees before it calls the procedure.
 */
#include "platform/gui/WinThread.h"

namespace
{
struct Start
{
    AFX_THREADPROC proc;
    LPVOID param;
};

DWORD Trampoline(LPVOID p)
{
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    return s.proc(s.param);
}
} // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD flags, void* security)
{
    if (!proc) return nullptr;
    auto* t = new CWinThread;
    auto* s = new Start{proc, param};
    t->m_hThread = CreateThread(security, stackSize, Trampoline, s, flags, &t->m_nThreadID);
    if (!t->m_hThread)
    {
        // No thread ran, so the block is still owned here.
        delete s;
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(priority);
    return t;
}
