/*
 * Appends telemetry records to a CSV file, one line per record, under a header built from a column
 * table. The table is checked against the protocol's wire order at compile time, because the
 * header walks the one and Append walks the other. Open must succeed before Append writes
 * anything; a null file handle is the closed state that all methods share.
 */
#include "monitor/telemetry_log.h"

#include "common/csv.h"

#include <cerrno>
#include <iterator>
#include <system_error>
#include <vector>

namespace kt::monitor {
namespace {

// Columns after the time and the counter, by field of the wire order.
struct LogColumn {
    // Must equal the bit of the wire-order field at the same position.
    std::uint16_t bit;
    const char* header;
};
constexpr LogColumn kColumns[] = {
    {protocol::kTelSupplyVoltage, "supply voltage [V]"},
    {protocol::kTelTec1Voltage, "TEC 1 voltage [V]"},
    {protocol::kTelTec2Voltage, "TEC 2 voltage [V]"},
    {protocol::kTelTec1Current, "TEC 1 current [A]"},
    {protocol::kTelTec2Current, "TEC 2 current [A]"},
    {protocol::kTelTec1Temperature, "TEC 1 temperature [K]"},
    {protocol::kTelTec2Temperature, "TEC 2 temperature [K]"},
    {protocol::kTelStatus1, "status 1"},
    {protocol::kTelStatus2, "status 2"},
    {protocol::kTelFlagWord, "flags"},
    {protocol::kTelSetpoint1, "setpoint 1 [K]"},
    {protocol::kTelSetpoint2, "setpoint 2 [K]"},
};

constexpr bool columnsFollowWireOrder() {
    // Comparing the sizes first keeps the loop's index inside both tables.
    if (std::size(kColumns) != std::size(protocol::kTelemetryWireOrder)) return false;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        if (kColumns[i].bit != protocol::kTelemetryWireOrder[i].bit) return false;
    return true;
}
static_assert(columnsFollowWireOrder(), "one log column per record field, in wire order");

std::string fieldText(const protocol::TelemetryField& field,
                      const protocol::TelemetryRecord& record) {
    // The field's kind decides which member pointer is followed; the flag word has none and is
    // read from the record directly.
    switch (field.kind) {
    case protocol::TelemetryKind::Float:
        return common::CsvNumber(record.*field.real);
    case protocol::TelemetryKind::StatusByte:
        return std::to_string(record.*field.status);
    case protocol::TelemetryKind::FlagWord:
        return std::to_string(record.flags);
    }
    return {};
}

} // namespace

std::string TelemetryLogHeader() {
    std::vector<std::string> fields{"time", "counter [0.01 s]"};
    for (const LogColumn& column : kColumns)
        fields.emplace_back(column.header);
    return common::CsvLine(fields);
}

bool TelemetryLog::Open(const std::filesystem::path& path, std::string& error) {
    // An earlier log is closed even if the new path then fails to open.
    Close();
    std::FILE* file = std::fopen(path.string().c_str(), "ab");
    if (!file) {
        error = "Cannot open the log file " + path.string() + ": " +
                std::generic_category().message(errno);
        return false;
    }
    if (std::ftell(file) == 0) {
        const std::string header = TelemetryLogHeader();
        // fwrite may only fill the buffer, so a full disk can first show at the flush; both
        // results count.
        if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
            std::fflush(file) != 0) {
            error = "Cannot write the log file " + path.string();
            std::fclose(file);
            return false;
        }
    }
    // Stored only now, so a failed header leaves the log closed and the earlier path in place.
    file_ = file;
    path_ = path;
    return true;
}

void TelemetryLog::Close() {
    if (file_) std::fclose(file_);
    // The null handle makes a second Close, such as the destructor's, do nothing.
    file_ = nullptr;
}

bool TelemetryLog::Append(const std::string& timestamp, const protocol::TelemetryRecord& record,
                          std::uint16_t mask) {
    if (!file_) return false;
    std::vector<std::string> fields{timestamp, std::to_string(record.counter)};
    // An unrequested field still takes its place as an empty one, which keeps later values under
    // their headers. With only the supply voltage in the mask, the line has time, counter, voltage
    // and eleven empty fields.
    for (const protocol::TelemetryField& field : protocol::kTelemetryWireOrder)
        fields.push_back((mask & field.bit) ? fieldText(field, record) : std::string());
    const std::string line = common::CsvLine(fields);
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        // Closing here makes later calls return false at once instead of adding to a line that may
        // be cut short.
        Close();
        return false;
    }
    return true;
}

} // namespace kt::monitor
