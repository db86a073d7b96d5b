#pragma once
// The program's only way to the hardware: registers at a virtual address, the
// I/O-space mapping call and interrupt registration. A board (the simulated one, or
// a test's) plugs in behind them as a platform::mmio::Hardware. With none attached,
// reads give 0, writes are lost and nothing can be mapped.
#include "platform/kernel/Kernel.h"

// Register access at a virtual address of the board's fixed mappings.
BYTE READ_REGISTER_UCHAR(DWORD va);
WORD READ_REGISTER_USHORT(DWORD va);
DWORD READ_REGISTER_ULONG(DWORD va);
void WRITE_REGISTER_UCHAR(DWORD va, BYTE value);
void WRITE_REGISTER_USHORT(DWORD va, WORD value);
void WRITE_REGISTER_ULONG(DWORD va, DWORD value);

// Maps bytes of physical memory into the program; nullptr when the board has no
// memory there. The pointer stays valid while the board is attached.
void* MmMapIoSpace(DWORD physical, DWORD bytes, BOOL cached);
void MmUnmapIoSpace(void* va, DWORD bytes);

// Logical (system) interrupts. The event is set when the board raises the
// interrupt; further raises are held until InterruptDone acknowledges it.
BOOL InterruptInitialize(DWORD sysIntr, HANDLE event, void* data, DWORD size);
void InterruptDone(DWORD sysIntr);
void InterruptDisable(DWORD sysIntr);

namespace platform::mmio
{
// What a board implements. Widths are 1, 2 or 4 bytes; addresses are virtual.
class Hardware
{
public:
    virtual ~Hardware() = default;
    virtual DWORD Read(DWORD va, unsigned width) = 0;
    virtual void Write(DWORD va, DWORD value, unsigned width) = 0;
    virtual void* Map(DWORD physical, DWORD bytes, bool cached) = 0;
};

// Plugs a board in (nullptr unplugs). Waits for accesses in progress to end, so the
// old board may be destroyed once this returns. The caller keeps ownership.
void Attach(Hardware* hardware);
Hardware* Attached();

// Board side of interrupts. Raise sets the registered event, or holds the interrupt
// pending while the previous one is not yet acknowledged; an unregistered or
// disabled interrupt is dropped. Returns true when the event was set now.
bool RaiseInterrupt(DWORD sysIntr);
bool IsRegistered(DWORD sysIntr);
// Acknowledgements so far.
unsigned long long AckCount(DWORD sysIntr);
// Lock step (tests, simulated time): raises the interrupt and returns once the
// thread has acknowledged it and waits on its event again. It blocks until a thread
// waits on the event; false when the interrupt is not registered (or stops being).
bool FireAndWait(DWORD sysIntr);
// A board that raises an interrupt by the clock, on the time of the thread that waits
// for it: the source becomes the registered event's (platform::kernel::SetEventSource),
// now or when the interrupt is registered, and goes with InterruptDisable. An empty
// source removes it, once no wait runs it any more.
void SetInterruptSource(DWORD sysIntr, platform::kernel::EventSource source);
} // namespace platform::mmio
