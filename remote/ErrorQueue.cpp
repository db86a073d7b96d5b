#include "remote/ErrorQueue.h"

CErrorQueue* CErrorQueue::GetInstance()
{
    static CErrorQueue* queue = new CErrorQueue;
    return queue;
}

void CErrorQueue::Push(CErrorReply* error)
{
    if (!error) return;
    if ((m_tail + 1) % kSlots == m_head)
    {
        CErrorReply::Release(m_ring[m_head]);
        m_ring[m_head] = nullptr;
        m_head = (m_head + 1) % kSlots;
    }
    m_ring[m_tail] = error;
    m_tail = (m_tail + 1) % kSlots;
}

CErrorReply* CErrorQueue::Pop(BOOL remove)
{
    CErrorReply* result;
    if (m_head == m_tail)
    {
        result = CErrorReply::Allocate();
        result->SetCode(0);
    }
    else if (remove)
    {
        result = m_ring[m_head];
        m_ring[m_head] = nullptr;
        m_head = (m_head + 1) % kSlots;
    }
    else
    {
        // The entry stays queued; giving it to a caller that releases it would put
        // it in the pool while the ring still holds it.
        result = CErrorReply::Allocate();
        result->SetCode(m_ring[m_head]->GetCode());
    }
    return result;
}
