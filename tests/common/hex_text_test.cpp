// The shared hexadecimal text: what every reader of hex digits accepts and refuses.

#include "common/hex_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kt::common {
namespace {

TEST(HexText, DigitValuesOfEitherCaseAndNothingElse) {
    const std::string lower = "0123456789abcdef", upper = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(HexDigitValue(lower[i]), i);
        EXPECT_EQ(HexDigitValue(upper[i]), i);
    }
    // Runs through all 256 values an 8-bit char can hold, negative ones included where char is
    // signed. The counter is an int, since a signed char could never reach 128 and end the loop.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        if (lower.find(ch) == std::string::npos && upper.find(ch) == std::string::npos) {
            EXPECT_EQ(HexDigitValue(ch), -1) << "character " << c;
        }
    }
}

TEST(HexText, ParsesExactlyTwoDigits) {
    EXPECT_EQ(ParseHexByte("4B"), 0x4B);
    EXPECT_EQ(ParseHexByte("4b"), 0x4B);
    EXPECT_EQ(ParseHexByte("00"), 0x00);
    EXPECT_EQ(ParseHexByte("fF"), 0xFF);
    // Length and digits both count: "4B0" opens with a valid byte, and " 4", "-1" and "0x" hold
    // something a strtol-style reader would take.
    for (const char* refused : {"", "4", "4B0", "G0", "0G", " 4", "4 ", "-1", "0x"})
        EXPECT_FALSE(ParseHexByte(refused)) << '"' << refused << '"';
}

TEST(HexText, WritesUpperCaseDigitsThatReadBack) {
    const std::uint8_t bytes[] = {0xC0, 0x03, 0x4B, 0x00, 0xFF, 0xa5};
    EXPECT_EQ(HexString(bytes, sizeof bytes), "C0034B00FFA5");
    EXPECT_EQ(HexString(bytes, 0), "");
    for (unsigned value = 0; value < 256; ++value) {
        // The second call passes the whole value and relies on HexDigit masking it: 0xA5 gives 'A'
        // from 0xA, then '5' from 0xA5.
        const std::string text = {HexDigit(value >> 4), HexDigit(value)};
        EXPECT_EQ(ParseHexByte(text), std::optional<std::uint8_t>(value));
    }
    EXPECT_EQ(HexDigit(0x1F), 'F'); // only the low four bits count
}

} // namespace
} // namespace kt::common
