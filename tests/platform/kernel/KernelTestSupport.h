#pragma once
// Helpers for kernel tests: lambda threads, waiting for blocked waiters and seeing
// whether a thread sleeps in the kernel.
#include "platform/kernel/Kernel.h"

#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>

namespace kerneltest
{
// Runs fn on a kernel thread; the handle is the thread's.
inline HANDLE Start(std::function<DWORD()> fn)
{
    auto* body = new std::function<DWORD()>(std::move(fn));
    return CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD
        {
            auto* f = static_cast<std::function<DWORD()>*>(p);
            DWORD code = (*f)();
            delete f;
            return code;
        },
        body, 0, nullptr);
}

// Returns once n threads are blocked on h.
inline void AwaitWaiters(HANDLE h, int n)
{
    while (platform::kernel::WaitingThreads(h) < n)
        std::this_thread::yield();
}

// True while the thread is blocked in the kernel on a futex (a lock or a condition).
inline bool Blocked(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    in >> call;
    return call == SYS_futex;
}

// Waits for a thread to end and closes its handle.
inline DWORD Join(HANDLE thread)
{
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}
} // namespace kerneltest
