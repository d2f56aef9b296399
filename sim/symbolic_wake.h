#pragma once
// The controller's symbolic WAKE mode: request and reply data travel as text instead of
// bytes, read as protocol/symbolic_text.h says. The firmware model itself keeps working on
// bytes.

#include "firmware.h"
#include "protocol/symbolic_text.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kt::sim {

// The reply text of `bytes`: as many whole pairs as a frame's 255 data bytes hold.
std::vector<std::uint8_t> SymbolicTextOfBytes(const std::vector<std::uint8_t>& bytes);

// The firmware's answer to a symbolic request: nothing when the frame is addressed to
// another controller; status "bad parameters" when its text is no hexadecimal bytes.
std::optional<wake::Frame> AnswerSymbolic(SimFirmware& firmware, const wake::Frame& request);

} // namespace kt::sim
