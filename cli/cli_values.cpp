#include "cli_values.h"

#include <charconv>
#include <cmath>

namespace kt::cli {

std::optional<std::uint8_t> ParseChannel(const std::string& text) {
    if (text == "1") return 0;
    if (text == "2") return 1;
    return std::nullopt;
}

std::optional<double> ParseReal(const std::string& text) {
    std::string normal = text;
    for (char& c : normal)
        if (c == ',') c = '.';
    double value = 0;
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (normal.empty() || ec != std::errc() || end != normal.data() + normal.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<unsigned long> ParseUnsigned(const std::string& text, unsigned long lo,
                                           unsigned long hi) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo ||
        value > hi)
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
