#pragma once
// Number formatting shared by the graphics: how many decimals leave n significant digits.

namespace scale_text
{
// n minus the integer digits of |x| (1 below 10), never below 0. Not a number counts as
// having n digits.
int DecimalsFor(int n, double x);
} // namespace scale_text
