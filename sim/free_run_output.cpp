/*
 * Builds one telemetry line by walking the fields in wire order, formatting those the mask selects
 * and appending each with its leading blank.
 */
#include "free_run_output.h"

#include <cstdio>

namespace kt::sim {

std::string FormatFreeRunLine(const protocol::TelemetryRecord& record, std::uint16_t mask,
                              std::uint16_t firmware) {
    using namespace protocol;
    constexpr std::uint16_t kTwoDecimals =
        kTelTec1Temperature | kTelTec2Temperature | kTelSetpoint1 | kTelSetpoint2;
    const bool newer = firmware >= 334;
    std::string line = "\r\n" + std::to_string(record.counter);
    char token[32];
    for (const TelemetryField& field : kTelemetryWireOrder) {
        if (!(mask & field.bit)) continue;
        switch (field.kind) {
        case TelemetryKind::Float:
            // With firmware 334 a value of 1.23456 gives 1.235 for a voltage but 1.23 for a
            // temperature or setpoint, which keep two decimals in both generations.
            std::snprintf(token, sizeof token,
                          (newer && !(field.bit & kTwoDecimals)) ? " %.3f" : " %.2f",
                          double(record.*field.real));
            break;
        case TelemetryKind::StatusByte:
            std::snprintf(token, sizeof token, " %02X", unsigned(record.*field.status));
            break;
        case TelemetryKind::FlagWord:
            std::snprintf(token, sizeof token, " %04X", unsigned(record.flags));
            break;
        }
        line += token;
    }
    line += ';';
    return line;
}

} // namespace kt::sim
