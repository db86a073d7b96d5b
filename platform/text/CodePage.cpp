#include "platform/text/CodePage.h"

namespace
{
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes.
const char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

namespace cp1252
{
std::string FromWide(std::wstring_view s)
{
    std::string out;
    FromWide(s, out);
    return out;
}

std::wstring ToWide(std::string_view bytes)
{
    std::wstring out;
    ToWide(bytes, out);
    return out;
}

void FromWide(std::wstring_view s, std::string& out)
{
    out.clear();
    out.reserve(s.size());
    for (wchar_t wc : s)
    {
        auto cp = static_cast<char32_t>(wc);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            out += static_cast<char>(cp);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] && kHigh[i] == cp) b = static_cast<char>(0x80 + i);
        out += b;
    }
}

void ToWide(std::string_view bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (char ch : bytes)
    {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0)
            out += static_cast<wchar_t>(kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD);
        else
            out += static_cast<wchar_t>(b);
    }
}
} // namespace cp1252
