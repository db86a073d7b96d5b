#pragma once
// The instrument's error queue: a ring of five slots that keeps the four newest
// errors. Used only inside command bodies, under the executive's queue lock.
#include "platform/kernel/Types.h"
#include "remote/ErrorReply.h"

class CErrorQueue
{
public:
    static CErrorQueue* GetInstance();
    virtual ~CErrorQueue() = default;

    // Stores the error; when four are held the oldest goes back to the pool first.
    void Push(CErrorReply* error);
    // The oldest error, taken out of the queue when remove is TRUE. Never null: an
    // empty queue gives a fresh object with code 0. The caller always releases the
    // result, so a look without removal hands out a copy.
    CErrorReply* Pop(BOOL remove);

    int GetCount() const { return (m_tail + kSlots - m_head) % kSlots; }

    static constexpr int kSlots = 5;

private:
    CErrorQueue() = default;

    CErrorReply* m_ring[kSlots] = {};
    int m_head = 0;
    int m_tail = 0;
};
