#pragma once
// The Bluetooth side of the serial port profile: the device manager's registration that
// makes "COM5:" exist, and the SDP service records published in the Bluetooth name space.
// Here "COM5:" itself is a pseudo-terminal like the other ports (platform/serial); a
// published record is kept for tests to read.
#include "platform/bluetooth/Sdp.h"
#include "platform/kernel/Kernel.h"

#include <optional>
#include <string>
#include <vector>

using BT_ADDR = std::uint64_t;

struct GUID
{
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};

// Port-emulation parameters of the Bluetooth serial driver.
struct PORTEMUPortParams
{
    int channel = 0; // RFCOMM server channel
    int flocal = 0;  // TRUE: the local (server) side
    BT_ADDR device = 0;
    int imtu = 0;
    int iminmtu = 0;
    int imaxmtu = 0;
    int isendquota = 0;
    int irecvquota = 0;
    GUID uuidService;
    unsigned int uiportflags = 0;
};

// Registers a device driver: prefix "COM", index 5 and the Bluetooth driver "btd.dll"
// with its port-emulation parameters make "COM5:". Returns the device handle, or null
// (last error set) for another driver or port, bad parameters, or a port already there.
HANDLE RegisterDevice(const wchar_t* prefix, DWORD index, const wchar_t* library,
                      const PORTEMUPortParams* params);
// Removes it again: "COM5:" no longer opens.
BOOL DeregisterDevice(HANDLE device);

namespace platform::bluetooth
{
struct DeviceRegistration
{
    std::wstring prefix;
    DWORD index = 0;
    std::wstring library;
    PORTEMUPortParams params;
};
// The registration that made a port ("COM5:"), if any.
std::optional<DeviceRegistration> Registration(const wchar_t* port);

enum class ServiceOperation
{
    Register,
    Delete
};
struct PublishedRecord
{
    std::vector<BYTE> record; // binary form
    ULONG sdpVersion = 0;
    ULONG recordHandle = 0; // as assigned
    ULONG securityFlags = 0;
    ULONG optionFlags = 0;
};
// The name space's set-service call: registers (record handle 0: one is assigned) or
// deletes a record. Returns 0, or an error code for a malformed record, an unknown SDP
// version, or a delete of a handle that is not registered. assigned gets the handle.
DWORD SetService(ServiceOperation op, const std::vector<BYTE>& record, ULONG sdpVersion,
                 ULONG recordHandle, ULONG securityFlags, ULONG optionFlags, DWORD controlFlags,
                 ULONG* assigned = nullptr);
// Every record registered now, in order of registration.
std::vector<PublishedRecord> PublishedRecords();
// Forgets registrations and records (tests).
void Reset();
} // namespace platform::bluetooth
