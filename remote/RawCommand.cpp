/*
 * Splits a piece of a command line into keyword, query flag and parameter text, then reads single
 * parameters out of that text on demand. ParseView fills the fields; the getters for one parameter
 * go through ParamView, which scans the text from its start on each call and yields a view into
 * it. Such a view holds only until the next parse. Conversions copy the token first, because the C
 * functions need a terminator that a view lacks.
 */
#include "remote/RawCommand.h"

#include "remote/LineText.h"

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <limits>

CRawCommand* CRawCommand::Allocate()
{
    return Pool::Allocate();
}

void CRawCommand::Release(CRawCommand* cmd)
{
    Pool::Release(cmd);
}

namespace
{
bool IsBlankOrControl(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Token i of the text split at ',' the way strtok does it; false when there is none.
bool FindToken(std::wstring_view s, int index, std::wstring_view& token)
{
    size_t pos = 0;
    int k = 0;
    while (pos < s.size())
    {
        // Skipping whole runs of commas drops empty tokens: in ",5,,7" token 0 is "5" and token 1
        // is "7".
        while (pos < s.size() && s[pos] == L',')
            ++pos;
        if (pos >= s.size()) break;
        size_t end = FindInLine(s, L',', pos);
        if (end == std::wstring_view::npos) end = s.size();
        if (k == index)
        {
            token = s.substr(pos, end - pos);
            return true;
        }
        ++k;
        pos = end;
    }
    return false;
}

bool IsIntChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-';
}

bool IsFloatChar(wchar_t c)
{
    return IsIntChar(c) || c == L'E' || c == L'.';
}

template <class Test> bool AllOf(std::wstring_view token, Test test)
{
    // An empty token passes, as no character fails the test. A missing parameter therefore has to
    // be ruled out by the count before this is asked.
    for (wchar_t c : token)
        if (!test(c)) return false;
    return true;
}

// A token copied into a terminated buffer for the C conversions; on the stack when short.
class TerminatedToken
{
public:
    explicit TerminatedToken(std::wstring_view token)
    {
        // Strictly less leaves room for the terminator: 63 characters fit, 64 go to the string.
        if (token.size() < std::size(m_small))
        {
            token.copy(m_small, token.size());
            m_small[token.size()] = L'\0';
            m_text = m_small;
        }
        else
        {
            m_large.assign(token);
            m_text = m_large.c_str();
        }
    }
    const wchar_t* c_str() const { return m_text; }

private:
    wchar_t m_small[64];
    std::wstring m_large;
    const wchar_t* m_text;
};
} // namespace

void CRawCommand::ParseView(std::wstring_view piece)
{
    while (!piece.empty() && IsBlankOrControl(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && IsBlankOrControl(piece.back()))
        piece.remove_suffix(1);
    const size_t blank = FindInLine(piece, L' ');
    if (blank != std::wstring_view::npos)
    {
        m_params.Assign(piece.substr(blank + 1));
        piece = piece.substr(0, blank);
    }
    else
    {
        // A pooled object still holds the parameters of its last use.
        m_params.Empty();
    }
    // Tested after the split, so '?' counts only at the end of the keyword: "AB? 1" is a query,
    // "AB 1?" is not.
    m_query = !piece.empty() && piece.back() == L'?';
    if (m_query) piece.remove_suffix(1);
    m_keyword.Assign(piece);
}

std::wstring_view CRawCommand::ParamView(int i) const
{
    std::wstring_view token;
    if (i < 0 || !FindToken(m_params.str(), i, token)) return {};
    return token;
}

int CRawCommand::GetParamCount() const
{
    // Runs of non-commas, as FindToken counts them.
    int count = 0;
    bool inToken = false;
    for (wchar_t c : m_params.str())
    {
        const bool comma = c == L',';
        if (!comma && !inToken) ++count;
        inToken = !comma;
    }
    return count;
}

CString CRawCommand::GetParam(int i) const
{
    return CString(ParamView(i));
}

long CRawCommand::GetParamInt(int i) const
{
    // Text without a leading number reads as 0. The temporary buffer lives to the end of the
    // statement, so it outlasts the conversion.
    return std::wcstol(TerminatedToken(ParamView(i)).c_str(), nullptr, 10);
}

float CRawCommand::GetParamFloat(int i) const
{
    // Decimal only: cut the token at the first character a decimal number cannot
    // hold, so hexadecimal floats, INF and NAN read as no number.
    std::wstring_view t = ParamView(i);
    size_t start = 0;
    while (start < t.size() && std::iswspace(static_cast<wint_t>(t[start])))
        ++start;
    size_t end = start;
    while (end < t.size() && IsFloatChar(t[end]))
        ++end;
    // Read as double first: 1E39 is still finite here and is caught below, whereas narrowing it
    // straight to float would be undefined.
    const double d = std::wcstod(TerminatedToken(t.substr(start, end - start)).c_str(), nullptr);
    // Out of single range becomes an infinity, which every range check rejects.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return d > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

unsigned long CRawCommand::GetParamHex(int i) const
{
    // Base 16 takes an optional prefix: "1F" and "0x1F" both read as 31.
    return std::wcstoul(TerminatedToken(ParamView(i)).c_str(), nullptr, 16);
}

BOOL CRawCommand::IsParamInt(int i) const
{
    return AllOf(ParamView(i), IsIntChar);
}

BOOL CRawCommand::IsParamFloat(int i) const
{
    return AllOf(ParamView(i), IsFloatChar);
}
