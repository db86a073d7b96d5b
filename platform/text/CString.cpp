#include "platform/text/CString.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>

// Decodes by the lead byte: extra is the number of continuation bytes to follow, -1 for a byte
// that can't start a sequence. Malformed input never fails; it leaves U+FFFD in the result.
std::wstring Utf8ToWide(std::string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0)
        {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte, then six more come from each continuation byte.
        // C3 A9: C3 & 1F = 3, then (3 << 6) | 29 hex = E9, which is U+00E9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok)
        {
            out += static_cast<wchar_t>(0xFFFD);
            // Skips just the lead byte, so that the byte that broke the sequence is looked at
            // again: E2 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += extra + 1;
    }
    return out;
}

// Picks one to four bytes by the size of the code point. U+20AC takes the three-byte branch and
// gives E2 82 AC. The reserve is a lower bound, since text beyond ASCII grows.
std::string WideToUtf8(std::wstring_view s)
{
    std::string out;
    out.reserve(s.size());
    for (wchar_t wc : s)
    {
        auto cp = static_cast<char32_t>(wc);
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

CString::CString(const char* utf8) : m_s(utf8 ? Utf8ToWide(utf8) : std::wstring()) {}

std::string CString::ToUtf8() const { return WideToUtf8(m_s); }

// An index outside the string reads as L'\0', so a loop may look one past the end.
wchar_t CString::GetAt(int i) const
{
    return (i >= 0 && i < GetLength()) ? m_s[static_cast<size_t>(i)] : L'\0';
}

void CString::SetAt(int i, wchar_t c)
{
    if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = c;
}

// substr cuts a count beyond the end, so only n <= 0 needs its own test here.
CString CString::Left(int n) const
{
    if (n <= 0) return CString();
    return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const
{
    if (n <= 0) return CString();
    // Must come before the subtraction below, which would wrap around for an n above the length.
    if (n >= GetLength()) return *this;
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// A negative first is moved to 0 without shortening n: Mid(-2, 3) of "abcdef" is "abc". A count
// past the end is cut by substr, which the one-argument form relies on when it passes the whole
// length.
CString CString::Mid(int first, int n) const
{
    if (first < 0) first = 0;
    if (first >= GetLength() || n <= 0) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

int CString::Find(wchar_t c, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    auto p = m_s.find(c, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const CString& sub, int start) const
{
    if (start < 0) start = 0;
    // Unlike the character search, start may equal the length: an empty sub is then found at the
    // end.
    if (start > GetLength()) return -1;
    auto p = m_s.find(sub.m_s, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t c) const
{
    auto p = m_s.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const CString& set) const
{
    auto p = m_s.find_first_of(set.m_s);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// Orders by character value, not by any language's sorting rules, and reduces the result to -1, 0
// or 1.
int CString::Compare(const CString& o) const
{
    int r = m_s.compare(o.m_s);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Lowers copies, so both operands stay as they are. Which letters match depends on the C locale,
// through towlower.
int CString::CompareNoCase(const CString& o) const
{
    CString a(*this), b(o);
    a.MakeLower();
    b.MakeLower();
    return a.Compare(b);
}

// The capital of a lower-case letter of Windows-1252, the device's code page, whatever
// the process locale; every other character stays (the sharp s has no capital there).
static wchar_t UpperOf1252(wchar_t c)
{
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<wchar_t>(c - 0x20);
    switch (c)
    {
    case 0x0161: return 0x0160; // s caron
    case 0x0153: return 0x0152; // oe
    case 0x017E: return 0x017D; // z caron
    case 0x00FF: return 0x0178; // y diaeresis
    default: return c;
    }
}

CString& CString::MakeUpper()
{
    for (auto& c : m_s)
        if (c < 0x80)
            c = static_cast<wchar_t>(c - (static_cast<unsigned>(c - L'a') < 26u ? 0x20 : 0));
        else
            c = UpperOf1252(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

// Space and the range tab to carriage return (9 to 13), independent of the locale. A no-break
// space is not trimmed.
static bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}

CString& CString::TrimLeft(wchar_t c)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == c) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(wchar_t c)
{
    while (!m_s.empty() && m_s.back() == c) m_s.pop_back();
    return *this;
}

CString& CString::Trim() { return TrimLeft().TrimRight(); }

int CString::Replace(wchar_t from, wchar_t to)
{
    int n = 0;
    for (auto& c : m_s)
        if (c == from)
        {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const CString& from, const CString& to)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.IsEmpty()) return 0;
    int n = 0;
    size_t p = 0;
    while ((p = m_s.find(from.m_s, p)) != std::wstring::npos)
    {
        m_s.replace(p, from.m_s.size(), to.m_s);
        // Continues after the inserted text, so a replacement that contains the pattern is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa" and returns 2.
        p += to.m_s.size();
        ++n;
    }
    return n;
}

int CString::Remove(wchar_t c)
{
    auto old = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(old - m_s.size());
}

int CString::Insert(int i, wchar_t c) { return Insert(i, CString(c)); }

// A position outside the string is moved to the nearer end, so the text is inserted in any case.
// Returns the new length.
int CString::Insert(int i, const CString& s)
{
    if (i < 0) i = 0;
    if (i > GetLength()) i = GetLength();
    m_s.insert(static_cast<size_t>(i), s.m_s);
    return GetLength();
}

// A negative i counts as 0 and n is left as given; an i at or past the end removes nothing.
// Returns the length that remains.
int CString::Delete(int i, int n)
{
    if (i < 0) i = 0;
    if (n > 0 && i < GetLength()) m_s.erase(static_cast<size_t>(i), static_cast<size_t>(n));
    return GetLength();
}

namespace
{
// Lets any numeric argument serve an integer conversion: a double loses its fraction, a string or
// pointer gives 0.
long long AsSigned(const CString::Arg& a)
{
    if (auto p = std::get_if<long long>(&a)) return *p;
    if (auto p = std::get_if<unsigned long long>(&a)) return static_cast<long long>(*p);
    if (auto p = std::get_if<double>(&a)) return static_cast<long long>(*p);
    return 0;
}

unsigned long long AsUnsigned(const CString::Arg& a)
{
    if (auto p = std::get_if<unsigned long long>(&a)) return *p;
    if (auto p = std::get_if<long long>(&a)) return static_cast<unsigned long long>(*p);
    if (auto p = std::get_if<double>(&a)) return static_cast<unsigned long long>(*p);
    return 0;
}

double AsDouble(const CString::Arg& a)
{
    if (auto p = std::get_if<double>(&a)) return *p;
    if (auto p = std::get_if<long long>(&a)) return static_cast<double>(*p);
    if (auto p = std::get_if<unsigned long long>(&a)) return static_cast<double>(*p);
    return 0.0;
}

std::wstring AsString(const CString::Arg& a)
{
    if (auto p = std::get_if<std::wstring>(&a)) return *p;
    // Reached for an argument that is no string, or for a missing one.
    return L"(null)";
}
} // namespace

// Arguments are taken strictly in order, a '*' width or precision before the value it belongs to.
// A null format gives an empty string.
std::wstring CString::FormatArgs(const wchar_t* fmt, const std::vector<Arg>& args)
{
    std::wstring out;
    if (!fmt) return out;
    size_t next = 0;
    auto take = [&]() -> const Arg* { return next < args.size() ? &args[next++] : nullptr; };
    static const Arg none = 0LL;
    for (const wchar_t* p = fmt; *p; ++p)
    {
        if (*p != L'%')
        {
            out += *p;
            continue;
        }
        if (p[1] == L'%')
        {
            out += L'%';
            ++p;
            continue;
        }
        // Collect the conversion as a narrow printf format.
        std::string spec = "%";
        const wchar_t* q = p + 1;
        while (*q && std::wcschr(L"-+ #0", *q)) spec += static_cast<char>(*q++);
        // Reads a width or a precision. With '*' the number comes from the next argument: "%*d"
        // with 5 and 42 becomes "%5lld" and prints 42 after three spaces. A negative width puts
        // its '-' into the specification, which aligns left as in printf.
        auto digits = [&]() {
            if (*q == L'*')
            {
                const Arg* a = take();
                spec += std::to_string(a ? AsSigned(*a) : 0);
                ++q;
            }
            else
                while (*q >= L'0' && *q <= L'9') spec += static_cast<char>(*q++);
        };
        digits();
        if (*q == L'.')
        {
            spec += '.';
            ++q;
            digits();
        }
        // Length modifiers carry no meaning here: arguments keep their own type.
        while (*q && std::wcschr(L"hlLqjzt", *q)) ++q;
        wchar_t conv = *q;
        // The format ended inside a conversion; the unfinished piece is dropped, so "100%" gives
        // "100".
        if (!conv) break;
        const Arg* a = take();
        // A missing argument acts as integer 0: %d prints 0 and %s prints "(null)".
        if (!a) a = &none;
        // Bounds what snprintf renders to 511 characters; %s doesn't pass through it.
        char buf[512];
        switch (conv)
        {
        case L'd':
        case L'i':
            // Length modifiers were skipped above, so the one matching AsSigned's long long is
            // added here.
            spec += "lld";
            std::snprintf(buf, sizeof buf, spec.c_str(), AsSigned(*a));
            out += Utf8ToWide(buf);
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            spec += "ll";
            spec += static_cast<char>(conv);
            std::snprintf(buf, sizeof buf, spec.c_str(), AsUnsigned(*a));
            out += Utf8ToWide(buf);
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
            spec += static_cast<char>(conv);
            std::snprintf(buf, sizeof buf, spec.c_str(), AsDouble(*a));
            out += Utf8ToWide(buf);
            break;
        case L'c':
        {
            wchar_t c = static_cast<wchar_t>(AsUnsigned(*a));
            spec += 's';
            // A wide character may not fit the narrow buffer, so a one-byte placeholder goes
            // through snprintf to get its padding and is then swapped for c. "%3c" with U+20AC
            // gives two spaces and the euro sign.
            std::snprintf(buf, sizeof buf, spec.c_str(), "\x01");
            std::wstring w = Utf8ToWide(buf);
            std::replace(w.begin(), w.end(), L'\x01', c);
            out += w;
            break;
        }
        case L's':
        case L'S':
        {
            // Width and precision count characters, not bytes.
            std::wstring s = AsString(*a);
            bool left = spec.find('-') != std::string::npos;
            int width = 0, prec = -1;
            auto dot = spec.find('.');
            // The part between '%' and the dot, stripped of flags, is the width. "%-10.3s" with
            // "abcdef" has width 10 and precision 3, so it gives "abc" and seven spaces.
            std::string w = spec.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
            w.erase(0, w.find_first_not_of("-+ #0"));
            if (!w.empty()) width = std::stoi(w);
            if (dot != std::string::npos) prec = std::atoi(spec.c_str() + dot + 1);
            if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(static_cast<size_t>(prec));
            if (static_cast<int>(s.size()) < width)
            {
                std::wstring pad(static_cast<size_t>(width) - s.size(), L' ');
                s = left ? s + pad : pad + s;
            }
            out += s;
            break;
        }
        case L'p':
        {
            const void* ptr = nullptr;
            if (auto pp = std::get_if<const void*>(a)) ptr = *pp;
            std::snprintf(buf, sizeof buf, "%p", ptr);
            out += Utf8ToWide(buf);
            break;
        }
        default:
            // An unknown conversion is copied as written, from '%' through its letter, though its
            // argument has been used up.
            out += std::wstring(p, q + 1);
            break;
        }
        // Stops on the conversion letter; the loop's own step moves past it.
        p = q;
    }
    return out;
}
