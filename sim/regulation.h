#pragma once
// The virtual controller's regulation of one channel: the modes started by command or by
// a program, the program interpreter, the in-range signal, the temperature limits and
// the channel status byte. Runs once per regulation period on the model's clock.

#include "device_state.h"
#include "protocol/device_status.h"

#include <cstdint>
#include <vector>

namespace kt::sim {

constexpr double kRegulationPeriod = 0.1; // [s] also the PID period of the in-range counts

// Starts `mode` with `value` (program number, setpoint [K] or voltage [V]). False, with
// nothing changed, when the value is out of range or the program is not valid.
bool StartMode(ChannelState& ch, const std::vector<std::uint8_t>& parameters, std::uint8_t mode,
               float value);

// One regulation period: programs advance, the output voltage is recomputed from the
// measured temperature, the in-range and limit supervision run.
void RegulationTick(ChannelState& ch, const std::vector<std::uint8_t>& parameters);

std::uint8_t ChannelStatusByte(const ChannelState& ch);

// A program line as it sits in the parameter memory, big-endian: value, time, mode << 4 |
// next program, next line. A cleared line is 0xFF in all 8 bytes.
struct StoredLine {
    float value = 0;
    std::uint16_t time = 0;
    std::uint8_t modeNext = 0;
    std::uint8_t nextLine = 0;
};
StoredLine ReadStoredLine(const std::vector<std::uint8_t>& parameters, unsigned program,
                          unsigned line);
void WriteStoredLine(std::vector<std::uint8_t>& parameters, unsigned program, unsigned line,
                     const StoredLine& stored);

} // namespace kt::sim
