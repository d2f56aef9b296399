#pragma once

#include <cstdint>

namespace kt::protocol {

// How many times a command is sent before the exchange counts as failed. Commands whose
// reply the controller may be slow to prepare get a second chance; 0x35 (regulation mode)
// takes the caller's count.
constexpr int CommandAttempts(std::uint8_t command) {
    switch (command) {
    case 0x08: case 0x16: case 0x37: case 0x3E: case 0x40: case 0x44: case 0x46: case 0x4A:
        return 2;
    case 0x45:
        return 3;
    default:
        return 1;
    }
}

} // namespace kt::protocol
