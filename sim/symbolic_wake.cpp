#include "symbolic_wake.h"

#include "protocol/device_link.h"

namespace kt::sim {

namespace {

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0200 01" -> 02 00 01; nothing when a character is neither a digit nor a blank or a
// digit is left without its pair.
std::optional<std::vector<std::uint8_t>> bytesOfText(const std::vector<std::uint8_t>& text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (std::uint8_t c : text) {
        if (c == ' ') {
            if (high >= 0) return std::nullopt;
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

std::vector<std::uint8_t> textOfBytes(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<std::uint8_t> text;
    for (std::uint8_t byte : bytes) {
        // Whole pairs only: a frame carries at most 255 data bytes.
        if (text.size() + (text.empty() ? 2 : 3) > wake::kMaxData) break;
        if (!text.empty()) text.push_back(' ');
        text.push_back(static_cast<std::uint8_t>(kDigits[byte >> 4]));
        text.push_back(static_cast<std::uint8_t>(kDigits[byte & 0x0F]));
    }
    return text;
}

} // namespace

std::optional<wake::Frame> AnswerSymbolic(SimFirmware& firmware, const wake::Frame& request) {
    auto bytes = bytesOfText(request.data);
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
    if (reply) reply->data = textOfBytes(reply->data);
    return reply;
}

} // namespace kt::sim
