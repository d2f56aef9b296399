/*
 * Converts between kelvin and the display unit by adding or subtracting one offset, which also
 * picks the unit's symbol: 300 K with -273.15 shows as 26.85.
 */
#include "common/temperature_unit.h"

namespace kt::common {

std::optional<double> OffsetOfUnitCode(int unitCode) {
    if (unitCode == 0) return kKelvinOffset;
    if (unitCode == 1) return kCelsiusOffset;
    return std::nullopt;
}

bool IsKelvin(double temperatureOffset) {
    // Compared exactly, so any offset other than 0 counts as Celsius.
    return temperatureOffset == kKelvinOffset;
}

std::string UnitSymbol(double temperatureOffset) {
    return IsKelvin(temperatureOffset) ? "K" : "°C";
}

std::string BracketedUnit(double temperatureOffset) {
    return "[" + UnitSymbol(temperatureOffset) + "]";
}

double KelvinToDisplay(double kelvin, double temperatureOffset) {
    return kelvin + temperatureOffset;
}

double DisplayToKelvin(double value, double temperatureOffset) {
    return value - temperatureOffset;
}

} // namespace kt::common
