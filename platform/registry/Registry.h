#pragma once
// The registry in Win32 spirit, kept in DIR/registry.txt of the data folder (the file is
// replaced atomically after every change). Keys and value names are case-insensitive and
// keep the case they were created with. The device's own key HKEY_LOCAL_MACHINE\Ident
// always exists (the operating system creates it); other keys exist once created.
//
// Byte counts are host bytes: a REG_SZ value of n characters takes
// sizeof(wchar_t) * n bytes (the device's "twice the character count" is
// sizeof(WCHAR) * n here). A string being set ends at the first null or at the byte count,
// whichever comes first; RegSetString avoids the counting.
//
// Functions return ERROR_SUCCESS or an error code (ERROR_FILE_NOT_FOUND for a missing key
// or value, ERROR_MORE_DATA when a buffer is too small, ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER, ERROR_WRITE_FAULT when the file could not be written).
#include "platform/kernel/Kernel.h"

#include <optional>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline const HKEY HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key (subKey may hold several levels separated by '\').
LONG RegOpenKeyEx(HKEY key, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens the key, creating it (and the levels above it) when missing.
LONG RegCreateKeyEx(HKEY key, const wchar_t* subKey, DWORD reserved, wchar_t* className,
                    DWORD options, REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Sets a value (REG_SZ, REG_DWORD, REG_BINARY or any other type as raw bytes).
LONG RegSetValueEx(HKEY key, const wchar_t* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD byteCount);
// Reads a value: type and data may be null; byteCount gives the buffer size and gets the
// value's size (with the terminating null for REG_SZ). With data null only the size is told.
LONG RegQueryValueEx(HKEY key, const wchar_t* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* byteCount);
LONG RegDeleteValue(HKEY key, const wchar_t* valueName);

namespace platform::registry
{
// Convenience forms for text values.
LONG RegSetString(HKEY key, const wchar_t* valueName, const std::wstring& text);
std::optional<std::wstring> RegGetString(HKEY key, const wchar_t* valueName);
// Forgets what was loaded so that the next call reads registry.txt again (tests, and a
// change of data folder).
void Reload();
} // namespace platform::registry
