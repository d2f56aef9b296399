#include "symbolic_wake.h"

#include "common/hex_text.h"
#include "protocol/device_link.h"

namespace kt::sim {

// Blank-separated fields: hexadecimal digits in pairs ("0200 01" -> 02 00 01), one
// decimal digit as a byte of its own ("0200 0 0 1" -> 02 00 00 00 01, the settings frame
// that brings a controller back to RS-232), or characters between double quotes as those
// characters and a zero byte ("0200  \"7200\"", the service access frame). Nothing when a
// character is neither a digit nor a blank, a quote is not closed, or a field of several
// digits is left with one unpaired.
std::optional<std::vector<std::uint8_t>>
BytesOfSymbolicText(const std::vector<std::uint8_t>& text) {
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
            bytes.push_back(0);
            at = close + 1;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (end - at == 1) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(text[at] - '0'));
        } else {
            if ((end - at) % 2 != 0) return std::nullopt;
            for (std::size_t i = at; i < end; i += 2) {
                const int high = common::HexDigitValue(char(text[i])),
                          low = common::HexDigitValue(char(text[i + 1]));
                if (high < 0 || low < 0) return std::nullopt;
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
        }
        at = end;
    }
    return bytes;
}

std::vector<std::uint8_t> SymbolicTextOfBytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> text;
    for (std::uint8_t byte : bytes) {
        // Whole pairs only: a frame carries at most 255 data bytes.
        if (text.size() + (text.empty() ? 2 : 3) > wake::kMaxData) break;
        if (!text.empty()) text.push_back(' ');
        text.push_back(static_cast<std::uint8_t>(common::HexDigit(byte >> 4)));
        text.push_back(static_cast<std::uint8_t>(common::HexDigit(byte)));
    }
    return text;
}

std::optional<wake::Frame> AnswerSymbolic(SimFirmware& firmware, const wake::Frame& request) {
    auto bytes = BytesOfSymbolicText(request.data);
    std::optional<wake::Frame> reply;
    if (bytes) {
        wake::Frame binary = request;
        binary.data = std::move(*bytes);
        reply = firmware.Handle(binary);
    } else {
        const std::uint8_t address = firmware.options().address;
        if (request.address != 0 && request.address != address) return std::nullopt;
        reply = wake::Frame{request.address, request.command, {0, protocol::kStatusBadParameters}};
    }
    if (reply) reply->data = SymbolicTextOfBytes(reply->data);
    return reply;
}

} // namespace kt::sim
