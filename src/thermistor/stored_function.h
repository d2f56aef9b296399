#pragma once
// Writing a conversion function or a measurement line to the controller and reading it back,
// so that the user learns whether the controller holds what was sent: a write the controller
// refused names the value and the reason, a value that reads back otherwise names both.

#include "thermistor/thermistor_device.h"

#include <cstdint>
#include <string>

namespace kt::thermistor {

struct WriteOutcome {
    bool ok = true;
    std::string message; // for the user: what failed on which channel, and why
};

// The same float32 as the controller stores it: equal, or one rounding apart.
bool SameFloat32(float written, float read);

// Writes the function code, then coefficients 0 to 5 in order, and reads all back. Stops at
// the first refused write.
WriteOutcome StoreFunction(ThermistorDevice& device, int channel, std::uint8_t function,
                           const SCoefficientSet& set);

// Reads the channel's function back and compares it with what was written.
WriteOutcome VerifyFunction(ThermistorDevice& device, int channel, std::uint8_t function,
                            const SCoefficientSet& set);

// Sends a line code (CMD1D) and reads back the current selection and gain code it sets.
WriteOutcome StoreRangeCode(ThermistorDevice& device, int channel, std::uint8_t code);

// The name of coefficient `index` as the page lists it: A0..A5, or A, B, C.
std::string CoefficientName(std::uint8_t function, int index);

} // namespace kt::thermistor
