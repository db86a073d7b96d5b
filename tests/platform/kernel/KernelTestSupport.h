#pragma once
// Helpers for kernel tests: lambda threads and waiting for blocked waiters.
#include "platform/kernel/Kernel.h"

#include <functional>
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
