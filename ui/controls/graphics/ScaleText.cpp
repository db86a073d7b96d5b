/*
 * Counts integer digits by raising a limit tenfold: n = 4 and x = 123.4 give three digits, hence
 * one decimal.
 */
#include "ui/controls/graphics/ScaleText.h"

#include <cmath>

namespace scale_text
{
int DecimalsFor(int n, double x)
{
    const double a = std::fabs(x);
    int k = 1;
    double limit = 10.0;
    while (k < n && !(a < limit))
        ++k, limit *= 10.0;
    return n - k;
}
} // namespace scale_text
