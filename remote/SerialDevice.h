#pragma once
// A remote port's device on the platform's serial ports ("COM1:", "COM2:", "COM5:").
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"
#include "remote/CommDevice.h"

#include <atomic>

class CSerialDevice : public CCommDevice
{
public:
    explicit CSerialDevice(const wchar_t* name) : m_name(name) {}
    ~CSerialDevice() override;

    BOOL Open() override;
    BOOL IsOpen() const override { return m_handle.load() != INVALID_HANDLE_VALUE; }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override;
    BOOL Write(const BYTE* data, DWORD size, DWORD* written) override;
    void ClearError() override;
    // Invalid until the reader thread has opened the device.
    HANDLE GetHandle() const override { return m_handle.load(); }

private:
    CString m_name;
    std::atomic<HANDLE> m_handle{INVALID_HANDLE_VALUE};
};
