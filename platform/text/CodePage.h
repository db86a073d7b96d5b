#pragma once
// Windows-1252, the device's system code page, in both directions.
#include <string>
#include <string_view>

namespace cp1252
{
// Code points with no Windows-1252 byte become '?'.
std::string FromWide(std::wstring_view s);
std::wstring ToWide(std::string_view bytes);
} // namespace cp1252
