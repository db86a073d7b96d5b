#include "platform/text/CString.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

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

TEST(CString, UpperCaseIsThatOfWindows1252InEveryLocale)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* upper;
    } cases[] = {
        {L"pm:chan? a-z 09", L"PM:CHAN? A-Z 09"},
        // a grave to thorn become their capitals, all but the division sign.
        {L"\u00e0\u00e9\u00f6\u00f7\u00f8\u00fe", L"\u00c0\u00c9\u00d6\u00f7\u00d8\u00de"},
        // The three lower-case letters of 0x80 to 0x9f, and y diaeresis (capital at 0x9f).
        {L"\u0161\u0153\u017e\u00ff", L"\u0160\u0152\u017d\u0178"},
        // Sharp s, micro sign, feminine ordinal and capitals stay; so does all outside.
        {L"\u00df\u00b5\u00aa\u00c9\u0178\u20ac\u0131\u03b1", L"\u00df\u00b5\u00aa\u00c9\u0178\u20ac\u0131\u03b1"},
    };
    // A UTF-8 locale, where the C library would also change the micro sign and the rest.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"})
    {
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases)
        {
            CString s(c.text);
            EXPECT_EQ(s.MakeUpper().ToUtf8(), CString(c.upper).ToUtf8()) << locale;
        }
    }
    std::setlocale(LC_ALL, before.c_str());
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
