/*
 * Gives the program its device type names at set widths, so DWORD, ULONG and LONG stay 32 bits
 * where the host's long has 64, while WPARAM, LPARAM and LRESULT can hold a pointer.
 */
#pragma once
// The device's basic types, as the instrument code spells them.
#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = int;
using UCHAR = unsigned char;
using USHORT = unsigned short;
using WCHAR = wchar_t;
using TCHAR = wchar_t;
using LPVOID = void*;
using LPCTSTR = const wchar_t*;
using LPTSTR = wchar_t*;
using COLORREF = DWORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
