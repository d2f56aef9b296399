#pragma once
// Hexadecimal text: digits of either case are read, upper-case digits are written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt::common {

// 0..15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);
// The upper-case digit of the low four bits of `value`.
char HexDigit(unsigned value);
// "4B" → 0x4B; exactly two hexadecimal digits, either case.
std::optional<std::uint8_t> ParseHexByte(std::string_view text);
// Bytes as upper-case hexadecimal without separators: "C0034B".
std::string HexString(const std::uint8_t* data, std::size_t length);
// An address as "0x" and upper-case digits without leading zeros: "0x7FFC10".
std::string HexAddress(std::uintptr_t value);

} // namespace kt::common
