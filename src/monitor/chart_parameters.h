#pragma once
// The quantities a monitor chart can show, described once: the entry of the parameter
// lists, the mask bit that asks the controller for it, the record field it comes from, the
// channel whose state the chart's list follows, its unit and its initial axis range.

#include "protocol/telemetry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt::monitor {

enum class Quantity { Voltage, Current, Temperature };

struct ChartParameter {
    const char* name; // list text: "Temperature TEC1"
    std::uint16_t maskBit;
    float protocol::TelemetryRecord::*field;
    int channel;       // 0 or 1: the channel whose state the chart's list shows
    bool needsChannel; // plotted only while that channel is present
    Quantity quantity;
    double axisMin; // [V], [A] or [K]
    double axisMax;
    const char* exportName; // "TEC 1 temperature": the spreadsheet header before the unit
};

constexpr int kParameterCount = 7;
constexpr int kSupplyVoltageEntry = 0;
constexpr int kDefaultChart1Entry = 3; // TEC1 temperature
constexpr int kDefaultChart2Entry = 1; // TEC1 voltage

// The entry's description, or nothing outside 0..6.
const ChartParameter* Parameter(int entry);
// The entry's mask bit; 0 outside 0..6.
std::uint16_t MaskBit(int entry);
bool IsTemperature(int entry);

// The label beside a chart: "V ", "A ", "K " or "°C ".
std::string UnitLabel(int entry, double temperatureOffset);
// The spreadsheet column header: "TEC 1 temperature [°C]".
std::string ExportHeader(int entry, double temperatureOffset);

struct AxisRange {
    double min = 0;
    double max = 0;
    bool operator==(const AxisRange&) const = default;
};
// The left axis of a freshly chosen entry, temperatures in the display unit.
AxisRange InitialAxisRange(int entry, double temperatureOffset);

// The entry's value from the record in the display unit.
std::optional<double> ChartValue(int entry, const protocol::TelemetryRecord& record,
                                 double temperatureOffset);

} // namespace kt::monitor
