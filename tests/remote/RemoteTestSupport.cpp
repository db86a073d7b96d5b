/*
 * Runs the remote command executive without serial ports: each source but the front panel gets a
 * recording sink, and tests submit lines, then take back the replies, raw output and errors.
 * Executive installs the sink factory and the beep hook before the executive is created, so tests
 * have to reach it through that function first. What a sink records lives in a parallel array
 * guarded by a mutex per source, since port threads may write while a test reads. RunLine and
 * ExpectLines are built on these parts.
 */
#include "RemoteTestSupport.h"
#include "remote/CommandTree.h"

#include "datamap/DataManager.h"
#include "remote/Command.h"
#include "remote/ErrorQueue.h"
#include "platform/fs/FileSystem.h"
#include "remote/Reply.h"

#include <atomic>
#include <unistd.h>
#include <gtest/gtest.h>
#include <mutex>

namespace
{
// What one sink has recorded. The mutex guards replies and raw; forward is atomic because it is
// read before the lock is taken.
struct SinkState
{
    std::atomic<CPortSink*> forward{nullptr};
    std::mutex mutex;
    std::vector<SentReply> replies;
    std::string raw;
};

// Never destroyed: port threads may still write to them while the process exits.
RecordingSink* const g_sinks = new RecordingSink[COMM_PORT_COUNT];
SinkState* const g_state = new SinkState[COMM_PORT_COUNT];
std::atomic<int> g_beeps{0};
std::atomic<int> g_lastBeep{0};

// Finds the state by the sink's position in g_sinks, so it is valid just for sinks of that array;
// a RecordingSink made elsewhere has no state.
SinkState& StateOf(const RecordingSink* s)
{
    return g_state[s - g_sinks];
}

CPortSink* MakeSink(int source)
{
    // The front panel has no port: its replies are dropped.
    return source == COMM_PORT_LOCAL ? nullptr : &g_sinks[source];
}
} // namespace

void PrintTo(const SentReply& r, std::ostream* os)
{
    *os << '"' << CString(r.text).ToUtf8() << '"' << (r.last ? " last" : "");
}

// Takes over the reply: it is either passed on with its ownership to the forward port or copied
// and released here.
void RecordingSink::QueueReply(CReply* reply)
{
    SinkState& s = StateOf(this);
    if (CPortSink* f = s.forward.load()) return f->QueueReply(reply);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.replies.push_back({reply->GetText().str(), reply->GetLast() != 0});
    }
    CReply::Release(reply);
}

// Recording ignores flush; the text is appended as it comes, so several writes join into one
// string.
void RecordingSink::Write(const char* text, BOOL flush)
{
    SinkState& s = StateOf(this);
    if (CPortSink* f = s.forward.load()) return f->Write(text, flush);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.raw += text;
}

void RecordingSink::ForwardTo(CPortSink* port)
{
    StateOf(this).forward.store(port);
}

// Swapping under the lock takes the list and empties it in one step, so a reply arriving meanwhile
// is kept for the next call.
std::vector<SentReply> RecordingSink::TakeReplies()
{
    SinkState& s = StateOf(this);
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<SentReply> r;
    r.swap(s.replies);
    return r;
}

std::string RecordingSink::TakeRaw()
{
    SinkState& s = StateOf(this);
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string r;
    r.swap(s.raw);
    return r;
}

namespace remote_test
{
CCommandExecutive* Executive()
{
    // The static initializer runs once, even with several threads. The factory has to be set
    // before GetInstance, which makes the executive with its sinks.
    static CCommandExecutive* e = []
    {
        CCommandExecutive::SetPortFactory(&MakeSink);
        CCommand::SetErrorBeepForTest(
            [](DWORD ms)
            {
                ++g_beeps;
                g_lastBeep = static_cast<int>(ms);
            });
        return CCommandExecutive::GetInstance();
    }();
    return e;
}

// The search starts at the root. An unknown path yields the bad command object, which is turned
// into null here.
CCommand* RegisteredCommand(const wchar_t* path)
{
    CCommandExecutive* e = Executive();
    CFolderElement* current = e->GetRoot();
    CCommand* c = FindInTree(e->GetRoot(), current, CString(path), e->GetBadCommand());
    return c == e->GetBadCommand() ? nullptr : c;
}

RecordingSink& Sink(int source)
{
    return g_sinks[source];
}

void ClearSinks()
{
    for (RecordingSink* s = g_sinks; s != g_sinks + COMM_PORT_COUNT; ++s)
    {
        s->TakeReplies();
        s->TakeRaw();
    }
}

void SetEcho(bool on)
{
    CDataManager::GetInstance()->SetEcho(on ? 1 : 0);
}
int BeepCount()
{
    return g_beeps.load();
}
int LastBeepMs()
{
    return g_lastBeep.load();
}

// Pop hands the entry over, so it has to be released here.
void DrainErrors()
{
    CErrorQueue* q = CErrorQueue::GetInstance();
    while (q->GetCount() > 0)
        CErrorReply::Release(q->Pop(TRUE));
}
} // namespace remote_test

namespace remote_test
{
std::filesystem::path FreshDataFolder(const std::string& name, const char* drive)
{
    // The process id keeps test programs running side by side apart. Within one process a second
    // call with the same name deletes the first folder and its contents.
    auto dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / drive);
    platform::fs::SetDataRoot(dir);
    return dir;
}

std::vector<int> TakeErrors()
{
    std::vector<int> errors;
    while (CErrorQueue::GetInstance()->GetCount() > 0)
    {
        CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
        errors.push_back(e->GetCode());
        CErrorReply::Release(e);
    }
    return errors;
}

std::pair<std::vector<std::wstring>, std::vector<int>> RunLine(const wchar_t* line, int source,
                                                               int replySource)
{
    // The replies are read straight after Submit. The error queue is shared by the sources, so
    // errors raised by another thread meanwhile are returned too.
    Executive()->Submit(CString(line), source);
    std::vector<std::wstring> replies;
    for (auto& r : Sink(replySource < 0 ? source : replySource).TakeReplies())
        replies.push_back(r.text);
    return {replies, TakeErrors()};
}

// Nothing is cleared beforehand: replies or errors still waiting would be charged to the first
// line.
void ExpectLines(const std::vector<LineCase>& cases, int source)
{
    for (const LineCase& c : cases)
    {
        auto [replies, errors] = RunLine(c.line, source);
        EXPECT_EQ(replies, c.replies) << CString(c.line).ToUtf8();
        EXPECT_EQ(errors, c.errors) << CString(c.line).ToUtf8();
    }
}
} // namespace remote_test
