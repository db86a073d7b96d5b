/*
 * Holds one slot for the serial port driver's registration and a list of published service
 * records, both in a single state guarded by one mutex. Registering fills the slot, makes the port
 * known to the serial layer and returns a handle whose object carries the port name; deregistering
 * finds that name through the handle and undoes both steps. Service records take a separate path:
 * they are parsed as a check, stored in binary form under a record handle and copied out on
 * request.
 */
#include "platform/bluetooth/Bluetooth.h"

#include "platform/serial/Serial.h"

#include <mutex>

namespace
{
// Its own type lets DeregisterDevice tell these handles from other kernel handles by a dynamic
// cast.
class DeviceHandle : public platform::kernel::HandleObject
{
public:
    explicit DeviceHandle(std::wstring port) : port(std::move(port)) {}
    const std::wstring port;
};

struct State
{
    std::mutex lock;
    std::optional<platform::bluetooth::DeviceRegistration> com5;
    std::vector<platform::bluetooth::PublishedRecord> records;
    ULONG nextRecordHandle = 0x00010000; // the first handle free for services
};
// Never destroyed: detached threads may still use it while the process exits.
State& St()
{
    static auto* state = new State;
    return *state;
}

// Folds a to z only; other characters must match exactly. The loop ends with the shorter string,
// and the last comparison holds only if both ended there: "COM" against "COM5" compares 0 with '5'
// and gives false.
bool EqualNoCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b)
    {
        wchar_t x = (*a >= L'a' && *a <= L'z') ? *a - 32 : *a;
        wchar_t y = (*b >= L'a' && *b <= L'z') ? *b - 32 : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

constexpr DWORD ERROR_DEVICE_IN_USE = 2404;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD kErrorNotFound = 2; // ERROR_FILE_NOT_FOUND
} // namespace

HANDLE RegisterDevice(const wchar_t* prefix, DWORD index, const wchar_t* library,
                      const PORTEMUPortParams* params)
{
    // Only the Bluetooth serial driver on port 5 exists on this platform.
    if (!prefix || !library || !params || !EqualNoCase(prefix, L"COM") || index != 5 ||
        !EqualNoCase(library, L"btd.dll") || params->channel < 1 || params->channel > 30)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Held over the test and the filling of the slot, so of two threads registering at once only
    // one gets the port.
    std::lock_guard lock(St().lock);
    if (St().com5)
    {
        SetLastError(ERROR_DEVICE_IN_USE);
        return nullptr;
    }
    St().com5 = platform::bluetooth::DeviceRegistration{prefix, index, library, *params};
    // Called with the lock held, and std::mutex is not recursive: the serial layer must not call
    // back into Registration from here.
    platform::serial::SetRegistered(L"COM5:", true);
    return platform::kernel::NewHandle(std::make_shared<DeviceHandle>(L"COM5:"));
}

BOOL DeregisterDevice(HANDLE device)
{
    auto d = std::dynamic_pointer_cast<DeviceHandle>(platform::kernel::GetHandleObject(device));
    if (!d)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(St().lock);
    St().com5.reset();
    platform::serial::SetRegistered(d->port.c_str(), false);
    return TRUE;
}

namespace platform::bluetooth
{
std::optional<DeviceRegistration> Registration(const wchar_t* port)
{
    if (!port || !EqualNoCase(port, L"COM5:")) return std::nullopt;
    std::lock_guard lock(St().lock);
    return St().com5;
}

DWORD SetService(ServiceOperation op, const std::vector<BYTE>& record, ULONG sdpVersion,
                 ULONG recordHandle, ULONG securityFlags, ULONG optionFlags, DWORD, ULONG* assigned)
{
    std::lock_guard lock(St().lock);
    if (op == ServiceOperation::Delete)
    {
        for (auto it = St().records.begin(); it != St().records.end(); ++it)
            if (it->recordHandle == recordHandle)
            {
                St().records.erase(it);
                return ERROR_SUCCESS;
            }
        return kErrorNotFound;
    }
    if (sdpVersion != 1) return ERROR_INVALID_PARAMETER;
    // Parsed only to refuse malformed input. The bytes are stored as they came, so a reader gets
    // exactly what was published.
    if (!SdpRecord::Parse(record)) return ERROR_INVALID_DATA;
    PublishedRecord r{record, sdpVersion, recordHandle, securityFlags, optionFlags};
    // Handle 0 asks for a new one, counted up from 0x00010000; another value is kept as given.
    if (r.recordHandle == 0) r.recordHandle = St().nextRecordHandle++;
    if (assigned) *assigned = r.recordHandle;
    St().records.push_back(std::move(r));
    return ERROR_SUCCESS;
}

std::vector<PublishedRecord> PublishedRecords()
{
    std::lock_guard lock(St().lock);
    // The copy is made under the lock, so the caller can walk through it while other threads
    // register or delete.
    return St().records;
}

void Reset()
{
    std::lock_guard lock(St().lock);
    St().com5.reset();
    St().records.clear();
    platform::serial::SetRegistered(L"COM5:", false);
}
} // namespace platform::bluetooth
