#include "thermal_model.h"

#include <algorithm>
#include <cmath>

namespace kt::sim {

void ThermalPlant::Step(double volts, double seconds) {
    const double across = kAmbientK - load_; // hot side minus cold side
    current_ = (volts - kSeebeck * across) / kResistance;
    // Heat taken from the load: Peltier cooling, half the Joule heat, conduction back.
    const double pumped = kSeebeck * current_ * load_ - 0.5 * current_ * current_ * kResistance -
                          kConductance * across;
    const double gained = kLossConductance * (kAmbientK - load_) - pumped;
    load_ = std::clamp(load_ + seconds * gained / kHeatCapacity, 150.0, 450.0);
}

double SensorFunction::TemperatureAt(double ohms) const {
    const auto& c = coefficients;
    if (function == 3) {
        const double l = std::log(ohms);
        return 1.0 / (c[0] + c[1] * l + c[2] * l * l * l);
    }
    double t = 0;
    for (int i = 5; i >= 0; --i)
        t = t * ohms + c[static_cast<std::size_t>(i)];
    return t;
}

double SensorFunction::ResistanceAt(double kelvin) const {
    // Walk up in small geometric steps to the first change of sign, then halve.
    auto error = [&](double ohms) { return TemperatureAt(ohms) - kelvin; };
    double low = 1.0;
    double lowError = error(low);
    for (double high = low * 1.05; high <= 1e7; high *= 1.05) {
        const double highError = error(high);
        if (std::signbit(highError) != std::signbit(lowError)) {
            for (int i = 0; i < 60; ++i) {
                const double middle = 0.5 * (low + high);
                if (std::signbit(error(middle)) == std::signbit(lowError))
                    low = middle;
                else
                    high = middle;
            }
            return 0.5 * (low + high);
        }
        low = high;
        lowError = highError;
    }
    return 0;
}

} // namespace kt::sim
