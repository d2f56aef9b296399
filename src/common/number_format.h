#pragma once
// Number formats of the texts the program shows. Non-finite values come out as "NAN", "INF"
// and "-INF", so degenerate coefficients are listed rather than hidden.

#include <string>

namespace kt::common {

// "0.000000e+00": six decimals, signed exponent of at least two digits.
std::string FormatScientific(double value);
// "0.00", "0.000000", "0": fixed decimals.
std::string FormatFixed(double value, int decimals);
// Shortest plain form with up to 15 significant digits.
std::string FormatGeneral(double value);

} // namespace kt::common
