#pragma once
// Singleton creation as the device does it: the first caller makes the object while it
// holds a named mutex (created and closed on that call); once made, the object never
// changes, so later calls return it without the lock. A throwing make leaves no object
// and the next call tries again.
#include "platform/kernel/Kernel.h"

#include <atomic>

template <class T, class Make>
T* GetNamedSingleton(std::atomic<T*>& slot, const wchar_t* mutexName, Make make)
{
    if (T* p = slot.load(std::memory_order_acquire)) return p;
    HANDLE m = CreateMutex(nullptr, FALSE, mutexName);
    if (m) WaitForSingleObject(m, INFINITE);
    auto release = [m] {
        if (!m) return;
        ReleaseMutex(m);
        CloseHandle(m);
    };
    T* p = slot.load(std::memory_order_acquire);
    if (!p)
    {
        try
        {
            p = make();
        }
        catch (...)
        {
            release();
            throw;
        }
        slot.store(p, std::memory_order_release);
    }
    release();
    return p;
}
