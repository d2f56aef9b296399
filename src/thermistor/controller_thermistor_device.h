/*
 * Puts a controller object behind the abstract `ThermistorDevice`, so that code such as the
 * calibration wizard can work without knowing the protocol class. Requests are overrides that
 * forward to the one controller object given at construction, whose state is therefore shared with
 * whoever else uses it.
 */
#pragma once
// The thermistor pages' device interface over the controller object.

#include "protocol/kt7200_adv.h"
#include "thermistor/thermistor_device.h"

namespace kt::thermistor {

class TKT7200AdvThermistorDevice : public ThermistorDevice {
public:
    // Only binds the reference; no exchange with the controller takes place here.
    explicit TKT7200AdvThermistorDevice(protocol::TKT7200Adv& device) : device_(device) {}

    // Reads the table block unless the controller object already holds one.
    std::optional<TableValidity> ReadTableValidity() override;
    bool ReadThermistorCoefficient(int channel, int index, std::uint8_t& function,
                                   float& value) override;
    bool WriteThermistorFunction(int channel, std::uint8_t function) override;
    bool WriteThermistorCoefficient(int channel, int index, float value) override;
    bool WriteCurrentCode(int channel, std::uint8_t code) override;
    bool WriteGainCode(int input, std::uint8_t code) override;
    bool WriteRangeCode(int channel, std::uint8_t code) override;
    bool ReadCurrentCode(int channel, std::uint8_t& code) override;
    bool ReadGainCode(int input, std::uint8_t& code) override;
    bool AdcCalibrationStep(int input, std::uint8_t mode) override;
    bool WriteCalibrationResistor(int input, float ohms) override;
    bool ReadAdc(int input, AdcReading& reading) override;
    void Pause(std::chrono::milliseconds duration) override;
    std::string LastFailure() const override;

private:
    // Not owned: the controller object must outlive this adapter, and the reference cannot be
    // pointed at another one later.
    protocol::TKT7200Adv& device_;
};

} // namespace kt::thermistor
