/*
 * Splits one piece of a command line into keyword, query flag and parameter text, and converts
 * parameters on request. Parse stores the parameter text whole; each getter finds its token again
 * through FindToken, so no token list has to be kept in step. The number getters do not report bad
 * input, so callers check the count and the character tests first.
 */
#include "remote/RawCommand.h"

#include "remote/ObjectPool.h"

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <limits>

CRawCommand* CRawCommand::Allocate()
{
    return CObjectPool<CRawCommand>::Allocate();
}

void CRawCommand::Release(CRawCommand* cmd)
{
    CObjectPool<CRawCommand>::Release(cmd);
}

void CRawCommand::Parse(CString piece)
{
    piece.Trim();
    // A pooled object still holds the text of its last use, and a piece without a blank would
    // otherwise keep it.
    m_params.Empty();
    const int blank = piece.Find(L' ');
    if (blank >= 0)
    {
        m_params = piece.Mid(blank + 1);
        piece = piece.Left(blank);
    }
    const int n = piece.GetLength();
    // Tested after the parameters are cut off: "PM:DS:GET? 5" gives PM:DS:GET, a query, and "5".
    m_query = n > 0 && piece[n - 1] == L'?';
    if (m_query) piece = piece.Left(n - 1);
    m_keyword = piece;
}

namespace
{
// Token i of the text split at ',' the way strtok does it; false when there is none.
bool FindToken(const std::wstring& s, int index, size_t& begin, size_t& length)
{
    size_t pos = 0;
    int k = 0;
    while (pos < s.size())
    {
        // Runs of commas count as one separator: in ",,5,,7" token 0 is "5" and token 1 is "7".
        while (pos < s.size() && s[pos] == L',')
            ++pos;
        if (pos >= s.size()) break;
        size_t end = s.find(L',', pos);
        if (end == std::wstring::npos) end = s.size();
        if (k == index)
        {
            begin = pos;
            length = end - pos;
            return true;
        }
        ++k;
        pos = end;
    }
    return false;
}

bool AllOf(const CString& token, const wchar_t* set)
{
    for (wchar_t c : token.str())
        if (!std::wcschr(set, c) || c == L'\0') return false;
    return true;
}
} // namespace

int CRawCommand::GetParamCount() const
{
    int count = 0;
    size_t b, l;
    while (FindToken(m_params.str(), count, b, l))
        ++count;
    return count;
}

CString CRawCommand::GetParam(int i) const
{
    size_t b, l;
    if (i < 0 || !FindToken(m_params.str(), i, b, l)) return CString();
    return CString(m_params.str().substr(b, l));
}

long CRawCommand::GetParamInt(int i) const
{
    const CString t = GetParam(i);
    // A missing parameter gives 0, "12AB" gives 12, and an overflow gives the nearest limit of
    // long.
    return std::wcstol(t.GetString(), nullptr, 10);
}

float CRawCommand::GetParamFloat(int i) const
{
    // Decimal only: cut the token at the first character a decimal number cannot
    // hold, so hexadecimal floats, INF and NAN read as no number.
    std::wstring t = GetParam(i).str();
    size_t start = 0;
    // Blanks stay in tokens, and the cut below would stop at one: in "1, 2" the second token is "
    // 2".
    while (start < t.size() && std::iswspace(static_cast<wint_t>(t[start])))
        ++start;
    size_t end = start;
    while (end < t.size() && std::wcschr(L"0123456789+-.E", t[end]) && t[end] != L'\0')
        ++end;
    t = t.substr(start, end - start);
    // Read as double so that 1E39 is still finite and can be caught before the narrowing.
    const double d = std::wcstod(t.c_str(), nullptr);
    // Out of single range becomes an infinity, which every range check rejects.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return d > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

unsigned long CRawCommand::GetParamHex(int i) const
{
    const CString t = GetParam(i);
    // Both "1F" and "0x1F" give 31.
    return std::wcstoul(t.GetString(), nullptr, 16);
}

BOOL CRawCommand::IsParamInt(int i) const
{
    return AllOf(GetParam(i), L"0123456789+-");
}

BOOL CRawCommand::IsParamFloat(int i) const
{
    return AllOf(GetParam(i), L"0123456789E.+-");
}
