#pragma once
// Windows-1252, the device's system code page, in both directions.
#include <string>
#include <string_view>

namespace cp1252
{
// Code points with no Windows-1252 byte become '?'.
std::string FromWide(std::wstring_view s);
std::wstring ToWide(std::string_view bytes);
// The same into kept storage: no allocation once it has held text that long.
void FromWide(std::wstring_view s, std::string& out);
void ToWide(std::string_view bytes, std::wstring& out);
} // namespace cp1252
