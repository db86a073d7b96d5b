#pragma once
// Which measurement modes each detector type offers, and which units each type offers
// in each mode; and the rules that group the modes. Commands check against these; the
// mode and unit menus list from them; the measurement thread picks its work by them.
#include "datamap/DataTypes.h"

constexpr int kDetectorTypes = 6; // 0 none, families 1..5
constexpr int kModeNumbers = 9;   // 0 none, 1..8
constexpr int kUnitCodes = kUnitTypeCount;

// False for any index outside the tables.
bool IsModeOffered(int detectorType, int mode);
bool IsUnitOffered(int detectorType, int mode, int unit);

// A mode with its own handling in the measurement thread (1..8).
constexpr bool IsMeasurementMode(int mode) { return mode >= MODE_CW_CONTINUOUS && mode <= MODE_RMS; }

// Modes that read an energy: the integration and the pulse modes.
constexpr bool IsEnergyMode(int mode)
{
    return mode == MODE_CW_INTEGRATE || mode == MODE_PULSE_CONTINUOUS || mode == MODE_PULSE_SINGLE;
}

// Modes that deliver one reading and wait to be armed again.
constexpr bool IsSingleShotMode(int mode)
{
    return mode == MODE_CW_SINGLE || mode == MODE_PKPK_SINGLE || mode == MODE_PULSE_SINGLE;
}

// Modes that measure on the pulse input.
constexpr bool IsPulseMode(int mode) { return mode == MODE_PULSE_CONTINUOUS || mode == MODE_PULSE_SINGLE; }

// The unit a mode falls back to when the one in force is not offered: J for the
// energy modes, else W.
constexpr enumUnitType FallbackUnit(int mode) { return IsEnergyMode(mode) ? UNITS_JOULES : UNITS_WATTS; }

// The highest range of an amplifier mode: the voltage amplifier has six ranges, the
// current amplifier eight.
constexpr int HighestRange(int ampMode) { return ampMode == I2C_AMP_VOLTAGE ? 5 : 7; }

// The unit a zero offset is kept in for readings in a unit: W for dBm.
constexpr enumUnitType OffsetUnitOf(int unit)
{
    return unit == UNITS_DBM ? UNITS_WATTS : static_cast<enumUnitType>(unit);
}
