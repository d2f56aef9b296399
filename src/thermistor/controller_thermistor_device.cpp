/*
 * Passes the thermistor pages' requests on to the controller object held in `device_`, one call to
 * one call, narrowing the `int` channel, input and index numbers to bytes on the way. The adapter
 * keeps no state of its own: results come back through the caller's references, and the failure
 * text is made from the controller object when it is asked for.
 */
#include "thermistor/controller_thermistor_device.h"

#include "protocol/exchange_failure.h"

#include <thread>

namespace kt::thermistor {
namespace {

// Keeps only the low eight bits without complaint: 256 becomes 0 and -1 becomes 255, so callers
// must pass numbers from 0 to 255.
std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::optional<TableValidity> TKT7200AdvThermistorDevice::ReadTableValidity() {
    // A result of 1 counts as a block being held. In that case nothing is read, so the flags are
    // as old as that block; any other result costs one read attempt, and its failure gives no
    // value.
    if (device_.LastTableBlockResult() != 1 && device_.ReadTableBlock() != 1) return std::nullopt;
    TableValidity validity{};
    const auto& flags = device_.TableValidFlags();
    std::copy(flags.begin(), flags.end(), validity.begin());
    return validity;
}

bool TKT7200AdvThermistorDevice::ReadThermistorCoefficient(int channel, int index,
                                                           std::uint8_t& function, float& value) {
    std::uint8_t echoedIndex = byteOf(index);
    // The channel goes in as a yes/no choice here, not as a byte: any number other than 1 selects
    // the same alternative. The index is passed as a copy because the call takes a variable for
    // it; what comes back there is dropped.
    return device_.ReadThermistorCoefficient(channel == 1, function, echoedIndex, value);
}

bool TKT7200AdvThermistorDevice::WriteThermistorFunction(int channel, std::uint8_t function) {
    return device_.WriteThermistorFunction(byteOf(channel), function);
}

bool TKT7200AdvThermistorDevice::WriteThermistorCoefficient(int channel, int index, float value) {
    return device_.WriteThermistorCoefficient(byteOf(channel), byteOf(index), value);
}

bool TKT7200AdvThermistorDevice::WriteCurrentCode(int channel, std::uint8_t code) {
    return device_.WriteCurrentCode(byteOf(channel), code);
}

bool TKT7200AdvThermistorDevice::WriteGainCode(int input, std::uint8_t code) {
    return device_.WriteGainCode(byteOf(input), code);
}

bool TKT7200AdvThermistorDevice::WriteRangeCode(int channel, std::uint8_t code) {
    return device_.WriteRangeCode(byteOf(channel), code, true);
}

bool TKT7200AdvThermistorDevice::ReadCurrentCode(int channel, std::uint8_t& code) {
    std::uint8_t echo = 0;
    return device_.ReadCurrentCode(byteOf(channel), echo, code);
}

bool TKT7200AdvThermistorDevice::ReadGainCode(int input, std::uint8_t& code) {
    float range = 0;
    std::uint8_t current = 0;
    // The gain code is obtained through the input range query; the range and current it also
    // delivers are discarded.
    return device_.ReadInputRange(byteOf(input), range, current, code);
}

bool TKT7200AdvThermistorDevice::AdcCalibrationStep(int input, std::uint8_t mode) {
    return device_.AdcCalibrationStep(byteOf(input), mode);
}

bool TKT7200AdvThermistorDevice::WriteCalibrationResistor(int input, float ohms) {
    return device_.WriteCalibrationResistor(byteOf(input), ohms);
}

bool TKT7200AdvThermistorDevice::ReadAdc(int input, AdcReading& reading) {
    return device_.ReadAdc(byteOf(input), reading.code, reading.value, reading.value2);
}

std::string TKT7200AdvThermistorDevice::LastFailure() const {
    return protocol::ExchangeFailureText(device_);
}

void TKT7200AdvThermistorDevice::Pause(std::chrono::milliseconds duration) {
    // Blocks the calling thread for the whole duration.
    std::this_thread::sleep_for(duration);
}

} // namespace kt::thermistor
