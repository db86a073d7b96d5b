#pragma once
// The "PM" folder's analog and digital filters, analog output and impedance, store
// statistics, reference value and detector temperature of the source's channel.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CAnalFilt)
ZE_DECLARE_COMMAND(CDigFilt)
ZE_DECLARE_COMMAND(CAnalogOut)
ZE_DECLARE_COMMAND(CAnalogImpedance)
ZE_DECLARE_COMMAND(CStatsMax)
ZE_DECLARE_COMMAND(CStatsMin)
ZE_DECLARE_COMMAND(CStatsMaxMin)
ZE_DECLARE_COMMAND(CStatsMean)
ZE_DECLARE_COMMAND(CStatsSDev)
ZE_DECLARE_COMMAND(CStatsTypeSelection)
ZE_DECLARE_COMMAND(CStatsClear)
ZE_DECLARE_COMMAND(CRefValue)
ZE_DECLARE_COMMAND(CRefStore)
ZE_DECLARE_COMMAND(CDetTemp)

// Takes v as the channel's reference in its present unit, with the scaled value and
// prefix the relative read-outs show.
void SetReference(int ch, float v);
