// The free-running telemetry text. Input: two bytes of mask, then the bytes the line
// delivers, cut into reads of varying size as a port returns them; every line is parsed.
// The first bytes also make a record that the virtual controller prints and the parser
// must read back to the same printed line.

#include "protocol/free_run_line.h"
#include "sim/free_run_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kt::protocol::TelemetryRecord;

// Finite and small enough that two decimals of a float survive printing.
bool printable(const TelemetryRecord& record) {
    for (float value : {record.supplyVoltage, record.tec1Voltage, record.tec2Voltage,
                        record.tec1Current, record.tec2Current, record.tec1Temperature,
                        record.tec2Temperature, record.setpoint1, record.setpoint2})
        if (!std::isfinite(value) || std::fabs(value) > 1e4f) return false;
    return true;
}

void checkPrintedLine(const std::uint8_t* data, std::size_t size, std::uint16_t mask) {
    TelemetryRecord record;
    if (size < sizeof record + 2) return;
    std::memcpy(&record, data + 2, sizeof record);
    if (!printable(record)) return;
    const std::uint16_t firmware = data[1] & 1 ? 334 : 333;
    const std::string line = kt::sim::FormatFreeRunLine(record, mask, firmware);
    int lines = 0;
    TelemetryRecord parsed;
    kt::protocol::FreeRunLineScanner scanner;
    scanner.Feed(line.data(), line.size(), [&](std::string_view text) {
        ++lines;
        kt::protocol::ParseFreeRunLine(text, mask, parsed);
    });
    // A line past the scanner's limit is dropped by design; the controller prints none.
    if (line.size() - 3 > kt::protocol::kFreeRunMaxLine) return;
    if (lines != 1 || kt::sim::FormatFreeRunLine(parsed, mask, firmware) != line) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto mask = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    kt::protocol::FreeRunLineScanner scanner;
    TelemetryRecord record;
    std::size_t at = 2;
    while (at < size) {
        const std::size_t read =
            std::min<std::size_t>(size - at, 1 + data[at] % kt::protocol::kFreeRunReadBuffer);
        scanner.Feed(reinterpret_cast<const char*>(data + at), read, [&](std::string_view line) {
            if (line.size() > kt::protocol::kFreeRunMaxLine) std::abort();
            kt::protocol::ParseFreeRunLine(line, mask, record);
        });
        at += read;
    }
    kt::protocol::ExpectedLineLength(mask, static_cast<std::uint16_t>(size));
    checkPrintedLine(data, size, mask);
    return 0;
}
