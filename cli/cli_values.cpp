/*
 * Turns command-line text into checked numbers, and values into JSON text, for the tool's
 * commands. The parsers answer nullopt for bad or out-of-range text and leave the message to their
 * caller. The JSON helpers return finished tokens that the commands splice into objects they build
 * by hand.
 */
#include "cli_values.h"

#include "common/hex_text.h"
#include "common/json_text.h"
#include "common/typed_number.h"
#include "terminal/terminal.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace kt::cli {

std::optional<std::uint8_t> ParseChannel(const std::string& text) {
    if (text == "1") return 0;
    if (text == "2") return 1;
    return std::nullopt;
}

std::optional<unsigned long> ParseUnsigned(const std::string& text, unsigned long lo,
                                           unsigned long hi) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!hex) {
        const auto value = common::ParseTypedInteger(text);
        // The sign is tested before the casts, since a negative number cast to unsigned becomes a
        // huge positive one.
        if (!value || *value < 0 || static_cast<unsigned long long>(*value) < lo ||
            static_cast<unsigned long long>(*value) > hi)
            return std::nullopt;
        return static_cast<unsigned long>(*value);
    }
    const auto value = ParseHexNumber(std::string_view(text).substr(2), hi);
    // ParseHexNumber has already enforced hi, so only lo is left to test.
    if (!value || *value < lo) return std::nullopt;
    return value;
}

std::optional<unsigned long> ParseHexNumber(std::string_view digits, unsigned long hi) {
    if (digits.empty()) return std::nullopt;
    unsigned long value = 0;
    for (const char c : digits) {
        const int digit = common::HexDigitValue(c);
        // Tested before the multiplication, so value neither passes hi nor wraps. With hi 255,
        // "ff" gets through (15 against (255 - 15) / 16 = 15), while the third digit of "100" is
        // refused (16 against 15). The digit > hi test keeps hi - digit from wrapping below zero.
        if (digit < 0 || unsigned(digit) > hi || value > (hi - unsigned(digit)) / 16)
            return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return value;
}

std::string JsonNumber(float value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "null";
}

const char* JsonBool(bool value) {
    return value ? "true" : "false";
}

std::string JsonStringArray(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (const std::string& text : texts)
        json += (json.size() > 1 ? "," : "") + common::JsonString(text);
    return json + "]";
}

void WriteTerminalSend(std::ostream& out, bool json, const std::string& line,
                       const std::vector<std::string>& log) {
    if (!json) {
        for (const std::string& entry : log)
            out << entry << "\n";
        return;
    }
    // Only the JSON form carries a verdict, worked out from the log.
    out << "{\"line\":" << common::JsonString(line) << ",\"log\":" << JsonStringArray(log)
        << ",\"ok\":" << JsonBool(!terminal::TerminalSendFailed(log)) << "}\n";
}

} // namespace kt::cli
