#include "remote/CommandExecutive.h"

#include "platform/kernel/NamedSingleton.h"
#include "instrument/PowerManagement.h"
#include "remote/BadCommand.h"
#include "remote/CommIO.h"
#include "remote/Command.h"
#include "remote/KeywordTable.h"
#include "remote/LineText.h"
#include "remote/RawCommand.h"
#include "remote/Reply.h"
#include "remote/SerialDevice.h"

namespace
{
std::atomic<CCommandExecutive*> g_instance{nullptr};
std::atomic<CCommandExecutive::PortFactory> g_portFactory{nullptr};
std::atomic<BOOL> g_ilDebug{FALSE};

// The port objects of the instrument: the three serial ports and the front panel.
CPortSink* MakeDefaultPort(int source)
{
    static const wchar_t* const kDevices[COMM_PORT_COUNT] = {L"COM1:", L"COM2:", nullptr, L"COM5:"};
    CCommDevice* device = kDevices[source] ? new CSerialDevice(kDevices[source]) : nullptr;
    return new CCommIO(source, device, TRUE);
}
} // namespace

CCommandExecutive* CCommandExecutive::GetInstance()
{
    return GetNamedSingleton(g_instance, L"CCommandExec", [] { return new CCommandExecutive; });
}

void CCommandExecutive::SetPortEcho(int source, BOOL on)
{
    if (CCommandExecutive* e = g_instance.load(std::memory_order_acquire))
        if (CCommIO* port = e->GetPort(source)) port->SetEcho(on);
}

// The constructor reads the factory once, so a call after the executive exists changes nothing.
void CCommandExecutive::SetPortFactory(PortFactory factory)
{
    g_portFactory.store(factory);
}

CCommandExecutive::CCommandExecutive()
{
    m_root = new CFolderElement(CString(L"Root"));
    m_bad = new CBadCommand;
    BuildTree();
    for (auto& f : m_current)
        f = m_root;
    // Port threads start here and wait on "CCommandExec" until this returns.
    PortFactory make = g_portFactory.load();
    if (!make) make = &MakeDefaultPort;
    for (int source = 0; source < COMM_PORT_COUNT; ++source)
        m_ports[source] = make(source);
    m_queueLock = CreateMutex(nullptr, FALSE, nullptr);
    m_lockMutex = CreateMutex(nullptr, FALSE, nullptr);
}

// Never destroyed in the program; kept for completeness.
CCommandExecutive::~CCommandExecutive()
{
    CloseHandle(m_queueLock);
    CloseHandle(m_lockMutex);
}

void CCommandExecutive::BuildTree()
{
    std::size_t count = 0;
    const CommandClassEntry* table = GetKeywordTable(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A class not built yet answers through the bad command.
        CCommand* command = table[i].create ? table[i].create() : m_bad;
        // All forms of an entry lead to the same command object, so any state it holds is shared
        // between them and between sources.
        for (const wchar_t* form : table[i].forms)
            if (form) AddCommand(CString(form), command);
    }
}

void CCommandExecutive::AddCommand(const CString& path, CCommand* command)
{
    RegisterCommand(m_root, path, command);
}

CCommand* CCommandExecutive::FindCommand(CRawCommand* raw)
{
    const int source = raw->GetPort();
    // An unknown source also gets the bad command, so the caller can run the result without a null
    // test.
    if (!IsValidSource(source)) return m_bad;
    return FindInTree(m_root, m_current[source], raw->GetKeyword(), m_bad);
}

CFolderElement* CCommandExecutive::GetCurrentFolder(int source) const
{
    return IsValidSource(source) ? m_current[source] : nullptr;
}

int CCommandExecutive::GetChannel(int source) const
{
    return IsValidSource(source) ? m_channel[source].load() : 0;
}

void CCommandExecutive::SetChannel(int source, int channel)
{
    if (IsValidSource(source)) m_channel[source].store(channel);
}

void CCommandExecutive::Submit(const CString& line, int source)
{
    SubmitText(line.str(), source);
}

