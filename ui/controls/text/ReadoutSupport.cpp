/*
 * Chooses prefixes and builds the bounded texts that read-outs share, with a fallback for values
 * that cannot be shown.
 */
#include "ui/controls/text/ReadoutSupport.h"

#include <cmath>

namespace readout
{
int ScaleByFullScale(float& v, float f)
{
    if (!std::isfinite(f) || f == 0.0f) return -1;
    return CDataManager::ScaleToPrefixOf(f, v);
}
} // namespace readout

namespace readout
{
CString PrefixedUnit(int prefix, int unit)
{
    return CString(CDataManager::GetPrefixLetter(prefix)) + CDataManager::GetUnitShortName(unit);
}

CString FixedFour(float v)
{
    // Wider than "-999999.9999" is more than a label holds.
    constexpr int kMaxLength = 12;
    if (!std::isfinite(v)) return kNoReading;
    CString s;
    s.Format(L"%0.4f", static_cast<double>(v));
    // 1234567 prints as 12 characters and is kept; 12345678 needs 13 and gives the no-reading
    // text.
    return s.GetLength() > kMaxLength ? CString(kNoReading) : s;
}
} // namespace readout
