#pragma once
// The controller calls the thermistor page, its calibration wizard and the thermistor table
// window make, as one interface: the program adapts the controller object to it, tests give
// a recording fake. Channels are 0 and 1; ADC inputs of the thermistors are channel + 5.

#include "thermistor/thermistor_tables.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kt::thermistor {

// One reading of an ADC input.
struct AdcReading {
    std::uint32_t code = 0; // raw ADC code, 24 significant bits
    float value = 0;        // [Ω] on the thermistor inputs
    float value2 = 0;       // [K] on the thermistor inputs
};

class ThermistorDevice {
public:
    virtual ~ThermistorDevice() = default;

    // The 32 calibration-valid flags of the thermistor-table block; none until read.
    virtual std::optional<TableValidity> ReadTableValidity() = 0;

    // Coefficient `index` of the channel's conversion, with the channel's function code.
    virtual bool ReadThermistorCoefficient(int channel, int index, std::uint8_t& function,
                                           float& value) = 0;
    virtual bool WriteThermistorFunction(int channel, std::uint8_t function) = 0;
    virtual bool WriteThermistorCoefficient(int channel, int index, float value) = 0;

    virtual bool WriteCurrentCode(int channel, std::uint8_t code) = 0; // CMD33
    virtual bool WriteGainCode(int input, std::uint8_t code) = 0;      // CMD19
    virtual bool WriteRangeCode(int channel, std::uint8_t code) = 0;   // CMD1D, sent once
    virtual bool ReadCurrentCode(int channel, std::uint8_t& code) = 0;
    // The gain code in force: the last byte of the input-range reply.
    virtual bool ReadGainCode(int input, std::uint8_t& code) = 0;

    virtual bool AdcCalibrationStep(int input, std::uint8_t mode) = 0;
    virtual bool WriteCalibrationResistor(int input, float ohms) = 0;
    virtual bool ReadAdc(int input, AdcReading& reading) = 0;

    // The settling pause between calibration steps.
    virtual void Pause(std::chrono::milliseconds duration) = 0;

    // Why the last call failed, in words ("no reply from the controller").
    virtual std::string LastFailure() const = 0;
};

inline int ThermistorInput(int channel) {
    return channel + 5;
}

} // namespace kt::thermistor
