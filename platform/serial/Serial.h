#pragma once
// The serial ports "COM1:", "COM2:" and "COM5:" with the device's calls: CreateFile,
// ReadFile, WriteFile, the comm state and time-outs, ClearCommError; CloseHandle (kernel)
// closes a port. Each port is, by option, a pseudo-terminal (the default), a real serial
// device, or absent.
//
// A pseudo-terminal: the program holds the master side for the life of the process, a
// host opens the slave (its path is told by Configure and linked as DIR/dev/COMn). The
// line is raw, 38400 8N1. Like a serial line without handshake, it never blocks the
// program: while no host holds the slave open, output is lost; when a host holds it but
// does not read, what does not fit in the pseudo-terminal's buffer within 100 ms is lost,
// and from then on what does not fit is lost at once, until a write fits whole again or
// the host sends something (a host that stops reading costs the writer 100 ms, not 100 ms
// a write; the answer to what it sends next waits for room as a first write does). Paced (SetPaced), a
// pseudo-terminal sends no faster than its comm state's speed allows: 38400 8N1 is 3840
// bytes a second, each byte's time on the line spent by the writer, on the platform clock.
//
// A real device ("/dev/ttyUSB0"; "/dev/ttyUSB0,rtscts" to honour RTS/CTS): raw, with the
// speed and framing of SetCommState; with rtscts and an RTS handshake asked for in the
// DCB, a write blocks while the peer holds it off, as on the device.
//
// "COM5:" is the Bluetooth serial port: it exists only once the Bluetooth layer has
// registered its device (platform/bluetooth).
//
// Read time-outs as on the device: interval and total multiplier MAXDWORD with a constant
// of 1 .. MAXDWORD-1 ms: a read returns at once with what is waiting, or waits at most the
// constant for a first byte. Interval MAXDWORD with both totals 0: returns at once. Other
// settings: total = multiplier x bytes + constant (0 for both: no total limit), interval
// between bytes when not 0.
#include "platform/kernel/Kernel.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;

constexpr DWORD CBR_9600 = 9600;
constexpr DWORD CBR_19200 = 19200;
constexpr DWORD CBR_38400 = 38400;
constexpr DWORD CBR_57600 = 57600;
constexpr DWORD CBR_115200 = 115200;
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

// The device control block, field for field as the port code sets it.
struct DCB
{
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = CBR_38400;
    DWORD fBinary : 1 = 1;
    DWORD fParity : 1 = 0;
    DWORD fOutxCtsFlow : 1 = 0;
    DWORD fOutxDsrFlow : 1 = 0;
    DWORD fDtrControl : 2 = DTR_CONTROL_ENABLE;
    DWORD fDsrSensitivity : 1 = 0;
    DWORD fTXContinueOnXoff : 1 = 0;
    DWORD fOutX : 1 = 0;
    DWORD fInX : 1 = 0;
    DWORD fErrorChar : 1 = 0;
    DWORD fNull : 1 = 0;
    DWORD fRtsControl : 2 = RTS_CONTROL_ENABLE;
    DWORD fAbortOnError : 1 = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};

struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT
{
    DWORD fCtsHold : 1 = 0; // output held: the peer's CTS is off (RTS/CTS devices)
    DWORD fDsrHold : 1 = 0;
    DWORD fRlsdHold : 1 = 0;
    DWORD fXoffHold : 1 = 0;
    DWORD fXoffSent : 1 = 0;
    DWORD fEof : 1 = 0;
    DWORD fTxim : 1 = 0;
    DWORD fReserved : 25 = 0;
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};

// Error flags of ClearCommError.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;
constexpr DWORD CE_TXFULL = 0x0100;
constexpr DWORD CE_IOE = 0x0400;
constexpr DWORD CE_MODE = 0x8000;

// Opens "COM1:", "COM2:" or "COM5:" (any case); INVALID_HANDLE_VALUE with the last error
// set when the port is absent, not registered, already open (no sharing) or its device
// cannot be opened. Other names are not ports: ERROR_FILE_NOT_FOUND.
HANDLE CreateFile(const wchar_t* name, DWORD access, DWORD shareMode, void* security,
                  DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE port, void* buffer, DWORD size, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE port, const void* data, DWORD size, DWORD* written, void* overlapped);
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
// Tells and clears the errors seen since the last call (a real device's break, framing,
// parity and overrun counts; a pseudo-terminal has none) and the bytes waiting in and out.
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);

namespace platform::serial
{
// What a port is: "pty", "none" or a device path (with ",rtscts" to use the handshake).
// A pseudo-terminal is created at once; with a data folder set its slave is linked as
// DIR/dev/COM1 (COM2, COM5). Fails (with why) for an unknown port, a port that is open,
// or a pseudo-terminal that cannot be made. A port never configured is a pseudo-terminal
// made on its first open, without a link.
bool Configure(const wchar_t* port, const std::string& option, std::string* error = nullptr);
// Configures the three ports from the options and prints each pseudo-terminal's path
// (and its link) to out; false with why on the first failure.
bool ConfigurePorts(const std::string& com1, const std::string& com2, const std::string& com5,
                    std::FILE* out, std::string* error);
// The slave path of a pseudo-terminal port (creating it when not configured yet).
std::optional<std::string> SlavePath(const wchar_t* port);
// Makes a port exist or not (the Bluetooth layer's registration of "COM5:").
void SetRegistered(const wchar_t* port, bool registered);
bool IsRegistered(const wchar_t* port);
// Pacing of a pseudo-terminal port at its speed, from its next open (off by default). A
// real device is paced by its line.
void SetPaced(const wchar_t* port, bool paced);
} // namespace platform::serial
