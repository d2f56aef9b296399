#pragma once
// The controller's telemetry record and the 16-bit mask that selects its fields.
//
// Wire order of a record, by command (0x46) and on the free-running line alike:
//
//   counter | supply V | TEC1 V | TEC2 V | TEC1 I | TEC2 I | TEC1 T | TEC2 T
//           | status 1 | status 2 | flag word | setpoint 1 | setpoint 2
//
// The counter always comes; every other field only when its mask bit is set. The flag word
// travels on the free-running line only; by command the record's flag word receives the
// reply's status word instead.

#include <cstddef>
#include <cstdint>

namespace kt::protocol {

struct TelemetryRecord {
    std::int32_t counter = 0;  // [0.01 s] the controller's running counter
    float supplyVoltage = 0;   // [V]
    float tec1Voltage = 0;     // [V]
    float tec2Voltage = 0;     // [V]
    float tec1Current = 0;     // [A]
    float tec2Current = 0;     // [A]
    float tec1Temperature = 0; // [K]
    float tec2Temperature = 0; // [K]
    float setpoint1 = 0;       // [K]
    float setpoint2 = 0;       // [K]
    std::uint8_t status1 = 0;  // channel status byte, see device_status.h
    std::uint8_t status2 = 0;
    std::uint16_t flags = 0; // controller flag word
};
static_assert(sizeof(TelemetryRecord) == 44, "the telemetry record is 44 bytes");

// A free-running record counting this far means the controller's counter is about to
// overflow: whoever reads the line configures the output again until the counter has started
// afresh.
constexpr std::int32_t kCounterRestart = 999001;
constexpr bool CounterAboutToOverflow(std::int32_t counter) {
    return counter >= kCounterRestart;
}

// Mask bits.
constexpr std::uint16_t kTelSupplyVoltage = 0x0001;
constexpr std::uint16_t kTelTec1Voltage = 0x0002;
constexpr std::uint16_t kTelTec2Voltage = 0x0004;
constexpr std::uint16_t kTelTec1Current = 0x0008;
constexpr std::uint16_t kTelTec2Current = 0x0010;
constexpr std::uint16_t kTelTec1Temperature = 0x0020;
constexpr std::uint16_t kTelTec2Temperature = 0x0040;
constexpr std::uint16_t kTelStatus1 = 0x0100;
constexpr std::uint16_t kTelStatus2 = 0x0200;
constexpr std::uint16_t kTelFlagWord = 0x0400; // free-running line only
constexpr std::uint16_t kTelSetpoint1 = 0x1000;
constexpr std::uint16_t kTelSetpoint2 = 0x2000;
// Requests no field; sent whenever telemetry is taken from the free-running line.
constexpr std::uint16_t kTelFreeRunning = 0x8000;

enum class TelemetryKind { Float, StatusByte, FlagWord };

struct TelemetryField {
    std::uint16_t bit;
    TelemetryKind kind;
    const char* name;                                // the field's key in the tool's JSON output
    float TelemetryRecord::*real = nullptr;          // kind Float
    std::uint8_t TelemetryRecord::*status = nullptr; // kind StatusByte
};

// Every masked field in wire order.
inline constexpr TelemetryField kTelemetryWireOrder[] = {
    {kTelSupplyVoltage, TelemetryKind::Float, "supply_voltage", &TelemetryRecord::supplyVoltage},
    {kTelTec1Voltage, TelemetryKind::Float, "tec1_voltage", &TelemetryRecord::tec1Voltage},
    {kTelTec2Voltage, TelemetryKind::Float, "tec2_voltage", &TelemetryRecord::tec2Voltage},
    {kTelTec1Current, TelemetryKind::Float, "tec1_current", &TelemetryRecord::tec1Current},
    {kTelTec2Current, TelemetryKind::Float, "tec2_current", &TelemetryRecord::tec2Current},
    {kTelTec1Temperature, TelemetryKind::Float, "tec1_temperature",
     &TelemetryRecord::tec1Temperature},
    {kTelTec2Temperature, TelemetryKind::Float, "tec2_temperature",
     &TelemetryRecord::tec2Temperature},
    {kTelStatus1, TelemetryKind::StatusByte, "status1", nullptr, &TelemetryRecord::status1},
    {kTelStatus2, TelemetryKind::StatusByte, "status2", nullptr, &TelemetryRecord::status2},
    {kTelFlagWord, TelemetryKind::FlagWord, "flags"},
    {kTelSetpoint1, TelemetryKind::Float, "setpoint1", &TelemetryRecord::setpoint1},
    {kTelSetpoint2, TelemetryKind::Float, "setpoint2", &TelemetryRecord::setpoint2},
};

// Bytes of a record by command for the given mask: the counter plus every requested field
// (the flag word never travels by command).
constexpr std::size_t TelemetryReplySize(std::uint16_t mask) {
    std::size_t size = 4;
    for (const TelemetryField& field : kTelemetryWireOrder) {
        if (!(mask & field.bit)) continue;
        if (field.kind == TelemetryKind::Float) size += 4;
        if (field.kind == TelemetryKind::StatusByte) size += 1;
    }
    return size;
}

} // namespace kt::protocol
