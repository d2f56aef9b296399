#include "cli_values.h"

#include "common/typed_number.h"

#include <charconv>
#include <cmath>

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
        if (!value || *value < 0 || static_cast<unsigned long long>(*value) < lo ||
            static_cast<unsigned long long>(*value) > hi)
            return std::nullopt;
        return static_cast<unsigned long>(*value);
    }
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

std::string JsonNumber(float value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "null";
}

const char* JsonBool(bool value) {
    return value ? "true" : "false";
}

} // namespace kt::cli
