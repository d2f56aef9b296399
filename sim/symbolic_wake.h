#pragma once
// The controller's symbolic WAKE mode: request and reply data travel as text instead of
// bytes. A request is fields separated by blanks: bytes as pairs of hexadecimal digits
// ("0200 01" is 02 00 01), a single decimal digit as one byte ("0200 0 0 1" is
// 02 00 00 00 01) or text in double quotes as its characters and a zero byte. A reply is written in
// pairs with one blank between ("00 01 01 00 00"). The firmware model itself keeps working on
// bytes.

#include "firmware.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kt::sim {

// The bytes of a request's text; nothing when the text is none of the fields above.
std::optional<std::vector<std::uint8_t>> BytesOfSymbolicText(const std::vector<std::uint8_t>& text);
// The reply text of `bytes`: as many whole pairs as a frame's 255 data bytes hold.
std::vector<std::uint8_t> SymbolicTextOfBytes(const std::vector<std::uint8_t>& bytes);

// The firmware's answer to a symbolic request: nothing when the frame is addressed to
// another controller; status "bad parameters" when its text is no hexadecimal bytes.
std::optional<wake::Frame> AnswerSymbolic(SimFirmware& firmware, const wake::Frame& request);

} // namespace kt::sim
