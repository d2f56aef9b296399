/*
 * Converts between bytes and hexadecimal text; the parser refuses anything but two digits and the
 * formatter writes two digits for each byte, high half first.
 */
#include "hex_text.h"

namespace kt::cli {

std::optional<std::uint8_t> ParseHexByte(const std::string& text) {
    if (text.size() != 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int high = digit(text[0]), low = digit(text[1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Both digits are 0..15 here, so the result fits a byte: "4B" gives 4 * 16 + 11 = 75.
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::string HexString(const std::uint8_t* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

} // namespace kt::cli
