#pragma once
// The controller keeps every temperature in kelvin; the display unit is kelvin or degrees
// Celsius, carried through the program as an offset added to kelvin (0 or -273.15).

#include <optional>
#include <string>

namespace kt::common {

inline constexpr double kKelvinAtZeroCelsius = 273.15;
inline constexpr double kKelvinOffset = 0;
inline constexpr double kCelsiusOffset = -kKelvinAtZeroCelsius;

// The display offset of the controller's unit code (0 kelvin, 1 degrees Celsius); none for a
// code the controller does not define, which must not turn into a made-up offset.
std::optional<double> OffsetOfUnitCode(int unitCode);

bool IsKelvin(double temperatureOffset);
// "K" or "°C".
std::string UnitSymbol(double temperatureOffset);
// "[K]" or "[°C]".
std::string BracketedUnit(double temperatureOffset);

double KelvinToDisplay(double kelvin, double temperatureOffset);
double DisplayToKelvin(double value, double temperatureOffset);

} // namespace kt::common
