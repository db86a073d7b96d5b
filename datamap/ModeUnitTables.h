#pragma once
// Which measurement modes each detector type offers, and which units each type offers
// in each mode. Commands check against these; the mode and unit menus list from them.

constexpr int kDetectorTypes = 6; // 0 none, families 1..5
constexpr int kModeNumbers = 9;   // 0 none, 1..8
constexpr int kUnitCodes = 12;

// False for any index outside the tables.
bool IsModeOffered(int detectorType, int mode);
bool IsUnitOffered(int detectorType, int mode, int unit);
