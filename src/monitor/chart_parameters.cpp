/*
 * Answers questions about a chart entry from one constant table. The lookups go through Parameter,
 * which checks the range, so an unknown entry gives an empty or zero result instead of a read past
 * the table. Records and axis limits are in kelvin; the caller's offset is added on the way out
 * and also decides the unit shown.
 */
#include "monitor/chart_parameters.h"

#include "common/number_format.h"
#include "common/temperature_unit.h"

namespace kt::monitor {
namespace {

using protocol::TelemetryRecord;

// The row position is the entry number, so the order must match kSupplyVoltageEntry and the two
// default chart entries: row 3 is the TEC1 temperature, row 1 its voltage.
constexpr ChartParameter kParameters[kParameterCount] = {
    {"Supply Voltage", protocol::kTelSupplyVoltage, &TelemetryRecord::supplyVoltage, 0, false,
     Quantity::Voltage, 0, 15, "supply voltage"},
    {"Voltage TEC1", protocol::kTelTec1Voltage, &TelemetryRecord::tec1Voltage, 0, true,
     Quantity::Voltage, -9, 9, "TEC 1 voltage"},
    {"Current TEC1", protocol::kTelTec1Current, &TelemetryRecord::tec1Current, 0, true,
     Quantity::Current, 0, 4.5, "TEC 1 current"},
    {"Temperature TEC1", protocol::kTelTec1Temperature, &TelemetryRecord::tec1Temperature, 0, true,
     Quantity::Temperature, 200, 450, "TEC 1 temperature"},
    {"Voltage TEC2", protocol::kTelTec2Voltage, &TelemetryRecord::tec2Voltage, 1, true,
     Quantity::Voltage, -9, 9, "TEC 2 voltage"},
    {"Current TEC2", protocol::kTelTec2Current, &TelemetryRecord::tec2Current, 1, true,
     Quantity::Current, 0, 4.5, "TEC 2 current"},
    {"Temperature TEC2", protocol::kTelTec2Temperature, &TelemetryRecord::tec2Temperature, 1, true,
     Quantity::Temperature, 200, 450, "TEC 2 temperature"},
};

std::string unitOf(const ChartParameter& p, double offset) {
    switch (p.quantity) {
    case Quantity::Voltage:
        return "V";
    case Quantity::Current:
        return "A";
    case Quantity::Temperature:
        return common::UnitSymbol(offset);
    }
    return {};
}

} // namespace

const ChartParameter* Parameter(int entry) {
    return entry >= 0 && entry < kParameterCount ? &kParameters[entry] : nullptr;
}

// The 0 for an unknown entry adds no bit when it is combined into a mask with OR.
std::uint16_t MaskBit(int entry) {
    const ChartParameter* p = Parameter(entry);
    return p ? p->maskBit : 0;
}

bool IsTemperature(int entry) {
    const ChartParameter* p = Parameter(entry);
    return p && p->quantity == Quantity::Temperature;
}

std::string UnitLabel(int entry, double temperatureOffset) {
    const ChartParameter* p = Parameter(entry);
    return p ? unitOf(*p, temperatureOffset) + " " : std::string();
}

std::string ExportHeader(int entry, double temperatureOffset) {
    const ChartParameter* p = Parameter(entry);
    if (!p) return {};
    return std::string(p->exportName) + " [" + unitOf(*p, temperatureOffset) + "]";
}

AxisRange InitialAxisRange(int entry, double temperatureOffset) {
    const ChartParameter* p = Parameter(entry);
    if (!p) return {};
    // Only temperatures move with the offset: with -273.15 the range 200..450 K becomes
    // -73.15..176.85 °C, while volts and amperes stay as listed.
    const double shift = p->quantity == Quantity::Temperature ? temperatureOffset : 0;
    return {p->axisMin + shift, p->axisMax + shift};
}

// Does not look at needsChannel or the status bytes; leaving out an absent channel is up to the
// caller.
std::optional<double> ChartValue(int entry, const protocol::TelemetryRecord& record,
                                 double temperatureOffset) {
    const ChartParameter* p = Parameter(entry);
    if (!p) return std::nullopt;
    // The float's own digits, so that 298.15 K shows as 25 °C rather than as 24.999994.
    const double value = common::ShortestDouble(record.*(p->field));
    return p->quantity == Quantity::Temperature ? value + temperatureOffset : value;
}

} // namespace kt::monitor
