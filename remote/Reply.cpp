/*
 * Lends replies from the shared pool and takes them back.
 */
#include "remote/Reply.h"

#include "remote/ObjectPool.h"

CReply* CReply::Allocate()
{
    return CObjectPool<CReply>::Allocate();
}

void CReply::Release(CReply* reply)
{
    CObjectPool<CReply>::Release(reply);
}
