#pragma once

#include "protocol/telemetry.h"

#include <cstdint>
#include <string>

namespace kt::sim {

// One free-running line: "\r\n", the counter and the masked fields in wire order separated
// by blanks, then ";". Firmware from 334 on prints voltages and currents with three
// decimals, older firmware with two.
std::string FormatFreeRunLine(const protocol::TelemetryRecord& record, std::uint16_t mask,
                              std::uint16_t firmware);

} // namespace kt::sim
