/*
 * Sends a conversion function or a measurement line code to the controller and confirms it by
 * reading it back. StoreFunction writes and then hands over to VerifyFunction, which can also run
 * on its own; StoreRangeCode does both steps itself. Nothing is kept between calls: the outcome
 * carries a flag and a message that opens with the channel, and the first failure ends the call.
 */
#include "thermistor/stored_function.h"

#include "common/number_format.h"

#include <cmath>

namespace kt::thermistor {
namespace {

std::string ChannelText(int channel) {
    return "Channel #" + std::to_string(channel + 1) + ": ";
}

// Call this directly after the refused write, because LastFailure describes the last device call
// only.
WriteOutcome Refused(ThermistorDevice& device, int channel, const std::string& what) {
    return {false, ChannelText(channel) + "the controller refused " + what + " (" +
                       device.LastFailure() + ")."};
}

} // namespace

bool SameFloat32(float written, float read) {
    // NaN equals nothing, itself included, so it is settled first: two NaNs count as the same
    // value.
    if (std::isnan(written) || std::isnan(read)) return std::isnan(written) && std::isnan(read);
    if (written == read) return true;
    // The tolerance scales with the larger value. At 1.5 neighbouring floats are 2^-23 apart and
    // the tolerance is 1.5 × 2^-23, so one step passes and two fail.
    const float larger = std::fmax(std::fabs(written), std::fabs(read));
    return std::fabs(double(written) - double(read)) <= double(larger) * 0x1p-23;
}

std::string CoefficientName(std::uint8_t function, int index) {
    if (function == kSteinhartHartFunction && index < 3) return std::string(1, char('A' + index));
    if (function == kSteinhartHartFunction) return "coefficient " + std::to_string(index);
    return "A" + std::to_string(index);
}

WriteOutcome StoreFunction(ThermistorDevice& device, int channel, std::uint8_t function,
                           const SCoefficientSet& set) {
    if (!device.WriteThermistorFunction(channel, function))
        return Refused(device, channel, "the function code " + std::to_string(function));
    // All six coefficients are sent for either function, since VerifyFunction compares all six.
    for (int i = 0; i < 6; ++i)
        if (!device.WriteThermistorCoefficient(channel, i, set.c[i]))
            return Refused(device, channel,
                           CoefficientName(function, i) + " = " +
                               common::FormatScientific(set.c[i]));
    return VerifyFunction(device, channel, function, set);
}

WriteOutcome VerifyFunction(ThermistorDevice& device, int channel, std::uint8_t function,
                            const SCoefficientSet& set) {
    for (int i = 0; i < 6; ++i) {
        std::uint8_t readFunction = 0;
        float value = 0;
        if (!device.ReadThermistorCoefficient(channel, i, readFunction, value))
            return {false, ChannelText(channel) + "the coefficients could not be read back (" +
                               device.LastFailure() + ")."};
        // Every coefficient reply carries the function code too. It is checked before the value,
        // as a coefficient means little under another function.
        if (readFunction != function)
            return {false, ChannelText(channel) + "the function code reads " +
                               std::to_string(readFunction) + ", " + std::to_string(function) +
                               " was written."};
        if (!SameFloat32(set.c[i], value))
            return {false, ChannelText(channel) + CoefficientName(function, i) + " reads " +
                               common::FormatScientific(value) + ", " +
                               common::FormatScientific(set.c[i]) + " was written."};
    }
    return {true, ChannelText(channel) + "the controller holds the function and its coefficients."};
}

WriteOutcome StoreRangeCode(ThermistorDevice& device, int channel, std::uint8_t code) {
    if (!device.WriteRangeCode(channel, code))
        return Refused(device, channel, "the measurement line " + std::to_string(code));
    // The two parts are read back separately, the current by channel and the gain by ADC input.
    // Code 27, for example, must give current selection 27 >> 3 = 3 and gain code 27 & 7 = 3.
    std::uint8_t current = 0, gain = 0;
    if (!device.ReadCurrentCode(channel, current) ||
        !device.ReadGainCode(ThermistorInput(channel), gain))
        return {false, ChannelText(channel) + "the measurement line could not be read back (" +
                           device.LastFailure() + ")."};
    // A line code is 8 × current selection + gain code.
    if (current != code >> 3 || gain != (code & 7))
        return {false, ChannelText(channel) + "the controller measures with current selection " +
                           std::to_string(current) + " and gain code " + std::to_string(gain) +
                           ", not with line " + std::to_string(code) + "."};
    return {true, ChannelText(channel) + "the controller measures with line " +
                      std::to_string(code) + "."};
}

} // namespace kt::thermistor