void CCommandExecutive::SubmitText(std::wstring_view text, int source)
{
    if (!IsValidSource(source)) return;
    WaitForSingleObject(m_queueLock, INFINITE);
    // The line's text ends at a NUL, as a C string does: nothing behind it is run or
    // stored, so no NUL reaches a stored text.
    text = text.substr(0, FindInLine(text, L'\0'));
    m_line.Assign(text);
    m_line.MakeUpper();
    // Pieces are views into m_line; each is copied into its raw command.
    std::wstring_view rest = m_line.str();
    size_t p;
    while ((p = FindInLine(rest, L';')) != std::wstring_view::npos)
    {
        CRawCommand* raw = CRawCommand::Allocate();
        raw->ParseView(rest.substr(0, p));
        raw->SetPort(source);
        rest.remove_prefix(p + 1);
        // The last query of the line carries the flag that ends the reply line.
        raw->SetLast(FindInLine(rest, L'?') == std::wstring_view::npos ? TRUE : FALSE);
        Enqueue(raw);
    }
    CRawCommand* raw = CRawCommand::Allocate();
    raw->ParseView(rest);
    raw->SetPort(source);
    raw->SetLast(TRUE);
    Enqueue(raw);
    ProcessQueue();
    ReleaseMutex(m_queueLock);
}

void CCommandExecutive::Enqueue(CRawCommand* raw)
{
    m_queue.push_back(raw);
}

void CCommandExecutive::ProcessQueue()
{
    bool first = true;
    // A body may submit a line of its own (the lock is recursive): its pieces join the
    // end of the queue and run in this pass.
    while (m_queueHead < m_queue.size())
    {
        CRawCommand* raw = m_queue[m_queueHead];
        if (first && raw->GetPort() != COMM_PORT_LOCAL) CPowerManagement::OnRemoteActivity();
        first = false;
        ++m_queueHead;
        FindCommand(raw)->ExecuteCommand(raw);
        CRawCommand::Release(raw);
    }
    m_queue.clear();
    m_queueHead = 0;
}

CPortSink* CCommandExecutive::GetPortSink(int source) const
{
    return IsValidSource(source) ? m_ports[source] : nullptr;
}

CCommIO* CCommandExecutive::GetPort(int source) const
{
    return dynamic_cast<CCommIO*>(GetPortSink(source));
}

void CCommandExecutive::ReportPortError(int code)
{
    // Called from a port's reader outside any command, so the lock keeps this error from landing
    // in the middle of another port's line.
    WaitForSingleObject(m_queueLock, INFINITE);
    CCommand::ReportError(code);
    ReleaseMutex(m_queueLock);
}

// Takes ownership: the reply passes to the port, or is released here when there is none.
void CCommandExecutive::SendReply(CReply* reply)
{
    if (!reply) return;
    const int source = reply->GetPort();
    CPortSink* port = source == COMM_PORT_LOCAL ? nullptr : GetPortSink(source);
    if (port)
        port->QueueReply(reply);
    else
        CReply::Release(reply);
}

void CCommandExecutive::SendRaw(const char* text, int source, BOOL flush)
{
    if (!text) return;
    // Unlike SendReply, this does not leave out the front panel, whose port shows the text as a
    // hint.
    if (CPortSink* port = GetPortSink(source)) port->Write(text, flush);
}

void CCommandExecutive::HoldQueue()
{
    WaitForSingleObject(m_queueLock, INFINITE);
}

void CCommandExecutive::LetGoQueue()
{
    ReleaseMutex(m_queueLock);
}

// Separate from the queue lock, and Submit does not take it, so it holds back only those who also
// call Lock.
void CCommandExecutive::Lock()
{
    WaitForSingleObject(m_lockMutex, INFINITE);
}

void CCommandExecutive::Unlock()
{
    ReleaseMutex(m_lockMutex);
}

void SetILDebug(BOOL on)
{
    g_ilDebug.store(on);
}

BOOL GetILDebug()
{
    return g_ilDebug.load();
}

void ILInfo(const CString& message)
{
    if (!GetILDebug()) return;
    CString text;
    text.Format(L"IL_INFO: %s\r\n", message);
    CReply* reply = CReply::Allocate();
    reply->SetText(text);
    reply->SetLast(TRUE);
    reply->SetPort(COMM_PORT_COM1);
    reply->SetEcho(TRUE); // whichever port caused it: dropped first, as an error echo
    CCommandExecutive::GetInstance()->SendReply(reply);
}
