#pragma once
// The one object every command line passes through: it owns the keyword tree, the
// port objects, the queue of parsed commands and the per-source state. A line is
// split, parsed and executed at once on the caller's thread under the queue lock.
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"
#include "remote/CommandTree.h"
#include "remote/PortSink.h"

#include <atomic>
#include <vector>

class CCommand;
class CCommIO;
class CRawCommand;
class CReply;

enum enumCommPort
{
    COMM_PORT_COM1 = 0,
    COMM_PORT_COM2 = 1,
    COMM_PORT_LOCAL = 2,
    COMM_PORT_BLUETOOTH = 3,
};
constexpr int COMM_PORT_COUNT = 4;

class CCommandExecutive
{
public:
    // Created on the first call, under the named mutex "CCommandExec".
    static CCommandExecutive* GetInstance();
    virtual ~CCommandExecutive();

    // Makes the port object of a source (null: none). Set before the first
    // GetInstance; by default the ports are CCommIO objects on "COM1:", "COM2:",
    // the front panel and "COM5:". Tests and the benchmark run without ports.
    using PortFactory = CPortSink* (*)(int source);
    static void SetPortFactory(PortFactory factory);

    // Upper-cases the line, splits it at ';', parses and runs every piece.
    void Submit(const CString& line, int source);
    // The same for a line the caller holds as text.
    void SubmitText(std::wstring_view line, int source);
    // Hands the reply to its port; replies to the front panel are dropped.
    void SendReply(CReply* reply);
    // Raw 8-bit output straight into the port's buffer; no ',' or CR LF added.
    void SendRaw(const char* text, int source, BOOL flush);
    CPortSink* GetPortSink(int source) const;
    // The port object of a source; null when it has none (or a test's sink is there).
    CCommIO* GetPort(int source) const;
    // The data map's echo setter: sets the echo flag of the source's port. Before the
    // executive exists there is no port to tell (and none is made).
    static void SetPortEcho(int source, BOOL on);

    // An error a port finds outside any command (a line longer than the port takes),
    // reported under the queue lock like a command's.
    void ReportPortError(int code);

    // The queue lock held around several submits of one caller (it is recursive).
    void HoldQueue();
    void LetGoQueue();

    // Taken by the save-to-flash thread around its own submit.
    void Lock();
    void Unlock();

    void AddCommand(const CString& path, CCommand* command);
    // Never null: the bad command when nothing matches.
    CCommand* FindCommand(CRawCommand* raw);

    CFolderElement* GetRoot() const { return m_root; }
    CCommand* GetBadCommand() const { return m_bad; }
    CFolderElement* GetCurrentFolder(int source) const;

    // Current channel of a source (0 A, 1 B); "PM:CHAN" sets it.
    int GetChannel(int source) const;
    void SetChannel(int source, int channel);

    static bool IsValidSource(int source) { return source >= 0 && source < COMM_PORT_COUNT; }

private:
    CCommandExecutive();
    void BuildTree();
    // Submit's steps, run with the queue lock held: the raw-command pool and the queue
    // are touched by one thread at a time.
    void Enqueue(CRawCommand* raw);
    void ProcessQueue();

    CFolderElement* m_root = nullptr;
    CCommand* m_bad = nullptr;
    CPortSink* m_ports[COMM_PORT_COUNT] = {};
    // First in, first out: taken from m_queueHead on; storage is kept between lines.
    std::vector<CRawCommand*> m_queue;
    size_t m_queueHead = 0;
    // The upper-cased line being split; its storage is kept between lines.
    CString m_line;
    HANDLE m_queueLock = nullptr;
    HANDLE m_lockMutex = nullptr;

    CFolderElement* m_current[COMM_PORT_COUNT] = {};
    std::atomic<int> m_channel[COMM_PORT_COUNT] = {};
};

// Debug lines "IL_INFO: ..." to "COM1:" while the IL debug flag is set.
void ILInfo(const CString& message);
void SetILDebug(BOOL on);
BOOL GetILDebug();
