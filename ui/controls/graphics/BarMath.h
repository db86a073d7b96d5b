#pragma once
// Scale arithmetic of the graphics, guarded where it divides or converts to pixels: an
// empty span or a reading that is not a finite number never reaches either.
#include <cmath>
#include <limits>

namespace bar_math
{
// Whether [lo, hi] can be divided by: a finite, non-zero span.
inline bool UsableSpan(double lo, double hi)
{
    const double span = hi - lo;
    return std::isfinite(span) && span != 0.0;
}

// Where x lies along [lo, hi], limited to [0, 1]. Not a number, and any x over an unusable
// span, gives 0 (the empty end); an infinite x gives the end it points to.
inline double Fraction(double x, double lo, double hi)
{
    if (std::isnan(x) || !UsableSpan(lo, hi)) return 0.0;
    const double span = hi - lo;
    if (std::isinf(x)) return (x > 0) == (span > 0) ? 1.0 : 0.0;
    const double f = (x - lo) / span;
    return f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
}

// Truncation toward zero, as a cast, kept inside what an int holds; not a number gives 0.
inline int ToPixel(double v)
{
    constexpr double kLimit = 1 << 24; // far beyond any screen, well inside an int
    if (std::isnan(v)) return 0;
    if (v > kLimit) v = kLimit;
    if (v < -kLimit) v = -kLimit;
    return static_cast<int>(v);
}
} // namespace bar_math
