#pragma once
// Kernel objects with the device's semantics: threads with recorded priorities,
// mutexes (unnamed and named, create-or-open), auto-reset and manual events with
// pulse, counting semaphores with a maximum, critical sections, waits and Sleep.
// Handles are opaque and owned by the caller until CloseHandle.
#include "platform/kernel/Types.h"

#include <chrono>
#include <functional>
#include <memory>

using HANDLE = void*;
// The failure value of the handle-returning device calls (CreateFile).
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_MORE_DATA = 234;
// Exit code of a thread that is still running.
constexpr DWORD STILL_ACTIVE = 259;
// GetThreadPriority of an invalid handle.
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The 8-level thread priority scale (0 highest ... 7 idle).
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// Last error of the calling thread (ERROR_ALREADY_EXISTS after opening a named object).
DWORD GetLastError();
void SetLastError(DWORD e);

// Mutex: recursive for its owner, as on the device. name may be null.
HANDLE CreateMutex(void* security, BOOL initialOwner, const wchar_t* name);
BOOL ReleaseMutex(HANDLE h);

// Event: manual or auto reset. PulseEvent releases the waiters present at the call
// (one for an auto-reset event, or none) and leaves the event non-signalled.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
BOOL PulseEvent(HANDLE h);

// Semaphore: a release past the maximum fails (FALSE, count unchanged).
HANDLE CreateSemaphore(void* security, LONG initialCount, LONG maximumCount, const wchar_t* name);
BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount);

// Waits in real time, also under the simulated clock (a limit bounds I/O and
// hand-offs, and nothing would advance a simulated clock for the waiter).
// INFINITE waits without a limit; 0 only tests the object.
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
BOOL CloseHandle(HANDLE h);

// Threads. The handle is also a waitable object signalled when the thread ends.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, DWORD* threadId);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
// 8-level scale; the kernel scale maps 0..7 onto 248..255.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Kernel scale 0 (highest) .. 255 (idle).
BOOL CeSetThreadPriority(HANDLE thread, int priority);
int CeGetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);

struct CRITICAL_SECTION
{
    void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// The one clock: milliseconds since start (real or simulated, see Clock.h).
// Under the simulated clock Sleep advances it and returns at once.
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

// Kernel debug output: one line to the debug sink (stderr unless captured).
void OutputDebugString(const wchar_t* text);

namespace platform::kernel
{
// Threads blocked on the object now (tests: lets a test know its thread is waiting
// before it signals, without sleeping). -1 for an invalid handle.
int WaitingThreads(HANDLE h);

// A device that does its work in the time of the thread that waits for it, so that no
// other thread has to wake for it (the simulated board's timed interrupt). Before a
// wait on the event blocks, the waiting thread runs the source: it may set the event
// (the wait then takes it) and returns when it wants to run again; the wait blocks
// until then at most. An empty source removes it; SetEventSource returns once no
// thread runs the old source any more (so a source never sets one itself). False for
// a handle that is not an event.
using EventSource = std::function<std::chrono::steady_clock::time_point()>;
bool SetEventSource(HANDLE event, EventSource source);

// An event that its setter sets within microseconds of a thread starting to wait (a
// lock-step driver): a wait on it polls for up to spin before it sleeps, sparing the
// wake-up of a sleeping thread. 0 turns it off; a wait on an event with a source never
// polls. False for a handle that is not an event.
bool SetEventSpin(HANDLE event, std::chrono::microseconds spin);
// One step of a busy wait: tells the processor that the thread polls.
void CpuRelax();

// An object of another platform layer behind a kernel handle (an open port): CloseHandle
// drops the handle's reference, a wait on it fails.
class HandleObject
{
public:
    virtual ~HandleObject() = default;
};
HANDLE NewHandle(std::shared_ptr<HandleObject> object);
// The object of a handle made by NewHandle; null for any other or a closed handle.
std::shared_ptr<HandleObject> GetHandleObject(HANDLE h);
} // namespace platform::kernel
