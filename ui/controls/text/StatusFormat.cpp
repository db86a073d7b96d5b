/*
 * Turns stored dates and measured sizes into short display texts, and leaves a window alone when
 * nothing about it has changed. The formatters keep no state: a date in another form comes back as
 * text, and a number out of range gives kNoReading. CStatusText holds the last text shown, which
 * Show compares before it calls SetText.
 */
#include "ui/controls/text/StatusFormat.h"

#include <cmath>
#include <cwctype>

namespace status_format
{
namespace
{
bool AllOf(const CString& s, int first, int n, int (*test)(wint_t))
{
    for (int i = first; i < first + n; ++i)
        if (!test(static_cast<wint_t>(s[i]))) return false;
    return true;
}
} // namespace

void SetShown(CWnd& wnd, bool show)
{
    if (!wnd.m_hWnd) return;
    // WS_VISIBLE is the window's own flag, so a child of a hidden parent still counts as shown.
    const bool shown = (wnd.GetStyle() & WS_VISIBLE) != 0;
    if (shown != show) wnd.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CString FormatCalDate(const CString& stored)
{
    CString s = stored;
    s.Trim();
    // DDMMMYYYY, or DMMMYYYY: the day's digits, three letters, four digits.
    const int day = s.GetLength() - 7;
    // Lengths other than 8 and 9 stop here, before AllOf indexes the text. "12MAR2008" gives day
    // 2: letters at 2 to 4, digits at 5 to 8.
    if ((day != 1 && day != 2) || !AllOf(s, 0, day, std::iswdigit) ||
        !AllOf(s, day, 3, std::iswalpha) || !AllOf(s, day + 3, 4, std::iswdigit))
        return s.IsEmpty() ? stored : s;
    CString rest = s.Mid(day + 1, 2);
    rest.MakeLower();
    CString out;
    out.Format(L"%s%s. %s, %s", s.Mid(day, 1), rest, s.Left(day), s.Right(4));
    return out;
}

CString FormatBuildDay(const CString& buildDate)
{
    // "Mmm dd yyyy": month, day, year separated by blanks.
    if (buildDate.GetLength() != 11 || buildDate[3] != L' ' || buildDate[6] != L' ')
        return buildDate;
    CString day = buildDate.Mid(4, 2);
    day.TrimLeft();
    CString out;
    out.Format(L"%s. %s, %s", buildDate.Left(3), day, buildDate.Right(4));
    return out;
}

CString FormatArea(float cm2)
{
    // NaN compares false with the bound, so it needs the isfinite test.
    if (!std::isfinite(cm2) || std::fabs(cm2) >= 100000.0f) return kNoReading;
    CString out;
    out.Format(L"%0.4f cm\u00B2", cm2);
    return out;
}

CString FormatTemperature(float degC)
{
    if (!std::isfinite(degC) || std::fabs(degC) >= 1000.0f) return kNoReading;
    CString out;
    out.Format(L"%.1f degC", degC);
    return out;
}
} // namespace status_format

int CStatusText::OnCreate(LPCREATESTRUCT cs)
{
    if (CClrStatic::OnCreate(cs) == -1) return -1;
    SetAutoFit(m_look == ELook::Fitted);
    if (m_look == ELook::Boxed)
    {
        SetAlignment(2);
        SetBorder(TRUE);
    }
    return 0;
}

bool CStatusText::Show(const CString& text)
{
    if (text == m_lastText) return false;
    m_lastText = text;
    SetText(text);
    return true;
}
