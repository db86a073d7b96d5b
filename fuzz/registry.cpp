// The registry file of the data folder: read, and the identity values queried as text
// and as raw bytes into a small buffer.
#include "fuzz/FuzzTarget.h"

#include "platform/registry/Registry.h"

namespace
{
int FuzzRegistry(const std::uint8_t* data, std::size_t size)
{
    fuzz::PutHostFile(fuzz::Environment() / "registry.txt", data, size);
    platform::registry::Reload();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Ident", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    for (const wchar_t* name : {L"Name", L"Desc", L"Count", L"Blob", L"Model"})
    {
        DWORD type = 0;
        BYTE buf[64];
        DWORD n = sizeof buf;
        RegQueryValueEx(key, name, nullptr, &type, buf, &n);
        platform::registry::RegGetString(key, name);
    }
    RegCloseKey(key);
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("registry", FuzzRegistry)
