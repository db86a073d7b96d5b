#pragma once
// What the executive needs of the port object of a source: a queue for replies
// and a buffered raw write. The port class implements it; a test (or a build with
// no ports) can put its own in place.
#include "platform/kernel/Types.h"

class CReply;

class CPortSink
{
public:
    virtual ~CPortSink() = default;
    // Takes the reply; it goes back to the pool once written.
    virtual void QueueReply(CReply* reply) = 0;
    // 8-bit text into the output buffer, written out when flush is set.
    virtual void Write(const char* text, BOOL flush) = 0;
};
