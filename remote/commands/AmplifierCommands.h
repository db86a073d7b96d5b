#pragma once
// Direct access to the analog board of the source's channel: amplifier mode and port
// expanders ("PM:AMP"), and identity, trims, gains, pulse gain, calibration steps and
// EEPROM ("PM:CAL"), the tools of board test and calibration.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CAmpMode)
ZE_DECLARE_COMMAND(CAmpU22)
ZE_DECLARE_COMMAND(CAmpU23)
ZE_DECLARE_COMMAND(CAmpU25)
ZE_DECLARE_COMMAND(CAmpU26)
ZE_DECLARE_COMMAND(CABdPartNum)
ZE_DECLARE_COMMAND(CABdRevNum)
ZE_DECLARE_COMMAND(CABdSerNum)
ZE_DECLARE_COMMAND(CABdCalDate)
ZE_DECLARE_COMMAND(CABdCalState)
ZE_DECLARE_COMMAND(CABdCalReady)
ZE_DECLARE_COMMAND(CABdTrimU54A)
ZE_DECLARE_COMMAND(CABdTrimU54B)
ZE_DECLARE_COMMAND(CABdVoltAmp)
ZE_DECLARE_COMMAND(CABdCurrAmp)
ZE_DECLARE_COMMAND(AnalogCardEEpromRead)
ZE_DECLARE_COMMAND(CABdCalSave)
ZE_DECLARE_COMMAND(CABdCalWriteAllAnalogEeprom)
ZE_DECLARE_COMMAND(CABdCalData)
ZE_DECLARE_COMMAND(CABdADC)
ZE_DECLARE_COMMAND(CABdCalDflt)
ZE_DECLARE_COMMAND(CPlsCalGain)
