#pragma once
// Worker threads started the application framework's way: AfxBeginThread over the
// kernel's threads, at a priority of the 8-level scale.
#include "platform/kernel/Kernel.h"

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread
{
public:
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
    operator HANDLE() const { return m_hThread; }
};

// Starts proc(param) at the given priority; the thread object lives for the process,
// as a worker of the program does. Null when the thread cannot be created.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
