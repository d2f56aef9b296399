#pragma once
// The controller's service access code: four characters, sent as they are in the binary
// access frame and between double quotes in the symbolic one, so a code is printable
// ASCII without a double quote.

#include <cstddef>
#include <string_view>

namespace kt::protocol {

constexpr std::size_t kAccessCodeLength = 4;

constexpr bool IsAccessCode(std::string_view code) {
    if (code.size() != kAccessCodeLength) return false;
    for (char c : code)
        if (c < 0x20 || c > 0x7E || c == '"') return false;
    return true;
}

} // namespace kt::protocol
