#include "platform/kernel/Kernel.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace
{
enum class Kind
{
    Mutex,
    Event,
    Semaphore,
    Thread,
    External
};

// A thread blocked on an object, linked into the object's list while it waits. The
// releasing side unlinks it, sets released and wakes it alone (its own condition), so a
// release goes to exactly the waiters present at that moment, first come first, and
// wakes no other. For a mutex a release is a hint: the woken waiter competes for it
// again with every other locker.
struct Waiter
{
    explicit Waiter(DWORD id) : threadId(id) {}
    const DWORD threadId;
    std::atomic<bool> released{false};
    unsigned wakeReleases = 0; // a mutex's releases when this sleeper was woken
    std::condition_variable wake;
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
    bool linked = false;
};

// The waiters of an object in arrival order; no allocation, O(1) unlinking.
class WaiterList
{
public:
    bool Empty() const { return m_first == nullptr; }
    Waiter* Front() const { return m_first; }
    void PushBack(Waiter* w)
    {
        w->prev = m_last;
        w->next = nullptr;
        (m_last ? m_last->next : m_first) = w;
        m_last = w;
        w->linked = true;
    }
    void PushFront(Waiter* w)
    {
        w->prev = nullptr;
        w->next = m_first;
        (m_first ? m_first->prev : m_last) = w;
        m_first = w;
        w->linked = true;
    }
    void Remove(Waiter* w)
    {
        if (!w->linked) return;
        (w->prev ? w->prev->next : m_first) = w->next;
        (w->next ? w->next->prev : m_last) = w->prev;
        w->prev = w->next = nullptr;
        w->linked = false;
    }
    template <class F> void ForEach(F f) const
    {
        for (Waiter* w = m_first; w; w = w->next)
            f(*w);
    }

private:
    Waiter* m_first = nullptr;
    Waiter* m_last = nullptr;
};

constexpr int kNormalKernelPriority = 248 + THREAD_PRIORITY_NORMAL;

struct Object;
void Unname(Object* o);

struct Object
{
    explicit Object(Kind k) : kind(k) {}
    ~Object() { Unname(this); }

    const Kind kind;
    std::wstring name;

    std::mutex lock;
    WaiterList waiters;
    std::atomic<int> waiting{0}; // threads in a wait that blocks, for a look without the lock

    // mutex: taken and released without the lock; the lock guards its sleepers. The
    // owner word and the count of releases have a cache line of their own: lockers poll
    // them while the owner works. An unchanged count at two looks that find the mutex
    // free tells that it stayed free between them.
    alignas(64) std::atomic<DWORD> owner{0};
    std::atomic<unsigned> releases{0}; // written by the owner only
    std::atomic<int> ownerPriority{0}; // the owner's when it took the mutex
    alignas(64) unsigned recursion = 0; // touched by the owner only
    std::atomic<int> sleepers{0};     // waiters linked in the list
    std::atomic<bool> wakePending{false}; // a woken sleeper competes for it
    // event
    bool manualReset = false;
    bool signalled = false;
    std::shared_ptr<platform::kernel::EventSource> source;
    int sourceRuns = 0;                // waits running the source now
    std::condition_variable sourceIdle; // sourceRuns went to 0
    unsigned sourceChanges = 0;        // wakes the waiters to take up a new source
    std::chrono::microseconds spin{0}; // polled before a wait without a source sleeps
    // semaphore
    LONG count = 0;
    LONG maximum = 0;
    // thread
    DWORD threadId = 0;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    std::atomic<int> priority{kNormalKernelPriority};
    // external
    std::shared_ptr<platform::kernel::HandleObject> external;
};
using ObjectPtr = std::shared_ptr<Object>;

thread_local DWORD t_lastError = ERROR_SUCCESS;
// Keeps the thread's own object alive even when no handle to it is open; set at the start of a
// CreateThread thread, otherwise by Self on first use.
thread_local ObjectPtr t_self;

// Starts at 1 because a mutex owner of 0 means the mutex is free.
std::atomic<DWORD> g_nextThreadId{1};

std::mutex g_namesLock;
// Never destroyed: detached threads may still use it while the process exits.
std::map<std::wstring, std::weak_ptr<Object>>& NamesTable()
{
    static auto* names = new std::map<std::wstring, std::weak_ptr<Object>>;
    return *names;
}

// Looked up on every call, changed seldom.
std::shared_mutex g_handlesLock;
std::unordered_map<std::uintptr_t, ObjectPtr>& HandleTable()
{
    static auto* handles = new std::unordered_map<std::uintptr_t, ObjectPtr>;
    return *handles;
}
// Guarded by g_handlesLock. Handles run 0x1000, 0x1004, 0x1008 and so on.
std::uintptr_t g_nextHandle = 0x1000;

// A pseudo handle with no table entry: Lookup turns it into the calling thread's object, so it
// means a different thread wherever it is used.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// Runs from ~Object, when the weak pointer in the table has already expired. It takes g_namesLock,
// so the last reference to a named object must not be dropped while that lock is held.
void Unname(Object* o)
{
    if (o->name.empty()) return;
    std::lock_guard lock(g_namesLock);
    auto it = NamesTable().find(o->name);
    // A new object of the same name may already have taken the entry.
    if (it != NamesTable().end() && it->second.expired()) NamesTable().erase(it);
}

// The caller's thread object, without a copy of the pointer.
const ObjectPtr& Self()
{
    if (!t_self)
    {
        // A thread not started by CreateThread (the main thread, a test's thread).
        t_self = std::make_shared<Object>(Kind::Thread);
        t_self->threadId = g_nextThreadId.fetch_add(1);
    }
    return t_self;
}

HANDLE NewHandle(ObjectPtr o)
{
    std::lock_guard lock(g_handlesLock);
    // Handle values are never reused, so a stale handle fails instead of reaching
    // some later object.
    std::uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    HandleTable().emplace(h, std::move(o));
    return reinterpret_cast<HANDLE>(h);
}

// The returned pointer shares ownership, so a CloseHandle on another thread cannot destroy the
// object under a caller that is using it or sleeping on it.
ObjectPtr Lookup(HANDLE h)
{
    if (h == kCurrentThread) return Self();
    {
        std::shared_lock lock(g_handlesLock);
        auto it = HandleTable().find(reinterpret_cast<std::uintptr_t>(h));
        if (it != HandleTable().end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Handles closed so far: a thread's cached look-ups made before the last close are stale.
std::atomic<unsigned long> g_closes{0};

// The unnamed mutexes a thread used last, so that taking and letting go of a busy lock
// touches neither the handle table nor the object's count of owners. An object stays
// alive while cached after its last handle is closed; with no name and no resource, that
// is memory only, until the thread's next look-up or its end.
struct CachedMutex
{
    std::uintptr_t handle = 0;
    ObjectPtr object;
};
constexpr int kCachedMutexes = 2;
thread_local CachedMutex t_mutexes[kCachedMutexes];
thread_local unsigned long t_mutexesCloses = 0;
thread_local int t_mutexesNext = 0;

// The cached mutex of a handle, or null. It stays valid during the caller's call as long
// as the caller looks up nothing else.
Object* CachedMutexOf(HANDLE h)
{
    const auto key = reinterpret_cast<std::uintptr_t>(h);
    const unsigned long closes = g_closes.load(std::memory_order_acquire);
    if (closes != t_mutexesCloses)
    {
        for (CachedMutex& c : t_mutexes)
            c = CachedMutex{};
        t_mutexesCloses = closes;
        return nullptr;
    }
    for (CachedMutex& c : t_mutexes)
        if (c.handle == key && key != 0) return c.object.get();
    return nullptr;
}

// Keeps a looked-up object in the cache if it is an unnamed mutex.
void CacheMutex(HANDLE h, const ObjectPtr& o)
{
    if (!o || o->kind != Kind::Mutex || !o->name.empty()) return;
    CachedMutex& slot = t_mutexes[t_mutexesNext];
    t_mutexesNext = (t_mutexesNext + 1) % kCachedMutexes;
    slot.handle = reinterpret_cast<std::uintptr_t>(h);
    slot.object = o;
}

ObjectPtr Lookup(HANDLE h, Kind kind)
{
    ObjectPtr o = Lookup(h);
    if (o && o->kind != kind)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return o;
}

// Creates the object, or opens the existing one of that name. init runs only on a
// new object. Sets the last error as the device does.
template <class Init> HANDLE CreateOrOpen(Kind kind, const wchar_t* name, Init init)
{
    if (name == nullptr || *name == L'\0')
    {
        auto o = std::make_shared<Object>(kind);
        init(*o);
        SetLastError(ERROR_SUCCESS);
        return NewHandle(std::move(o));
    }
    std::unique_lock lock(g_namesLock);
    // Inserts an empty weak pointer when the name is new; lock() then gives null, just as it does
    // for an entry whose object has died.
    auto& slot = NamesTable()[name];
    if (ObjectPtr existing = slot.lock())
    {
        // Let go before existing can be destroyed: if its other owners have gone meanwhile, this
        // is the last reference, and ~Object would lock g_namesLock again on the same thread.
        lock.unlock();
        if (existing->kind != kind)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The caller gets a further handle to the same object, to be closed separately. Its
        // initial state arguments are ignored, so asking for initial ownership of an existing
        // mutex does not grant it.
        HANDLE h = NewHandle(std::move(existing));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    auto o = std::make_shared<Object>(kind);
    o->name = name;
    init(*o);
    slot = o;
    lock.unlock();
    SetLastError(ERROR_SUCCESS);
    return NewHandle(std::move(o));
}

// Takes the mutex for the caller if it is free or the caller's; no lock needed.
bool TryLockMutex(Object& o, DWORD me)
{
    DWORD current = o.owner.load();
    if (current == me)
    {
        ++o.recursion;
        return true;
    }
    if (current != 0 || !o.owner.compare_exchange_strong(current, me)) return false;
    o.recursion = 1;
    o.ownerPriority.store(Self()->priority.load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
    return true;
}

// Takes the object (not a mutex) for the caller if it is free; called with o.lock held.
bool TryAcquire(Object& o, DWORD)
{
    switch (o.kind)
    {
    case Kind::Mutex:
        return false;
    case Kind::Event:
        if (!o.signalled) return false;
        if (!o.manualReset) o.signalled = false;
        return true;
    case Kind::Semaphore:
        if (o.count <= 0) return false;
        --o.count;
        return true;
    case Kind::Thread:
        return o.ended;
    case Kind::External:
        return false;
    }
    return false;
}

// Releases the first waiter; called with o.lock held. Returns it, or null.
Waiter* ReleaseFirst(Object& o)
{
    Waiter* w = o.waiters.Front();
    if (!w) return nullptr;
    o.waiters.Remove(w);
    o.waiting.fetch_sub(1, std::memory_order_relaxed);
    w->released.store(true, std::memory_order_release);
    w->wake.notify_one();
    return w;
}

// Wakes the first sleeper of a free mutex to compete for it, unless one woken before
// still competes (it takes the mutex, or sleeps again and is woken by a later release);
// called with o.lock held.
void WakeMutexSleeper(Object& o)
{
    if (o.wakePending.load() || o.owner.load() != 0) return;
    Waiter* w = o.waiters.Front();
    if (!w) return;
    o.waiters.Remove(w);
    o.sleepers.fetch_sub(1);
    o.wakePending.store(true);
    w->wakeReleases = o.releases.load(std::memory_order_relaxed);
    w->released.store(true, std::memory_order_relaxed);
    w->wake.notify_one();
}

void ReleaseAll(Object& o)
{
    while (ReleaseFirst(o))
    {
    }
}

void EndThread(Object& o, DWORD code)
{
    std::lock_guard lock(o.lock);
    o.ended = true;
    // Stored under the same lock as ended, so a thread whose wait succeeds then reads the final
    // exit code, not STILL_ACTIVE.
    o.exitCode = code;
    ReleaseAll(o);
}
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD e)
{
    t_lastError = e;
}

HANDLE CreateMutex(void*, BOOL initialOwner, const wchar_t* name)
{
    const DWORD me = GetCurrentThreadId();
    return CreateOrOpen(Kind::Mutex, name,
                        [&](Object& o)
                        {
                            if (initialOwner)
                            {
                                o.owner.store(me);
                                o.recursion = 1;
                                o.ownerPriority.store(Self()->priority.load());
                            }
                        });
}

BOOL ReleaseMutex(HANDLE h)
{
    ObjectPtr held; // a mutex not in the cache is held here for the call
    Object* o = CachedMutexOf(h);
    if (!o)
    {
        held = Lookup(h, Kind::Mutex);
        if (!held) return FALSE;
        CacheMutex(h, held);
        o = held.get();
    }
    const DWORD me = GetCurrentThreadId();
    if (o->owner.load(std::memory_order_relaxed) != me || o->recursion == 0)
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--o->recursion > 0) return TRUE;
    // Free at once: the next locker may take it before the sleeper woken here runs.
    o->releases.store(o->releases.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    o->owner.store(0);
    if (o->sleepers.load() > 0)
    {
        std::lock_guard lock(o->lock);
        WakeMutexSleeper(*o);
    }
    return TRUE;
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const wchar_t* name)
{
    return CreateOrOpen(Kind::Event, name,
                        [&](Object& o)
                        {
                            o.manualReset = manualReset != FALSE;
                            o.signalled = initialState != FALSE;
                        });
}

BOOL SetEvent(HANDLE h)
{
    ObjectPtr o = Lookup(h, Kind::Event);
    if (!o) return FALSE;
    std::lock_guard lock(o->lock);
    // A manual-reset event stays signalled and also frees everyone queued. An auto-reset event
    // goes straight to the first waiter and stays unsignalled; only with no waiter is it
    // remembered, and several such calls count as one.
    if (o->manualReset)
    {
        o->signalled = true;
        ReleaseAll(*o);
    }
    else if (!ReleaseFirst(*o))
        o->signalled = true;
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    ObjectPtr o = Lookup(h, Kind::Event);
    if (!o) return FALSE;
    std::lock_guard lock(o->lock);
    o->signalled = false;
    return TRUE;
}

BOOL PulseEvent(HANDLE h)
{
    ObjectPtr o = Lookup(h, Kind::Event);
    if (!o) return FALSE;
    std::lock_guard lock(o->lock);
    if (o->manualReset)
        ReleaseAll(*o);
    else
        ReleaseFirst(*o);
    // Clears even a signal that was set before the pulse, so a thread that starts waiting
    // afterwards blocks; only threads already queued benefit.
    o->signalled = false;
    return TRUE;
}

HANDLE CreateSemaphore(void*, LONG initialCount, LONG maximumCount, const wchar_t* name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpen(Kind::Semaphore, name,
                        [&](Object& o)
                        {
                            o.count = initialCount;
                            o.maximum = maximumCount;
                        });
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount)
{
    ObjectPtr o = Lookup(h, Kind::Semaphore);
    if (!o) return FALSE;
    if (releaseCount <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(o->lock);
    // Compares with the room left, since adding releaseCount to count could overflow. With maximum
    // 10 and count 8, releasing 3 exceeds the room of 2 and fails with nothing released.
    if (releaseCount > o->maximum - o->count)
    {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = o->count;
    LONG n = releaseCount;
    // Units go directly to queued waiters and only the rest is added to the count: releasing 5
    // with 2 threads waiting raises it by 3.
    while (n > 0 && ReleaseFirst(*o))
        --n;
    o->count += n;
    return TRUE;
}

namespace
{
using Clock = std::chrono::steady_clock;

// Polls for the waiter's release with the lock let go, until the time; the lock is held
// again on return. True when released.
bool Spin(const Waiter& w, std::unique_lock<std::mutex>& lock, Clock::time_point until)
{
    lock.unlock();
    for (unsigned i = 1; !w.released.load(std::memory_order_acquire); ++i)
    {
        // Reads the clock only on every 64th round to keep polling cheap, so a spin can run
        // slightly past its time.
        if (i % 64 == 0 && Clock::now() >= until) break;
        platform::kernel::CpuRelax();
    }
    lock.lock();
    // Checked again under the lock, because a release may arrive between the last poll and the
    // relock.
    return w.released.load(std::memory_order_relaxed);
}

// Blocks the caller on the object (lock held, the object not free) until it is
// released to it or the time is up. An event's source runs before each block, and the
// block ends when the source wants to run again or is changed.
DWORD Block(Object& o, std::unique_lock<std::mutex>& lock, DWORD me, DWORD milliseconds)
{
    const Clock::time_point deadline = milliseconds == INFINITE
                                           ? Clock::time_point::max()
                                           : Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        Clock::time_point until = deadline;
        if (auto source = o.source)
        {
            ++o.sourceRuns;
            lock.unlock();
            until = std::min(until, (*source)());
            lock.lock();
            if (--o.sourceRuns == 0) o.sourceIdle.notify_all();
            if (TryAcquire(o, me)) return WAIT_OBJECT_0;
        }
        Waiter w(me);
        o.waiters.PushBack(&w);
        o.waiting.fetch_add(1, std::memory_order_release);
        const unsigned sources = o.sourceChanges;
        if (o.spin.count() > 0 && !o.source &&
            Spin(w, lock, std::min(until, Clock::now() + o.spin)))
            return WAIT_OBJECT_0;
        auto woken = [&] { return w.released || o.sourceChanges != sources; };
        if (until == Clock::time_point::max())
            w.wake.wait(lock, woken);
        else
            w.wake.wait_until(lock, until, woken);
        if (w.released) return WAIT_OBJECT_0;
        o.waiters.Remove(&w);
        o.waiting.fetch_sub(1, std::memory_order_relaxed);
        if (Clock::now() >= deadline) return WAIT_TIMEOUT;
    }
}

// A locker that finds the mutex held polls briefly and takes it if it stays free for a
// while (the owner let it go for good), else sleeps. A release wakes the first sleeper:
// it takes the mutex at once if nobody has taken it since, else it polls and takes it
// when it stays free for a while, or at the owner's first release once the owner has
// had its turn. So a busy owner keeps the mutex for a turn of work with its caches warm
// instead of handing it on at every release, and no sleeper waits longer than a turn
// after its wake-up. A waiter of a higher priority than the owner's has no turn to wait
// for: it takes the mutex at the first release it sees. Each hand-off moves the data the holders share from one processor
// to the other (the command path's pools alone, cycled first in, first out, are some
// hundred objects), up to a hundred microseconds of misses: a turn is long beside that.
constexpr auto kTurn = std::chrono::microseconds(1000);
constexpr auto kFreeFor = std::chrono::microseconds(10);
constexpr auto kArrivalSpin = std::chrono::microseconds(20);
// How often a poller looks while the mutex is held: each look takes the owner word's
// cache line from the owner, whose next take or release then waits for it.
constexpr auto kLookEvery = std::chrono::microseconds(20);

// Polls the mutex with no lock held until it is taken (true) or the time is up.
bool SpinForMutex(Object& o, DWORD me, Clock::time_point turnEnd, Clock::time_point until)
{
    Clock::time_point freeSince = Clock::time_point::max();
    Clock::time_point nextLook = Clock::time_point::min();
    unsigned freeReleases = 0;
    for (;;)
    {
        const auto now = Clock::now();
        if (now >= nextLook || now >= turnEnd)
        {
            const unsigned releases = o.releases.load(std::memory_order_relaxed);
            if (o.owner.load(std::memory_order_relaxed) != 0)
            {
                freeSince = Clock::time_point::max();
                nextLook = now + kLookEvery;
            }
            else
            {
                if (freeSince == Clock::time_point::max() || releases != freeReleases)
                {
                    freeSince = now;
                    freeReleases = releases;
                }
                if ((now >= turnEnd || now - freeSince >= kFreeFor) && TryLockMutex(o, me))
                    return true;
                nextLook = freeSince + kFreeFor;
            }
        }
        if (now >= until) return false;
        for (int i = 16; i > 0; --i)
            platform::kernel::CpuRelax();
    }
}

// A wait on a held mutex: it polls, then sleeps in the list until a release wakes it
// (or the time is up). Woken, it competes again with every other locker, and no other
// sleeper is woken until it has the mutex or sleeps again, keeping its place at the
// front.
DWORD WaitMutex(Object& o, DWORD me, DWORD milliseconds)
{
    if (TryLockMutex(o, me)) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    const Clock::time_point deadline = milliseconds == INFINITE
                                           ? Clock::time_point::max()
                                           : Clock::now() + std::chrono::milliseconds(milliseconds);
    o.waiting.fetch_add(1, std::memory_order_release);
    const int priority = Self()->priority.load(std::memory_order_relaxed);
    // Lower numbers are higher priorities.
    auto outranksOwner = [&] { return priority < o.ownerPriority.load(std::memory_order_relaxed); };
    DWORD result = WAIT_TIMEOUT;
    bool woken = false;       // a release woke this waiter: its turn runs from wokenAt
    bool holdsWake = false;   // and no other sleeper is woken until it lets the wake go
    Clock::time_point wokenAt;
    for (;;)
    {
        const bool urgent = outranksOwner();
        const bool taken =
            woken ? SpinForMutex(o, me, urgent ? wokenAt : wokenAt + kTurn,
                                 std::min(deadline, wokenAt + 2 * kTurn))
                  : SpinForMutex(o, me, urgent ? Clock::time_point::min() : Clock::time_point::max(),
                                 std::min(deadline, Clock::now() + kArrivalSpin));
        if (taken)
        {
            result = WAIT_OBJECT_0;
            break;
        }
        std::unique_lock lock(o.lock);
        Waiter w(me);
        if (woken)
            o.waiters.PushFront(&w);
        else
            o.waiters.PushBack(&w);
        o.sleepers.fetch_add(1);
        if (holdsWake) o.wakePending.store(false);
        holdsWake = false;
        // Let go before the count rose, so no release will wake this waiter: it polls
        // again rather than take the mutex from between an owner's holds.
        if (o.owner.load() == 0)
        {
            o.waiters.Remove(&w);
            o.sleepers.fetch_sub(1);
            lock.unlock();
            if (Clock::now() < deadline) continue;
            if (TryLockMutex(o, me)) result = WAIT_OBJECT_0;
            break;
        }
        auto released = [&] { return w.released.load(std::memory_order_relaxed); };
        if (deadline == Clock::time_point::max())
            w.wake.wait(lock, released);
        else
            w.wake.wait_until(lock, deadline, released);
        woken = holdsWake = w.released.load(std::memory_order_relaxed);
        wokenAt = Clock::now();
        if (!woken)
        {
            o.waiters.Remove(&w);
            o.sleepers.fetch_sub(1);
        }
        // Free and not taken since the wake: the owner has let it go for good. Taken
        // since, the owner is busy: this waiter's turn comes after the owner's.
        if ((!woken || o.releases.load(std::memory_order_relaxed) == w.wakeReleases ||
             outranksOwner()) &&
            TryLockMutex(o, me))
        {
            result = WAIT_OBJECT_0;
            break;
        }
        if (Clock::now() >= deadline)
        {
            // A wake this waiter took, or a release it let pass while it polled, goes
            // on to the next sleeper.
            if (holdsWake) o.wakePending.store(false);
            WakeMutexSleeper(o);
            break;
        }
    }
    if (result == WAIT_OBJECT_0 && holdsWake) o.wakePending.store(false);
    o.waiting.fetch_sub(1, std::memory_order_relaxed);
    return result;
}
} // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds)
{
    if (Object* m = CachedMutexOf(h)) return WaitMutex(*m, GetCurrentThreadId(), milliseconds);
    ObjectPtr o = Lookup(h);
    if (!o) return WAIT_FAILED;
    CacheMutex(h, o);
    if (o->kind == Kind::External)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const DWORD me = GetCurrentThreadId();
    if (o->kind == Kind::Mutex) return WaitMutex(*o, me, milliseconds);
    std::unique_lock lock(o->lock);
    if (TryAcquire(*o, me)) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    return Block(*o, lock, me, milliseconds);
}

BOOL CloseHandle(HANDLE h)
{
    if (h == kCurrentThread) return TRUE;
    ObjectPtr last;
    {
        std::lock_guard lock(g_handlesLock);
        auto it = HandleTable().find(reinterpret_cast<std::uintptr_t>(h));
        if (it == HandleTable().end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The object may die here; do it outside the table lock.
        last = std::move(it->second);
        HandleTable().erase(it);
    }
    g_closes.fetch_add(1, std::memory_order_release);
    return TRUE;
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD,
                    DWORD* threadId)
{
    if (start == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = std::make_shared<Object>(Kind::Thread);
    o->threadId = g_nextThreadId.fetch_add(1);
    try
    {
        // The lambda holds its own reference, so the object stays valid even if the creator closes
        // the handle while the thread runs. t_self is set before start is called, so the thread
        // sees the ID given to its creator.
        std::thread(
            [o, start, param]
            {
                t_self = o;
                EndThread(*o, start(param));
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = o->threadId;
    return NewHandle(std::move(o));
}

HANDLE GetCurrentThread()
{
    return kCurrentThread;
}

DWORD GetCurrentThreadId()
{
    return Self()->threadId;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Lower numbers are more urgent. Relative priority 3 is stored as 251 and reads back as 3,
    // while a kernel priority of 100 reads back as THREAD_PRIORITY_TIME_CRITICAL.
    return CeSetThreadPriority(thread, 248 + priority);
}

int GetThreadPriority(HANDLE thread)
{
    int p = CeGetThreadPriority(thread);
    if (p == THREAD_PRIORITY_ERROR_RETURN) return p;
    // Kernel priorities above the 8-level band read as the band's top.
    return p < 248 ? THREAD_PRIORITY_TIME_CRITICAL : p - 248;
}

BOOL CeSetThreadPriority(HANDLE thread, int priority)
{
    ObjectPtr o = Lookup(thread, Kind::Thread);
    if (!o) return FALSE;
    if (priority < 0 || priority > 255)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only recorded for the getters; the host's scheduling of the thread is not changed here.
    o->priority.store(priority);
    return TRUE;
}

int CeGetThreadPriority(HANDLE thread)
{
    ObjectPtr o = Lookup(thread, Kind::Thread);
    if (!o) return THREAD_PRIORITY_ERROR_RETURN;
    return o->priority.load();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* code)
{
    ObjectPtr o = Lookup(thread, Kind::Thread);
    if (!o || code == nullptr) return FALSE;
    std::lock_guard lock(o->lock);
    *code = o->exitCode;
    return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    // Recursive, so a thread already inside may enter again and must leave once per entry. The
    // structure owns this mutex until DeleteCriticalSection.
    cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

void Sleep(DWORD milliseconds)
{
    // Handled before the simulated case, so an infinite sleep never returns and never advances the
    // simulated clock.
    if (milliseconds == INFINITE)
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (platform::clock::IsSimulated())
    {
        // The simulated clock is shared by all threads: two threads sleeping 10 ms each move it by
        // 20 ms.
        platform::clock::Advance(milliseconds);
        return;
    }
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount()
{
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still gives
    // the right interval across one wrap.
    return static_cast<DWORD>(platform::clock::NowMs());
}

void OutputDebugString(const wchar_t* text)
{
    if (text == nullptr) return;
    // One sink line per line of the text; a final line end ends the last line.
    std::wstring line;
    for (const wchar_t* p = text; *p; ++p)
    {
        // The text "a\r\n\nb" gives three lines: "a", an empty one and "b".
        if (*p == L'\n')
        {
            platform::debug::Line(line);
            line.clear();
        }
        else if (*p != L'\r')
            line += *p;
    }
    if (!line.empty()) platform::debug::Line(line);
}

int platform::kernel::WaitingThreads(HANDLE h)
{
    ObjectPtr o = Lookup(h);
    if (!o) return -1;
    // A snapshot that may be out of date at once. A thread that is running an event's source is
    // not queued and so not counted.
    return o->waiting.load(std::memory_order_acquire);
}

bool platform::kernel::SetEventSource(HANDLE event, EventSource source)
{
    ObjectPtr o = Lookup(event, Kind::Event);
    if (!o) return false;
    std::unique_lock lock(o->lock);
    o->source = source ? std::make_shared<EventSource>(std::move(source)) : nullptr;
    ++o->sourceChanges;
    // Every waiter takes up the new source.
    o->waiters.ForEach([](Waiter& w) { w.wake.notify_one(); });
    o->sourceIdle.wait(lock, [&] { return o->sourceRuns == 0; });
    return true;
}

void platform::kernel::CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

bool platform::kernel::SetEventSpin(HANDLE event, std::chrono::microseconds spin)
{
    ObjectPtr o = Lookup(event, Kind::Event);
    if (!o) return false;
    std::lock_guard lock(o->lock);
    // A negative time becomes 0, which turns spinning off. Threads already asleep are not woken;
    // the new value applies from their next block.
    o->spin = std::max(spin, std::chrono::microseconds(0));
    return true;
}

HANDLE platform::kernel::NewHandle(std::shared_ptr<HandleObject> object)
{
    auto o = std::make_shared<Object>(Kind::External);
    o->external = std::move(object);
    // The leading :: selects the function above that takes an Object; the unqualified name would
    // find this one in platform::kernel.
    return ::NewHandle(std::move(o));
}

std::shared_ptr<platform::kernel::HandleObject> platform::kernel::GetHandleObject(HANDLE h)
{
    if (h == kCurrentThread) return nullptr;
    std::shared_lock lock(g_handlesLock);
    auto it = HandleTable().find(reinterpret_cast<std::uintptr_t>(h));
    // Unlike Lookup, leaves the last error untouched for an unknown handle or another kind.
    if (it == HandleTable().end() || it->second->kind != Kind::External) return nullptr;
    return it->second->external;
}
