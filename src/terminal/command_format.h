#pragma once
// The format language of the command catalogue: a short string per command that turns the
// parameters of a terminal command line into request bytes and a reply back into text.
//
//   char  request (text -> bytes)                 reply (bytes -> text)
//   c     one byte, low 8 bits of the number       one byte
//   d i   16-bit                                   16-bit
//   l     32-bit                                   32-bit
//   e f   32-bit float, read with %e / %f          32-bit float printed with %e / %f
//         (the letter's case is kept: %E, %F)
//   s     text between the next two double quotes  "text" up to a zero byte or the end
//         and a zero byte
//   x     one byte from two hexadecimal digits     N bytes as lower-case hexadecimal,
//                                                  N = digits written before the x (1)
//   u     later integers unsigned, to the end      next integers unsigned, up to the first
//                                                  character that is no conversion letter
//   0-9   ignored                                  the count of the next x
//   blank ignored                                  printed (after unused count digits)
//   other ignored                                  printed as it is
//
// Letters are case-insensitive. Numbers are big-endian on the wire. Integers are read as
// "%i" does (decimal, 0x hexadecimal, leading-0 octal, a sign) or, after a u, as "%u";
// they are printed signed ("%i") or unsigned ("%u") at their width.
//
// Request rules: blanks are skipped before each item; after an item the text moves on to
// the next blank, except between two x in a row, where it moves on by exactly two
// characters (so "xx" reads "0200" as 02 00); encoding stops at the end of the format or
// of the text, and items without text are not sent.
// Reply rule: decoding stops at the end of the format or at the first item that needs
// more bytes than are left; nothing is ever read past the reply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::terminal {

// The most data bytes one WAKE frame carries.
constexpr std::size_t kMaxRequestBytes = 255;

struct EncodeResult {
    std::vector<std::uint8_t> bytes;
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

EncodeResult EncodeWithFormat(std::string_view format, std::string_view text);

std::string DecodeWithFormat(std::string_view format, const std::uint8_t* bytes,
                             std::size_t length);

} // namespace kt::terminal
