#pragma once
// The executive as tests run it: no serial ports, a recording sink on sources
// 0, 1 and 3, echo and beep connected to test switches.
#include "remote/CommandExecutive.h"
#include "remote/PortSink.h"

#include <ostream>
#include <string>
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
// The executive, created on first use with the recording sinks.
CCommandExecutive* Executive();
RecordingSink& Sink(int source);
void ClearSinks();
void SetEcho(bool on);
int BeepCount();
int LastBeepMs();
// Empties the error queue.
void DrainErrors();
} // namespace remote_test
