#pragma once
// The "PM:DS" folder: the data store of the source's channel.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CBuffer)
ZE_DECLARE_COMMAND(CBufferEnable)
ZE_DECLARE_COMMAND(CBufferSize)
ZE_DECLARE_COMMAND(CBufferInterval)
ZE_DECLARE_COMMAND(CBufferClear)
ZE_DECLARE_COMMAND(CBufferCount)
ZE_DECLARE_COMMAND(CBufferUnits)
ZE_DECLARE_COMMAND(CBufferSave)
ZE_DECLARE_COMMAND(CBufferGet)
ZE_DECLARE_COMMAND(CBufferStart)
ZE_DECLARE_COMMAND(CBufferStop)

// The samples that a "PM:DS:GET" parameter selects from a store of count samples,
// numbered from 1 (the oldest); FALSE when the selection is out of range.
BOOL SelectStoreRange(const CString& token, unsigned int count, unsigned int& first,
                      unsigned int& last);
