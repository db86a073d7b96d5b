#include "platform/mmio/Mmio.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace
{
// The board, read on every access without a lock. Each thread marks the accesses it
// has in progress in a slot of its own, so an access writes no line another thread
// reads; Attach waits on the slots instead of the accesses taking a shared lock.
std::atomic<platform::mmio::Hardware*> g_hardware{nullptr};

struct alignas(64) AccessSlot
{
    std::atomic<unsigned> depth{0}; // the thread's accesses in progress (they may nest)
    std::atomic<bool> taken{true};  // a thread has it
    AccessSlot* next = nullptr;     // fixed once the slot is in the list
};

// Slots are never freed and the list only grows at its head, so it is walked without a
// lock; a slot a thread gave back at its end goes to a later thread.
std::atomic<AccessSlot*> g_slots{nullptr};
std::mutex g_attachLock; // one Attach at a time

AccessSlot* NewSlot()
{
    auto* slot = new AccessSlot;
    slot->next = g_slots.load(std::memory_order_relaxed);
    while (!g_slots.compare_exchange_weak(slot->next, slot))
    {
    }
    return slot;
}

AccessSlot* TakeSlot()
{
    for (AccessSlot* slot = g_slots.load(std::memory_order_acquire); slot; slot = slot->next)
    {
        bool taken = false;
        if (slot->taken.compare_exchange_strong(taken, true)) return slot;
    }
    return NewSlot();
}

// A slot belongs to one thread at a time, so only that thread writes its count.
thread_local AccessSlot* t_slot = nullptr;
thread_local bool t_slotGivenBack = false;

// Gives the thread's slot back when the thread ends.
struct SlotKeeper
{
    AccessSlot* const slot = TakeSlot();
    ~SlotKeeper()
    {
        t_slot = nullptr;
        t_slotGivenBack = true;
        slot->taken.store(false, std::memory_order_release);
    }
};

AccessSlot& Slot()
{
    if (!t_slot)
    {
        if (t_slotGivenBack)
            // An access from a destructor after the thread gave its slot back: a slot
            // of its own, never given to another thread.
            t_slot = NewSlot();
        else
        {
            thread_local SlotKeeper keeper;
            t_slot = keeper.slot;
        }
    }
    return *t_slot;
}

// The board for the length of one access: Attach does not return while it runs.
class Access
{
public:
    Access() : m_slot(Slot())
    {
        // The mark is seen by Attach before the board is read here, or Attach's store
        // of a new board is seen here.
        m_slot.depth.store(m_slot.depth.load(std::memory_order_relaxed) + 1,
                           std::memory_order_seq_cst);
        m_hardware = g_hardware.load(std::memory_order_seq_cst);
    }
    ~Access()
    {
        m_slot.depth.store(m_slot.depth.load(std::memory_order_relaxed) - 1,
                           std::memory_order_release);
    }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    platform::mmio::Hardware* Hardware() const { return m_hardware; }

private:
    AccessSlot& m_slot;
    platform::mmio::Hardware* m_hardware;
};

// What a lock-step driver watches without the lock: the acknowledgements, and whether
// the registration it fired still stands.
struct Progress
{
    std::atomic<unsigned long long> acks{0};
    std::atomic<bool> registered{true};
};

struct Interrupt
{
    HANDLE event = nullptr;
    bool enabled = false;
    bool inService = false; // raised, not yet acknowledged
    bool pending = false;   // raised again while in service
    bool lockStep = false;  // fired in lock step: its waits poll before they sleep
    // Shared so that FireAndWait can keep reading it after the entry is erased or replaced; a new
    // registration gets a new one, so its count starts at 0.
    std::shared_ptr<Progress> progress = std::make_shared<Progress>();
};

// A lock-step driver raises the interrupt again once it has filled the next pages,
// some microseconds after the thread waits.
constexpr std::chrono::microseconds kLockStepSpin{100};

// Polls check until it answers: busily at first, as the other thread answers within
// microseconds, then giving the processor away between looks.
template <class Check> bool Poll(Check check)
{
    // 200 looks of 16 pauses each make 3200 pauses before the first yield. There is no time limit:
    // only an answer from check ends the loop.
    constexpr unsigned kBusyLooks = 200, kPausesPerLook = 16;
    for (unsigned look = 0;; ++look)
    {
        if (const std::optional<bool> answer = check()) return *answer;
        if (look < kBusyLooks)
            for (unsigned i = 0; i < kPausesPerLook; ++i)
                platform::kernel::CpuRelax();
        else
            std::this_thread::yield();
    }
}

std::mutex g_intLock;
std::map<DWORD, Interrupt> g_interrupts;
// Sources by interrupt, kept apart from the registration, which a source outlives.
std::mutex g_sourceLock; // taken before g_intLock
std::map<DWORD, platform::kernel::EventSource> g_sources;

DWORD Read(DWORD va, unsigned width)
{
    Access access;
    return access.Hardware() ? access.Hardware()->Read(va, width) : 0;
}

void Write(DWORD va, DWORD value, unsigned width)
{
    Access access;
    if (access.Hardware()) access.Hardware()->Write(va, value, width);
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
    Access access;
    return access.Hardware() ? access.Hardware()->Map(physical, bytes, cached != FALSE) : nullptr;
}

void MmUnmapIoSpace(void*, DWORD) {}

// Registering a number again replaces the old entry: its Progress is marked as no longer
// registered, which ends a FireAndWait still following it with false.
BOOL InterruptInitialize(DWORD sysIntr, HANDLE event, void*, DWORD)
{
    if (event == nullptr) return FALSE;
    // Held across both steps, so that SetInterruptSource cannot change the source between the
    // registration and its hand-over to the event.
    std::lock_guard sources(g_sourceLock);
    {
        std::lock_guard lock(g_intLock);
        Interrupt& i = g_interrupts[sysIntr];
        i.progress->registered = false;
        i = Interrupt{};
        i.event = event;
        i.enabled = true;
    }
    // Done without g_intLock: SetEventSource waits for a running source to finish, and that source
    // may itself be inside RaiseInterrupt, which needs the lock.
    auto it = g_sources.find(sysIntr);
    if (it != g_sources.end()) platform::kernel::SetEventSource(event, it->second);
    return TRUE;
}

// Held raises collapse into one: after raises 1, 2 and 3, the first call sets the event once more
// for 2 and 3 together, and the second call finds nothing pending and ends the service.
void InterruptDone(DWORD sysIntr)
{
    std::lock_guard lock(g_intLock);
    auto it = g_interrupts.find(sysIntr);
    if (it == g_interrupts.end()) return;
    Interrupt& i = it->second;
    i.progress->acks.fetch_add(1, std::memory_order_release);
    i.inService = false;
    if (i.pending && i.enabled)
    {
        i.pending = false;
        i.inService = true;
        SetEvent(i.event);
    }
}

// The source stays in g_sources, so a later InterruptInitialize of the same number gives it to the
// new event.
void InterruptDisable(DWORD sysIntr)
{
    std::lock_guard sources(g_sourceLock);
    HANDLE event = nullptr;
    {
        std::lock_guard lock(g_intLock);
        auto it = g_interrupts.find(sysIntr);
        if (it == g_interrupts.end()) return;
        event = it->second.event;
        it->second.progress->registered = false;
        g_interrupts.erase(it);
    }
    if (g_sources.count(sysIntr)) platform::kernel::SetEventSource(event, nullptr);
}

namespace platform::mmio
{
void Attach(Hardware* hardware)
{
    std::lock_guard lock(g_attachLock);
    g_hardware.store(hardware, std::memory_order_seq_cst);
    // An access that read the old board has marked its slot by now; wait for it to end.
    // A slot added after this look belongs to an access that reads the new board.
    for (AccessSlot* slot = g_slots.load(std::memory_order_seq_cst); slot; slot = slot->next)
        while (slot->depth.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
}

Hardware* Attached()
{
    return g_hardware.load(std::memory_order_acquire);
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
    return it == g_interrupts.end() ? 0 : it->second.progress->acks.load();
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
    // Passes a copy, as the map below still needs the source; an empty one removes it from the
    // event.
    if (event) platform::kernel::SetEventSource(event, source);
    if (source)
        g_sources[sysIntr] = std::move(source);
    else
        g_sources.erase(sysIntr);
}

bool FireAndWait(DWORD sysIntr)
{
    HANDLE event = nullptr;
    std::shared_ptr<const Progress> progress;
    bool spinSet = true;
    {
        std::lock_guard lock(g_intLock);
        auto it = g_interrupts.find(sysIntr);
        if (it == g_interrupts.end() || !it->second.enabled) return false;
        event = it->second.event;
        progress = it->second.progress;
        spinSet = std::exchange(it->second.lockStep, true);
    }
    if (!spinSet) platform::kernel::SetEventSpin(event, kLockStepSpin);
    // Read before the raise: with 5 acknowledgements so far, the poll below waits for a 6th. Read
    // later, it might already include the answer to this raise, and the poll would wait for one
    // more.
    const unsigned long long acks = progress->acks.load(std::memory_order_acquire);
    // The thread must be waiting before the raise, or the hand-off is not lock step.
    auto waitForWaiter = [&]
    {
        return Poll(
            [&]() -> std::optional<bool>
            {
                const int n = platform::kernel::WaitingThreads(event);
                if (n < 0 || !progress->registered) return false;
                if (n > 0) return true;
                return std::nullopt;
            });
    };
    if (!waitForWaiter()) return false;
    RaiseInterrupt(sysIntr);
    const bool acked = Poll(
        [&]() -> std::optional<bool>
        {
            if (progress->acks.load(std::memory_order_acquire) > acks) return true;
            if (!progress->registered) return false;
            return std::nullopt;
        });
    // The acknowledgement may come in the middle of the thread's work; its next wait shows that
    // the round is over.
    return acked && waitForWaiter();
}
} // namespace platform::mmio
