#pragma once
#include <string>

namespace zy {

// Texts of numbers for labels, the same in every locale.

// Shortest general notation with at most 7 significant digits: whole values have no decimal point
// ("1800"), others no trailing zeros ("37.5"). From 1E+07 up and below 1E-04 the exponent form is
// used, with an upper-case E, a sign and at least two digits ("1.234568E+07", "1E-05"). Negative
// zero reads "0"; the non-finite values read "NaN", "Infinity" and "-Infinity".
std::string formatNumber(double v);
std::string formatInt(long long v);

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), whatever the FPU rounding mode.
// These two saturate at the long long limits and give 0 for NaN.
long long roundHalfEven(double v);
long long ceilToInt(double v);

}  // namespace zy
