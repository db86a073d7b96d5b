#pragma once
// A string of UTF-32 code points with the members the instrument code uses.
// Text leaves the program in Windows-1252 (see CodePage.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CString
{
public:
    CString() = default;
    // A null pointer gives an empty string here, as it does in the narrow constructor.
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    CString(const char* utf8);
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) : m_s(std::move(s)) {}
    CString(std::wstring_view s) : m_s(s) {}
    // A zero or negative count gives an empty string instead of a huge size.
    CString(wchar_t c, int count = 1) : m_s(count > 0 ? count : 0, c) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Replaces the text, keeping the storage already held (no allocation when it fits).
    CString& Assign(std::wstring_view s)
    {
        m_s.assign(s);
        return *this;
    }
    wchar_t GetAt(int i) const;
    void SetAt(int i, wchar_t c);
    wchar_t operator[](int i) const { return GetAt(i); }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;

    int Find(wchar_t c, int start = 0) const;
    int Find(const CString& sub, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    int FindOneOf(const CString& set) const;
    int Compare(const CString& o) const;
    int CompareNoCase(const CString& o) const;

    // Lower-case letters of Windows-1252 become capitals; nothing else changes.
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(wchar_t c);
    CString& TrimRight(wchar_t c);
    int Replace(wchar_t from, wchar_t to);
    int Replace(const CString& from, const CString& to);
    int Remove(wchar_t c);
    int Insert(int i, wchar_t c);
    int Insert(int i, const CString& s);
    int Delete(int i, int n = 1);

    // printf-style with the device's meanings: %s takes a string of any kind
    // (CString, wide or narrow C string), %c a character, %d/%u/%x integers,
    // %f/%e/%E/%g floats; flags, width and precision as in printf, '*' too.
    using Arg = std::variant<long long, unsigned long long, double, std::wstring, const void*>;
    // FormatArgs builds a complete new string before m_s is assigned, so the string may be among
    // its own arguments, as in s.Format(L"%s!", s).
    template <class... Args> void Format(const wchar_t* fmt, const Args&... args)
    {
        m_s = FormatArgs(fmt, {ToArg(args)...});
    }
    template <class... Args> void Format(const char* fmt, const Args&... args)
    {
        // The format is decoded from UTF-8 into a temporary that lives until the call is done.
        m_s = FormatArgs(CString(fmt).m_s.c_str(), {ToArg(args)...});
    }
    template <class... Args> void AppendFormat(const wchar_t* fmt, const Args&... args)
    {
        m_s += FormatArgs(fmt, {ToArg(args)...});
    }
    template <class... Args> static CString Formatted(const wchar_t* fmt, const Args&... args)
    {
        return CString(FormatArgs(fmt, {ToArg(args)...}));
    }
    static std::wstring FormatArgs(const wchar_t* fmt, const std::vector<Arg>& args);

    CString& operator+=(const CString& o) { m_s += o.m_s; return *this; }
    CString& operator+=(const wchar_t* o) { m_s += o ? o : L""; return *this; }
    CString& operator+=(wchar_t c) { m_s += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) { return a + CString(b); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString(a) + b; }
    // Needed as an exact match: the conversion to const wchar_t* would otherwise bring in
    // pointer-plus-integer as a rival.
    friend CString operator+(const CString& a, wchar_t c) { return CString(a.m_s + c); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // Takes the pointer directly, since converting either side to the other's type would be
    // equally good and the comparison ambiguous. Null equals the empty string.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_s <=> b.m_s; }

    // The pointer belongs to this string and holds until the string is changed or destroyed. Text
    // after an embedded L'\0' is not seen through it.
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::string ToUtf8() const;

private:
    // Picks the Arg alternative by the static type, and the order of the tests matters. CString
    // comes before the pointer test, which it would also pass, and keeps embedded nulls that way.
    // Strings come before the general pointer case, which stores only an address for %p.
    // Signedness decides between the two integer kinds, so an unsigned 0xFFFFFFFF stays
    // 4294967295. A type that fits nowhere stops the build.
    template <class T> static Arg ToArg(const T& v)
    {
        if constexpr (std::is_same_v<T, CString>) return v.m_s;
        else if constexpr (std::is_same_v<T, std::wstring>) return v;
        else if constexpr (std::is_same_v<T, std::string>) return CString(v.c_str()).m_s;
        else if constexpr (std::is_convertible_v<T, const wchar_t*>) return FromWidePtr(v);
        else if constexpr (std::is_convertible_v<T, const char*>) return CString(static_cast<const char*>(v)).m_s;
        else if constexpr (std::is_same_v<T, bool>) return static_cast<long long>(v);
        else if constexpr (std::is_enum_v<T>) return static_cast<long long>(v);
        else if constexpr (std::is_floating_point_v<T>) return static_cast<double>(v);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) return static_cast<long long>(v);
        else if constexpr (std::is_integral_v<T>) return static_cast<unsigned long long>(v);
        else if constexpr (std::is_pointer_v<T>) return static_cast<const void*>(v);
        else static_assert(sizeof(T) == 0, "unsupported Format argument");
    }

    // A null wide pointer becomes an empty string, so %s prints nothing for it rather than
    // "(null)".
    static std::wstring FromWidePtr(const wchar_t* p) { return p ? std::wstring(p) : std::wstring(); }

    std::wstring m_s;
};

std::wstring Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::wstring_view s);
