#pragma once
// The device behind a remote port: opened once by the port's reader thread, then
// read with the port's time-outs (return at once with what is waiting, or wait at
// most 250 ms for a first byte) and written without a time-out.
#include "platform/kernel/Kernel.h"

class CCommDevice
{
public:
    virtual ~CCommDevice() = default;
    // Opens the device and applies 38400 8N1, the handshake and the time-outs.
    virtual BOOL Open() = 0;
    virtual BOOL IsOpen() const = 0;
    virtual BOOL Read(BYTE* buffer, DWORD size, DWORD* read) = 0;
    virtual BOOL Write(const BYTE* data, DWORD size, DWORD* written) = 0;
    // Clears the port's error state after a write or a failed read.
    virtual void ClearError() = 0;
    // The platform handle of the opened device (invalid when there is none).
    virtual HANDLE GetHandle() const { return INVALID_HANDLE_VALUE; }
};
