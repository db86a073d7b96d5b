#pragma once
// The executive as tests run it: no serial ports, a recording sink on sources
// 0, 1 and 3, echo and beep connected to test switches.
#include "remote/CommandExecutive.h"
#include "remote/PortSink.h"

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct SentReply
{
    std::wstring text;
    bool last;
    bool operator==(const SentReply&) const = default;
};

void PrintTo(const SentReply& r, std::ostream* os);

class RecordingSink : public CPortSink
{
public:
    void QueueReply(CReply* reply) override;
    void Write(const char* text, BOOL flush) override;
    // What arrived since the last call, and forgets it.
    std::vector<SentReply> TakeReplies();
    std::string TakeRaw();
    // Hands everything on to another port instead of recording it (null: record).
    void ForwardTo(CPortSink* port);
};

namespace remote_test
{
// The executive, created on first use with the recording sinks; its commands are the
// keyword table's, as in the program.
CCommandExecutive* Executive();
// The command the executive runs for a full keyword path ("PM:STREAM"), or null.
CCommand* RegisteredCommand(const wchar_t* path);
RecordingSink& Sink(int source);
void ClearSinks();
void SetEcho(bool on);
int BeepCount();
int LastBeepMs();
// A new data folder of this process under the temp folder, with one drive folder
// ("Flash" or "Hard Disk"), made the data root.
std::filesystem::path FreshDataFolder(const std::string& name, const char* drive = "Flash");
// Empties the error queue.
void DrainErrors();
// The errors queued so far, oldest first; the queue is left empty.
std::vector<int> TakeErrors();
// Submits a line from a source: the replies it left on replySource (-1: the source's own)
// and the errors it queued.
std::pair<std::vector<std::wstring>, std::vector<int>> RunLine(const wchar_t* line,
                                                               int source = COMM_PORT_COM2,
                                                               int replySource = -1);
struct LineCase
{
    const wchar_t* line;
    std::vector<std::wstring> replies;
    std::vector<int> errors;
};
// Runs each line from the source and expects its replies and errors.
void ExpectLines(const std::vector<LineCase>& cases, int source = COMM_PORT_COM2);

struct Overlap
{
    int failedLines = 0; // lines that left a reply or an error
    int reads = 0;       // calls of read made meanwhile
};
// A host on COM2 sends the two lines in turn, count in all (the last is lines[1] when
// count is even), from a thread of its own while this thread calls read over and over,
// as another of the program's threads would.
template <class Read>
Overlap SendWhileReading(const wchar_t* const (&lines)[2], int count, Read read)
{
    std::atomic<bool> done{false};
    Overlap o;
    std::thread host(
        [&]
        {
            for (int i = 0; i < count; ++i)
            {
                auto [replies, errors] = RunLine(lines[i % 2]);
                o.failedLines += !replies.empty() || !errors.empty();
            }
            done = true;
        });
    while (!done)
    {
        read();
        ++o.reads;
    }
    host.join();
    return o;
}
} // namespace remote_test
