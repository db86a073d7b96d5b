/*
 * Answers both queries by table lookup, with the detector type as row and the mode as column. The
 * two tables are independent: IsUnitOffered does not ask whether the mode itself is offered.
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
constexpr unsigned kW = U(2);
// Bits 0, 2, 3 and 6 give 1 + 4 + 8 + 64 = 77.
constexpr unsigned kPower = U(0) | U(2) | U(3) | U(6);
constexpr unsigned kEnergy = U(4) | U(5);
constexpr unsigned kRms = U(0) | U(2) | U(3);
constexpr unsigned kPhoto = U(1) | U(2) | U(3) | U(6) | U(11);
constexpr unsigned kPyro = U(1) | U(4) | U(5);
constexpr unsigned kFamily5 = U(1) | U(2) | U(3) | U(6);

// Column 0 holds kW in every row, so type 1 accepts unit 2 in mode 0 although kModes does not
// offer it that mode.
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
    // Checked before the lookup and the shift, as a negative shift count is undefined.
    if (detectorType < 0 || detectorType >= kDetectorTypes || mode < 0 || mode >= kModeNumbers ||
        unit < 0 || unit >= kUnitCodes)
        return false;
    // Type 2, mode 1, unit 11 tests bit 11 of kPhoto and is true; type 1 tests kPower there and is
    // false.
    return (kUnits[detectorType][mode] & (1u << unit)) != 0;
}
