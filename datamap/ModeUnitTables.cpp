/*
 * Answers from constant tables whether a detector type offers a mode, and a unit in that mode; the
 * two tables are consulted separately, so a yes to a unit does not mean that the mode is offered.
 */
#include "datamap/ModeUnitTables.h"

namespace
{
using Row = unsigned char[kModeNumbers];

const Row kModes[kDetectorTypes] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0}, // none: only mode 0
    {0, 1, 1, 1, 1, 1, 0, 0, 1}, // 1
    {0, 1, 1, 1, 0, 0, 0, 0, 0}, // 2
    {0, 0, 0, 0, 0, 0, 1, 1, 0}, // 3
    {0, 1, 1, 1, 1, 1, 0, 0, 1}, // 4
    {0, 1, 1, 1, 0, 0, 0, 0, 0}, // 5
};

// Unit sets as bit masks over the unit codes (bit n: unit n).
constexpr unsigned U(int u) { return 1u << u; }
constexpr unsigned kW = U(UNITS_WATTS);
constexpr unsigned kPower = U(UNITS_AMPS) | U(UNITS_WATTS) | U(UNITS_WATTS_CM2) | U(UNITS_DBM);
constexpr unsigned kEnergy = U(UNITS_JOULES) | U(UNITS_JOULES_CM2);
constexpr unsigned kRms = U(UNITS_AMPS) | U(UNITS_WATTS) | U(UNITS_WATTS_CM2);
constexpr unsigned kPhoto =
    U(UNITS_VOLTS) | U(UNITS_WATTS) | U(UNITS_WATTS_CM2) | U(UNITS_DBM) | U(UNITS_SUN);
constexpr unsigned kPyro = U(UNITS_VOLTS) | U(UNITS_JOULES) | U(UNITS_JOULES_CM2);
constexpr unsigned kFamily5 = U(UNITS_VOLTS) | U(UNITS_WATTS) | U(UNITS_WATTS_CM2) | U(UNITS_DBM);

// Rows are detector types, columns are modes, and 0 offers no unit. Column 0 holds watts for every
// type, although kModes offers mode 0 to type 0 alone.
const unsigned kUnits[kDetectorTypes][kModeNumbers] = {
    //  0    1        2        3        4        5       6      7      8
    {kW, 0, 0, 0, 0, 0, 0, 0, 0},
    {kW, kPower, kPower, kEnergy, kPower, kPower, 0, 0, kRms},
    {kW, kPhoto, kPhoto, kEnergy, 0, 0, 0, 0, 0},
    {kW, 0, 0, 0, 0, 0, kPyro, kPyro, 0},
    {kW, kPower, kPower, kEnergy, kPower, kPower, 0, 0, kRms},
    {kW, kFamily5, kFamily5, kEnergy, 0, 0, 0, 0, 0},
};
} // namespace

bool IsModeOffered(int detectorType, int mode)
{
    if (detectorType < 0 || detectorType >= kDetectorTypes || mode < 0 || mode >= kModeNumbers)
        return false;
    return kModes[detectorType][mode] != 0;
}

bool IsUnitOffered(int detectorType, int mode, int unit)
{
    if (detectorType < 0 || detectorType >= kDetectorTypes || mode < 0 || mode >= kModeNumbers ||
        unit < 0 || unit >= kUnitCodes)
        return false;
    // The range check above also keeps the shift valid, since a negative or too large shift count
    // is undefined. Type 3 in mode 6 has kPyro, so volts pass and watts do not.
    return (kUnits[detectorType][mode] & (1u << unit)) != 0;
}
