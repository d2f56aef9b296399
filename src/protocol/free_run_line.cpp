/*
 * Turns one line of free-running telemetry text into record fields and estimates how many
 * characters such a line takes. ParseFreeRunLine gives the first token to the counter, then one
 * token to each field of kTelemetryWireOrder whose bit is in the mask. The text names no fields,
 * so a mask other than the one the line was sent under can put values into the wrong ones.
 */
#include "protocol/free_run_line.h"

#include <charconv>

namespace kt::protocol {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Yields the line's tokens one after the other.
class Tokens {
public:
    explicit Tokens(std::string_view line) : rest_(line) {}
    // The token is a view into the caller's line and lives no longer than that buffer.
    bool next(std::string_view& token) {
        std::size_t start = 0;
        while (start < rest_.size() && isBlank(rest_[start]))
            ++start;
        if (start == rest_.size()) return false;
        std::size_t end = start;
        while (end < rest_.size() && !isBlank(rest_[end]))
            ++end;
        token = rest_.substr(start, end - start);
        rest_ = rest_.substr(end);
        return true;
    }

private:
    std::string_view rest_;
};

// The whole token must be used up: "12x" fails, and so does "0x1F" in base 16, where from_chars
// takes no prefix. out is written only on success.
template <typename T> bool parseInteger(std::string_view token, T& out, int base) {
    T value{};
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    if (ec != std::errc() || end != token.data() + token.size()) return false;
    out = value;
    return true;
}

bool parseFloat(std::string_view token, float& out) {
    float value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size()) return false;
    out = value;
    return true;
}

} // namespace

void ParseFreeRunLine(std::string_view line, std::uint16_t mask, TelemetryRecord& record) {
    Tokens tokens(line);
    std::string_view token;
    if (!tokens.next(token)) return;
    // A counter that does not parse still uses up its token, so the fields after it stay aligned.
    parseInteger(token, record.counter, 10);
    for (const TelemetryField& field : kTelemetryWireOrder) {
        if (!(mask & field.bit)) continue;
        if (!tokens.next(token)) return;
        switch (field.kind) {
        case TelemetryKind::Float:
            parseFloat(token, record.*field.real);
            break;
        case TelemetryKind::StatusByte: {
            // Stored as 8 bits whatever the width of the text.
            std::uint32_t value = 0;
            // "1F0" parses to 0x1F0 and is stored as 0xF0.
            if (parseInteger(token, value, 16)) record.*field.status = std::uint8_t(value);
            break;
        }
        case TelemetryKind::FlagWord: {
            std::uint32_t value = 0;
            if (parseInteger(token, value, 16)) record.flags = std::uint16_t(value);
            break;
        }
        }
    }
}

// Adds one width per selected field and a fixed share. Supply voltage with TEC1 temperature gives
// 7 + 7 + 10 = 24 from version 334 on and 6 + 7 + 15 = 28 before it.
std::size_t ExpectedLineLength(std::uint16_t mask, std::uint16_t firmwareVersion) {
    const bool newer = firmwareVersion >= 334;
    struct Width {
        std::uint16_t bits;
        std::size_t older;
        std::size_t newer;
    };
    static constexpr Width kWidths[] = {
        {kTelSupplyVoltage | kTelTec1Voltage | kTelTec2Voltage, 6, 7},
        {kTelTec1Current | kTelTec2Current, 5, 7},
        {kTelTec1Temperature | kTelTec2Temperature, 7, 7},
        {kTelStatus1 | kTelStatus2, 3, 3},
        {kTelFlagWord, 5, 5},
        {kTelSetpoint1 | kTelSetpoint2, 7, 7},
    };
    std::size_t sum = 0;
    for (const Width& width : kWidths)
        for (std::uint16_t bit = 1; bit != 0; bit = std::uint16_t(bit << 1))
            if ((width.bits & bit) && (mask & bit)) sum += newer ? width.newer : width.older;
    // 0 makes FreeRunLoop pause instead of reading; with older firmware it still reads, 5
    // characters at a time.
    if (sum == 0) return newer ? 0 : 5;
    return sum + (newer ? 10 : 15);
}

} // namespace kt::protocol
