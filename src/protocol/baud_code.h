#pragma once
// The controller's baud codes: the rate of its command interface as one byte.

#include <cstdint>
#include <iterator>

namespace kt::protocol {

constexpr std::uint32_t kBaudCodeRates[] = {9600, 19200, 38400, 57600, 115200}; // codes 0..4

// The code of `baudRate`; 1 (19200) for a rate that has none.
constexpr std::uint8_t BaudCodeOf(std::uint32_t baudRate) {
    for (std::uint8_t code = 0; code < std::size(kBaudCodeRates); ++code)
        if (kBaudCodeRates[code] == baudRate) return code;
    return 1;
}

// [baud] of `code`; 0 for a code that stands for no rate.
constexpr std::uint32_t BaudRateOfCode(std::uint8_t code) {
    return code < std::size(kBaudCodeRates) ? kBaudCodeRates[code] : 0;
}

} // namespace kt::protocol
