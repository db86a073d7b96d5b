/*
 * Checks the string class's printf-like formatting and its clamped substring calls, then the
 * conversion between wide text and Windows-1252 bytes. Each expected text is written out in full.
 */
#include "platform/text/CString.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

TEST(CString, FormatsLikeTheDevice)
{
    struct Case
    {
        CString got;
        const wchar_t* want;
    };
    CString name(L"PM");
    // Both CString and narrow text go through %s. 12345 with three decimals lies exactly between
    // 1.234 and 1.235 and rounds to the even digit.
    Case cases[] = {
        {CString::Formatted(L"%d", -42), L"-42"},
        {CString::Formatted(L"%5.2f", 3.14159), L" 3.14"},
        {CString::Formatted(L"%E", 0.00123), L"1.230000E-03"},
        {CString::Formatted(L"%.3E", 12345.0f), L"1.234E+04"},
        {CString::Formatted(L"%s:%s", name, "CHAN"), L"PM:CHAN"},
        {CString::Formatted(L"%-4s|", L"ab"), L"ab  |"},
        {CString::Formatted(L"%03u %x", 7u, 255), L"007 ff"},
        {CString::Formatted(L"%c%c", L'\u00b5', 'W'), L"\u00b5W"},
        {CString::Formatted(L"100%%"), L"100%"},
        {CString::Formatted(L"%*d", 4, 9), L"   9"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, SubstringsClampToTheText)
{
    CString s(L"PM:CHAN 1");
    EXPECT_EQ(s.Left(2), L"PM");
    EXPECT_EQ(s.Left(100), L"PM:CHAN 1");
    // A negative count gives an empty text, and a start or index past the end gives empty text or
    // NUL, not an error.
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Right(1), L"1");
    EXPECT_EQ(s.Mid(3, 4), L"CHAN");
    EXPECT_EQ(s.Mid(20), L"");
    EXPECT_EQ(s.Find(L':'), 2);
    EXPECT_EQ(s.Find(L"CHAN"), 3);
    EXPECT_EQ(s.Find(L'X'), -1);
    EXPECT_EQ(s.GetAt(99), L'\0');
    CString t(L"  a b  ");
    t.Trim();
    EXPECT_EQ(t, L"a b");
    EXPECT_EQ(t.Remove(L' '), 1);
    EXPECT_EQ(t, L"ab");
    t.Delete(0);
    EXPECT_EQ(t, L"b");
}

TEST(CodePage, Windows1252BothWays)
{
    std::wstring w = L"5 \u00b5W/cm\u00b2 \u20ac";
    std::string b = cp1252::FromWide(w);
    EXPECT_EQ(b, std::string("5 \xb5W/cm\xb2 \x80"));
    EXPECT_EQ(cp1252::ToWide(b), w);
    // The minus sign U+2212 has no Windows-1252 code and becomes a question mark.
    EXPECT_EQ(cp1252::FromWide(L"\u2212"), "?");
    // The narrow constructor takes the two bytes as UTF-8, giving one character.
    EXPECT_EQ(CString("\xc2\xb5").GetAt(0), L'\u00b5');
}
