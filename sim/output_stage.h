#pragma once
// The output stage of a channel driven directly (0x21, 0x22, 0x30), for the DAC tuning.
//
// The DAC code becomes volts through the stage's true offset and slope, which differ from
// the coefficients the firmware keeps (dacA, dacB) by a few codes and a few percent, as a
// real board's do before tuning. What the voltage input then reads depends on what is
// connected: a resistor divides the stage's voltage with its output resistance, an open
// output reads 0 V. With the stage off, an idle channel reads its TEC's thermoelectric
// voltage, which is not 0 until the load has come back to the heat sink's temperature.

#include <cstdint>

namespace kt::sim {

struct ChannelState;
class SimFirmware;

struct OutputStage {
    bool on = false;
    std::uint16_t code = 0;
    double offsetCodes = 32768.0 + 14.0;   // the true DAC code at 0 V
    double codesPerVolt = 2730.67 * 1.045; // the true slope
    static constexpr double kOutputOhms = 0.1;
};

// The DAC code the firmware sends for `volts` with its coefficients.
std::uint16_t DacCodeFor(const ChannelState& ch, double volts);

// What the channel's voltage input reads [V]; `loadOhms` 0 is an open output.
double MeasuredOutputVolts(const ChannelState& ch, double loadOhms);

void AddOutputStageCommands(SimFirmware& firmware); // 0x21, 0x22, 0x30

} // namespace kt::sim
