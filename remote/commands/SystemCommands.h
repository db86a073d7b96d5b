#pragma once
// Instrument-level commands of the root folder, the display commands of "DISP" and the
// diagnostic commands of "OP".
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CStarCAL)
ZE_DECLARE_COMMAND(CStarIDN)
ZE_DECLARE_COMMAND(CStarRCL)
ZE_DECLARE_COMMAND(CStarRST)
ZE_DECLARE_COMMAND(CStarSAV)
ZE_DECLARE_COMMAND(CStarSTB)
ZE_DECLARE_COMMAND(CAddress)
ZE_DECLARE_COMMAND(CBeep)
ZE_DECLARE_COMMAND(CBuild)
ZE_DECLARE_COMMAND(CDelay)
ZE_DECLARE_COMMAND(CEcho)
ZE_DECLARE_COMMAND(CEquipment)
ZE_DECLARE_COMMAND(CErrors)
ZE_DECLARE_COMMAND(CErrorstring)
ZE_DECLARE_COMMAND(CSystemConfig)
ZE_DECLARE_COMMAND(CMemStats)
ZE_DECLARE_COMMAND(CEsc)
ZE_DECLARE_COMMAND(CLocal)
ZE_DECLARE_COMMAND(CBright)
ZE_DECLARE_COMMAND(CDispChan)
ZE_DECLARE_COMMAND(CDispRemErr)
ZE_DECLARE_COMMAND(CDispScreen)
ZE_DECLARE_COMMAND(FPGA_Verion)
ZE_DECLARE_COMMAND(CWiggle)

// The longest wait DELAY accepts, in milliseconds: it holds the executive's lock, so
// every other source waits as long.
constexpr long kMaxDelayMs = 10000;
