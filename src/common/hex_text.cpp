/*
 * Converts between bytes or addresses and hexadecimal text, one four-bit digit at a time.
 * HexDigitValue and HexDigit handle single digits, and the other functions are built on them.
 */
#include "common/hex_text.h"

namespace kt::common {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char HexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    const int high = HexDigitValue(text[0]), low = HexDigitValue(text[1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4B" gives 4 * 16 + 11 = 75.
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::string HexString(const std::uint8_t* data, std::size_t length) {
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += HexDigit(data[i] >> 4);
        // HexDigit masks off the high four bits, so the whole byte can be passed.
        text += HexDigit(data[i]);
    }
    return text;
}

std::string HexAddress(std::uintptr_t value) {
    std::string digits;
    // The body runs once even for zero, which gives "0x0"; digits come out lowest first and are
    // put in front.
    do {
        digits.insert(digits.begin(), HexDigit(static_cast<unsigned>(value & 0xF)));
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

} // namespace kt::common
