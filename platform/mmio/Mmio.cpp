#include "platform/mmio/Mmio.h"

#include <chrono>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>

namespace
{
std::shared_mutex g_attachLock;
platform::mmio::Hardware* g_hardware = nullptr;

struct Interrupt
{
    HANDLE event = nullptr;
    bool enabled = false;
    bool inService = false; // raised, not yet acknowledged
    bool pending = false;   // raised again while in service
    bool lockStep = false;  // fired in lock step: its waits poll before they sleep
    unsigned long long acks = 0;
};

// A lock-step driver raises the interrupt again within microseconds of the thread
// waiting; the engine's pass and the next fill take a few.
constexpr std::chrono::microseconds kLockStepSpin{100};

std::mutex g_intLock;
std::map<DWORD, Interrupt> g_interrupts;
// Sources by interrupt, kept apart from the registration, which a source outlives.
std::mutex g_sourceLock; // taken before g_intLock
std::map<DWORD, platform::kernel::EventSource> g_sources;

DWORD Read(DWORD va, unsigned width)
{
    std::shared_lock lock(g_attachLock);
    return g_hardware ? g_hardware->Read(va, width) : 0;
}

void Write(DWORD va, DWORD value, unsigned width)
{
    std::shared_lock lock(g_attachLock);
    if (g_hardware) g_hardware->Write(va, value, width);
}
} // namespace

BYTE READ_REGISTER_UCHAR(DWORD va)
{
    return static_cast<BYTE>(Read(va, 1));
}
WORD READ_REGISTER_USHORT(DWORD va)
{
    return static_cast<WORD>(Read(va, 2));
}
DWORD READ_REGISTER_ULONG(DWORD va)
{
    return Read(va, 4);
}
void WRITE_REGISTER_UCHAR(DWORD va, BYTE value)
{
    Write(va, value, 1);
}
void WRITE_REGISTER_USHORT(DWORD va, WORD value)
{
    Write(va, value, 2);
}
void WRITE_REGISTER_ULONG(DWORD va, DWORD value)
{
    Write(va, value, 4);
}

void* MmMapIoSpace(DWORD physical, DWORD bytes, BOOL cached)
{
    std::shared_lock lock(g_attachLock);
    return g_hardware ? g_hardware->Map(physical, bytes, cached != FALSE) : nullptr;
}

void MmUnmapIoSpace(void*, DWORD) {}

BOOL InterruptInitialize(DWORD sysIntr, HANDLE event, void*, DWORD)
{
    if (event == nullptr) return FALSE;
    std::lock_guard sources(g_sourceLock);
    {
        std::lock_guard lock(g_intLock);
        Interrupt& i = g_interrupts[sysIntr];
        i = Interrupt{};
        i.event = event;
        i.enabled = true;
    }
    auto it = g_sources.find(sysIntr);
    if (it != g_sources.end()) platform::kernel::SetEventSource(event, it->second);
    return TRUE;
}

void InterruptDone(DWORD sysIntr)
{
    std::lock_guard lock(g_intLock);
    auto it = g_interrupts.find(sysIntr);
    if (it == g_interrupts.end()) return;
    Interrupt& i = it->second;
    ++i.acks;
    i.inService = false;
    if (i.pending && i.enabled)
    {
        i.pending = false;
        i.inService = true;
        SetEvent(i.event);
    }
}

void InterruptDisable(DWORD sysIntr)
{
    std::lock_guard sources(g_sourceLock);
    HANDLE event = nullptr;
    {
        std::lock_guard lock(g_intLock);
        auto it = g_interrupts.find(sysIntr);
        if (it == g_interrupts.end()) return;
        event = it->second.event;
        g_interrupts.erase(it);
    }
    if (g_sources.count(sysIntr)) platform::kernel::SetEventSource(event, nullptr);
}

namespace platform::mmio
{
void Attach(Hardware* hardware)
{
    std::unique_lock lock(g_attachLock);
    g_hardware = hardware;
}

Hardware* Attached()
{
    std::shared_lock lock(g_attachLock);
    return g_hardware;
}

bool RaiseInterrupt(DWORD sysIntr)
{
    std::lock_guard lock(g_intLock);
    auto it = g_interrupts.find(sysIntr);
    if (it == g_interrupts.end() || !it->second.enabled) return false;
    Interrupt& i = it->second;
    if (i.inService)
    {
        i.pending = true;
        return false;
    }
    i.inService = true;
    SetEvent(i.event);
    return true;
}

bool IsRegistered(DWORD sysIntr)
{
    std::lock_guard lock(g_intLock);
    auto it = g_interrupts.find(sysIntr);
    return it != g_interrupts.end() && it->second.enabled;
}

unsigned long long AckCount(DWORD sysIntr)
{
    std::lock_guard lock(g_intLock);
    auto it = g_interrupts.find(sysIntr);
    return it == g_interrupts.end() ? 0 : it->second.acks;
}

void SetInterruptSource(DWORD sysIntr, platform::kernel::EventSource source)
{
    std::lock_guard sources(g_sourceLock);
    HANDLE event = nullptr;
    {
        std::lock_guard lock(g_intLock);
        auto it = g_interrupts.find(sysIntr);
        if (it != g_interrupts.end()) event = it->second.event;
    }
    if (event) platform::kernel::SetEventSource(event, source);
    if (source)
        g_sources[sysIntr] = std::move(source);
    else
        g_sources.erase(sysIntr);
}

bool FireAndWait(DWORD sysIntr)
{
    HANDLE event = nullptr;
    unsigned long long acks = 0;
    bool spinSet = true;
    {
        std::lock_guard lock(g_intLock);
        auto it = g_interrupts.find(sysIntr);
        if (it == g_interrupts.end() || !it->second.enabled) return false;
        event = it->second.event;
        acks = it->second.acks;
        spinSet = std::exchange(it->second.lockStep, true);
    }
    if (!spinSet) platform::kernel::SetEventSpin(event, kLockStepSpin);
    // The thread must be waiting before the raise, or the hand-off is not lock step.
    auto waitForWaiter = [&]
    {
        for (;;)
        {
            int n = platform::kernel::WaitingThreads(event);
            if (n < 0 || !IsRegistered(sysIntr)) return false;
            if (n > 0) return true;
            std::this_thread::yield();
        }
    };
    if (!waitForWaiter()) return false;
    RaiseInterrupt(sysIntr);
    while (AckCount(sysIntr) <= acks)
    {
        if (!IsRegistered(sysIntr)) return false;
        std::this_thread::yield();
    }
    return waitForWaiter();
}
} // namespace platform::mmio
