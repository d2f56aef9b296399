#pragma once
// The data of a symbolic WAKE frame as the controller reads it: text instead of bytes. Fields
// separated by blanks: bytes as pairs of hexadecimal digits ("0200 01" is 02 00 01), a single
// decimal digit as one byte ("0200 0 0 1" is 02 00 00 00 01), or text in double quotes as its
// characters and a zero byte ("0200  \"7200\""). A reply is written in pairs with one blank
// between ("00 01 01 00 00"), which reads by the same rules.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kt::protocol {

// The bytes of a symbolic frame's text; nothing when the text is none of the fields above
// (a character neither a digit nor a blank, a quote not closed, a field of several digits
// left with one unpaired).
std::optional<std::vector<std::uint8_t>> BytesOfSymbolicText(std::span<const std::uint8_t> text);

} // namespace kt::protocol
