#pragma once
// A UART listening at another speed than the sender's: the receiver waits for a falling
// edge, takes it as a start bit, then samples the line in the middle of each of its own
// bit times (eight data bits, least significant first, then the stop bit). When the two
// speeds differ the samples fall on the wrong bits, so the bytes come out changed, some
// extra bytes appear from edges inside a byte, and a character whose stop bit samples low
// is a framing error that the receiver drops. Equal speeds hand the bytes over unchanged.

#include <cstdint>
#include <span>
#include <vector>

namespace kt::sim {

// What a receiver at `heardBaud` makes of `bytes` sent back to back at `sentBaud`, the
// line idle before and after. Deterministic. A speed of 0 (unknown, not a standard rate)
// at either end hears nothing.
std::vector<std::uint8_t> HeardAtSpeed(std::span<const std::uint8_t> bytes, unsigned sentBaud,
                                       unsigned heardBaud);

} // namespace kt::sim
