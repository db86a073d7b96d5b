#include "remote/Command.h"

#include "datamap/DataManager.h"
#include "instrument/FPGAInterface.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/Reply.h"

#include <atomic>

namespace
{
std::atomic<CCommand::BeepFn> g_beepForTest{nullptr};
} // namespace

void CCommand::SetErrorBeepForTest(BeepFn fn)
{
    g_beepForTest.store(fn);
}

CCommand::CCommand()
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
        CString text;
        text.Format(L"%d,%s", stored, CErrorReply::TextOf(stored));
        CReply* reply = CReply::Allocate();
        reply->SetText(text);
        reply->SetLast(TRUE);
        reply->SetPort(COMM_PORT_COM1);
        reply->SetEcho(TRUE);
        CCommandExecutive::GetInstance()->SendReply(reply);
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
    CReply* reply = CReply::Allocate();
    reply->SetText(text);
    reply->SetPort(raw->GetPort());
    reply->SetLast(raw->IsLast());
    CCommandExecutive::GetInstance()->SendReply(reply);
}

void CCommand::ReplyInt(CRawCommand* raw, long value)
{
    CString text;
    text.Format(L"%d", value);
    Reply(raw, text);
}

void CCommand::ReplyFloat(CRawCommand* raw, double value)
{
    CString text;
    text.Format(L"%E", value);
    Reply(raw, text);
}

int CCommand::GetChannel(CRawCommand* raw)
{
    return CCommandExecutive::GetInstance()->GetChannel(raw->GetPort());
}

BOOL CCommand::IsFrontPanel(CRawCommand* raw)
{
    return raw->GetPort() == COMM_PORT_LOCAL;
}
