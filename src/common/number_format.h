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

// The shortest text that reads back as the same number of the value's own type: a float
// measured by the controller keeps its own digits ("298.15", not the "298.1499938964844"
// of the double it widens to). Files and exports write numbers this way.
std::string FormatShortest(double value);
std::string FormatShortest(float value);
// The double that `value`'s shortest float text reads as: what a float is worth once it is
// handed to code that takes doubles and prints them to 15 or more digits.
double ShortestDouble(float value);

} // namespace kt::common
