#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kt::cli {

// "4B" → 0x4B; exactly two hexadecimal digits, either case.
std::optional<std::uint8_t> ParseHexByte(const std::string& text);
// Bytes as upper-case hexadecimal without separators: "C0034B".
std::string HexString(const std::uint8_t* data, std::size_t length);

} // namespace kt::cli
