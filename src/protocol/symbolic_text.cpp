/*
 * Turns the text into bytes in one pass from left to right: each turn of the loop skips a blank or
 * converts one whole field. The first malformed field discards everything converted so far, so a
 * caller gets the complete data or nothing.
 */
#include "protocol/symbolic_text.h"

#include "common/hex_text.h"

namespace kt::protocol {

std::optional<std::vector<std::uint8_t>> BytesOfSymbolicText(std::span<const std::uint8_t> text) {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        if (text[at] == '"') {
            std::size_t close = at + 1;
            while (close < text.size() && text[close] != '"')
                ++close;
            if (close == text.size()) return std::nullopt;
            bytes.insert(bytes.end(), text.begin() + std::ptrdiff_t(at + 1),
                         text.begin() + std::ptrdiff_t(close));
            // An empty pair of quotes still gives this one zero byte.
            bytes.push_back(0);
            at = close + 1;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (end - at == 1) {
            // A lone digit is decimal: 7 gives the byte 07, while a lone A is refused.
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(text[at] - '0'));
        } else {
            if ((end - at) % 2 != 0) return std::nullopt;
            for (std::size_t i = at; i < end; i += 2) {
                const int high = common::HexDigitValue(char(text[i])),
                          low = common::HexDigitValue(char(text[i + 1]));
                if (high < 0 || low < 0) return std::nullopt;
                // For the pair 7F this is 7 * 16 + 15 = 127.
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
        }
        at = end;
    }
    return bytes;
}

} // namespace kt::protocol
