#pragma once
// Production and service commands: instrument serial number and model ("MFG"), the
// state of "COM1:", physical memory ("MEM"), board and program versions, and the
// debug channel.
#include "platform/serial/Serial.h"
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CMfgInstrSerNum)
ZE_DECLARE_COMMAND(CMfgInstrModel)
ZE_DECLARE_COMMAND(CMfgComstat)
ZE_DECLARE_COMMAND(CMemoryRead)
ZE_DECLARE_COMMAND(CMemoryWrite)
ZE_DECLARE_COMMAND(CDigBdVersion)
ZE_DECLARE_COMMAND(CAmpBdVersion)
ZE_DECLARE_COMMAND(EnableIlDebug)
ZE_DECLARE_COMMAND(AppVersion)

// The port-state text of the COMSTAT query: a blank, one line per error flag set,
// then the status lines.
CString FormatComStat(DWORD errors, const COMSTAT& status);
