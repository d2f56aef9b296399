#pragma once
// The physics behind one channel of the virtual controller: a TEC between a heat sink at
// ambient temperature and a small load with its thermal mass and losses, and the sensor
// on the load whose resistance follows the channel's conversion function.

#include <array>
#include <cstdint>

namespace kt::sim {

constexpr double kAmbientK = 298.15;

class ThermalPlant {
public:
    // Drives the TEC with `volts` (positive cools the load) for `seconds`.
    void Step(double volts, double seconds);

    double loadTemperature() const { return load_; } // [K]
    double current() const { return current_; }      // [A], negative while heating
    void setLoadTemperature(double kelvin) { load_ = kelvin; }

    // Module data, also what the Z-meter finds.
    static constexpr double kSeebeck = 0.05;         // [V/K]
    static constexpr double kResistance = 2.0;       // [Ohm]
    static constexpr double kConductance = 0.5;      // [W/K] through the module
    static constexpr double kHeatCapacity = 4.0;     // [J/K] of the load
    static constexpr double kLossConductance = 0.04; // [W/K] from the load to the room

private:
    double load_ = kAmbientK;
    double current_ = 0;
};

// The channel's conversion between sensor resistance and temperature: function 5 is the
// fifth-degree polynomial T(R), function 3 the Steinhart and Hart equation
// 1/T = A + B ln R + C ln³R.
struct SensorFunction {
    std::uint8_t function = 5;
    // Platinum 1000 Ohm, 3.85E-03.
    std::array<float, 6> coefficients{34.6184f,       0.2031834f,   6.715181e-05f,
                                      -4.899303e-08f, 2.05655e-11f, -3.376398e-15f};

    double TemperatureAt(double ohms) const; // [K]
    // The resistance the sensor shows at `kelvin` [Ohm]; 0 when the function never
    // reaches that temperature between 1 Ohm and 10 MOhm.
    double ResistanceAt(double kelvin) const;
};

} // namespace kt::sim
