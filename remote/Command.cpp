/*
 * Carries what a command body produces, a value or an error code, to a port. Reply text is built
 * in stack buffers where possible and passes through SendText, which fills a pooled reply and
 * hands it to the executive. Failures go through ReportError instead, and the Check helpers call
 * it themselves, so a body that gets FALSE has already had its error reported. The error queue has
 * no lock of its own; callers hold the executive's queue lock.
 */
#include "remote/Command.h"

#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/Reply.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <string_view>

namespace
{
std::atomic<CCommand::BeepFn> g_beepForTest{nullptr};

// What "%d" prints: a minus sign and the decimal digits, written at the end of buf.
std::wstring_view Decimal(long long value, wchar_t (&buf)[24])
{
    // Digits come out lowest first, so they are written backwards from the end. The view returned
    // points into buf and is valid only as long as buf is.
    wchar_t* const end = buf + std::size(buf);
    wchar_t* p = end;
    // Negating in unsigned arithmetic keeps the most negative value defined, where a signed
    // negation would overflow.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // The body runs once even for zero, which therefore prints as "0".
    do
    {
        *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = L'-';
    return std::wstring_view(p, static_cast<size_t>(end - p));
}

void SendText(std::wstring_view text, int port, BOOL last, BOOL echo)
{
    CReply* reply = CReply::Allocate();
    reply->SetText(text);
    reply->SetLast(last);
    reply->SetPort(port);
    reply->SetEcho(echo);
    // The executive queues or releases the reply, so it must not be touched after this call.
    CCommandExecutive::GetInstance()->SendReply(reply);
}
} // namespace

void CCommand::SetErrorBeepForTest(BeepFn fn)
{
    g_beepForTest.store(fn);
}

CCommand::CCommand() : CPathElement(EKind::Command)
{
    InitializeCriticalSection(&m_cs);
}

CCommand::~CCommand()
{
    DeleteCriticalSection(&m_cs);
}

void CCommand::ReportError(int code)
{
    // The beeper sounds only while beeping is enabled.
    if (BeepFn beep = g_beepForTest.load())
        beep(500);
    else
        CFPGAInterface::GetInstance()->Beep(500);

    CErrorReply* error = CErrorReply::Allocate();
    error->SetCode(static_cast<unsigned short>(code & 0xFFFF));
    CErrorQueue::GetInstance()->Push(error);

    if (CDataManager::GetInstance()->GetEcho())
    {
        // The same 16 bits as the queued code, so echo and queue agree: -1 becomes 65535 in both.
        const int stored = code & 0xFFFF;
        // "code,message": the code as "%d" formats it, then the fixed text.
        wchar_t digits[24];
        const std::wstring_view number = Decimal(stored, digits);
        const std::wstring_view message = CErrorReply::MessageOf(stored);
        // Holds the digits, the comma and the longest message, a length checked at compile time,
        // so the copies below never cut text.
        wchar_t text[std::size(digits) + 1 + CErrorReply::kMaxMessageLength];
        size_t n = number.copy(text, std::size(text));
        text[n++] = L',';
        n += message.copy(text + n, std::size(text) - n);
        SendText(std::wstring_view(text, n), COMM_PORT_COM1, TRUE, TRUE);
    }
}

BOOL CCommand::CheckParamCount(CRawCommand* raw, int expected)
{
    if (raw->GetParamCount() == expected) return TRUE;
    ReportError(ERR_ARGUMENT_COUNT);
    return FALSE;
}

BOOL CCommand::CheckParamInt(CRawCommand* raw, int i)
{
    if (raw->IsParamInt(i)) return TRUE;
    ReportError(ERR_DIGIT_EXPECTED);
    return FALSE;
}

BOOL CCommand::CheckParamFloat(CRawCommand* raw, int i)
{
    if (raw->IsParamFloat(i)) return TRUE;
    ReportError(ERR_DIGIT_EXPECTED);
    return FALSE;
}

BOOL CCommand::CheckRange(BOOL inRange)
{
    if (inRange) return TRUE;
    ReportError(ERR_OUT_OF_RANGE);
    return FALSE;
}

void CCommand::Reply(CRawCommand* raw, const CString& text)
{
    SendText(text.str(), raw->GetPort(), raw->IsLast(), FALSE);
}

void CCommand::ReplyInt(CRawCommand* raw, long value)
{
    wchar_t digits[24];
    SendText(Decimal(value, digits), raw->GetPort(), raw->IsLast(), FALSE);
}

void CCommand::ReplyFloat(CRawCommand* raw, double value)
{
    // What "%E" prints (six decimals, exactly rounded, INF and NAN in capitals), without
    // the C library's scratch allocation.
    char narrow[64];
    // The longest finite result, "-1.797693e+308", has 14 characters. No NUL is written;
    // result.ptr marks the end.
    const auto result = std::to_chars(narrow, narrow + sizeof narrow, value,
                                      std::chars_format::scientific, 6);
    wchar_t text[64];
    size_t n = 0;
    for (const char* p = narrow; p != result.ptr; ++p)
        text[n++] = static_cast<wchar_t>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    SendText(std::wstring_view(text, n), raw->GetPort(), raw->IsLast(), FALSE);
}

int CCommand::GetChannel(CRawCommand* raw)
{
    return CCommandExecutive::GetInstance()->GetChannel(raw->GetPort());
}

BOOL CCommand::IsFrontPanel(CRawCommand* raw)
{
    return raw->GetPort() == COMM_PORT_LOCAL;
}
