#pragma once
// The "PM:TRIG" folder: external trigger input, edge and hold-off of the trigger
// hardware, start and stop conditions, stop value and time, and the trigger state.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CTrigExt)
ZE_DECLARE_COMMAND(CTrigEdge)
ZE_DECLARE_COMMAND(CTrigHoldoff)
ZE_DECLARE_COMMAND(CTrigStart)
ZE_DECLARE_COMMAND(CTrigStop)
ZE_DECLARE_COMMAND(CTrigState)
ZE_DECLARE_COMMAND(CTrigStopValue)
ZE_DECLARE_COMMAND(CTrigStopTime)
