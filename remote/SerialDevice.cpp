/*
 * Wraps a serial port handle: Open configures the port before storing the handle, and Read, Write
 * and ClearError then work on the stored one.
 */
#include "remote/SerialDevice.h"

#include "platform/serial/Serial.h"

CSerialDevice::~CSerialDevice()
{
    // The exchange marks the device closed before the handle is closed.
    if (IsOpen()) CloseHandle(m_handle.exchange(INVALID_HANDLE_VALUE));
}

BOOL CSerialDevice::Open()
{
    HANDLE h = CreateFile(m_name.GetString(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;

    // 38400 8N1 with RTS handshake; the rest as the driver reports it.
    DCB dcb;
    // Fills the fields that are not set below.
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_38400;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    // After a line error the driver refuses further reads and writes until ClearError is called.
    dcb.fAbortOnError = 1;
    SetCommState(h, &dcb);

    // A read returns at once with what is waiting, or waits 250 ms for a first byte.
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 250;
    // Two zeros mean no write timeout, so a write can wait as long as the handshake holds it.
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    SetCommTimeouts(h, &timeouts);

    m_handle.store(h);
    return TRUE;
}

BOOL CSerialDevice::Read(BYTE* buffer, DWORD size, DWORD* read)
{
    *read = 0;
    // A timeout is a success with zero bytes read.
    return ReadFile(m_handle.load(), buffer, size, read, nullptr);
}

BOOL CSerialDevice::Write(const BYTE* data, DWORD size, DWORD* written)
{
    *written = 0;
    return WriteFile(m_handle.load(), data, size, written, nullptr);
}

void CSerialDevice::ClearError()
{
    DWORD errors = 0;
    COMSTAT status;
    ClearCommError(m_handle.load(), &errors, &status);
}
