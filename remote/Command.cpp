#include "remote/Command.h"

#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/Reply.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace
{
std::atomic<CCommand::BeepFn> g_beepForTest{nullptr};

// printf output of the command path is ASCII: widened in place, on the stack.
class WideNumber
{
public:
    template <class... Args> WideNumber(const char* format, Args... args)
    {
        char narrow[kSize];
        const int n = std::snprintf(narrow, sizeof narrow, format, args...);
        m_length = n < 0 ? 0 : std::min(static_cast<size_t>(n), kSize - 1);
        for (size_t i = 0; i < m_length; ++i)
            m_text[i] = static_cast<unsigned char>(narrow[i]);
    }
    std::wstring_view View() const { return {m_text, m_length}; }

private:
    static constexpr size_t kSize = 64;
    wchar_t m_text[kSize];
    size_t m_length;
};

void SendText(std::wstring_view text, int port, BOOL last, BOOL echo)
{
    CReply* reply = CReply::Allocate();
    reply->SetText(text);
    reply->SetLast(last);
    reply->SetPort(port);
    reply->SetEcho(echo);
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
        const int stored = code & 0xFFFF;
        // "code,message": the code as "%d" formats it, then the fixed text.
        const WideNumber number("%lld,", static_cast<long long>(stored));
        const std::wstring_view message = CErrorReply::MessageOf(stored);
        wchar_t text[16 + CErrorReply::kMaxMessageLength];
        size_t n = number.View().copy(text, std::size(text));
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
    SendText(WideNumber("%lld", static_cast<long long>(value)).View(), raw->GetPort(),
             raw->IsLast(), FALSE);
}

void CCommand::ReplyFloat(CRawCommand* raw, double value)
{
    SendText(WideNumber("%E", value).View(), raw->GetPort(), raw->IsLast(), FALSE);
}

int CCommand::GetChannel(CRawCommand* raw)
{
    return CCommandExecutive::GetInstance()->GetChannel(raw->GetPort());
}

BOOL CCommand::IsFrontPanel(CRawCommand* raw)
{
    return raw->GetPort() == COMM_PORT_LOCAL;
}
