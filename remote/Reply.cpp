/*
 * Hands out and takes back pooled replies, clearing only the echo flag.
 */
#include "remote/Reply.h"

#include "remote/ObjectPool.h"

CReply* CReply::Allocate()
{
    CReply* reply = CObjectPool<CReply>::Allocate();
    reply->SetEcho(FALSE);
    return reply;
}

void CReply::Release(CReply* reply)
{
    CObjectPool<CReply>::Release(reply);
}
