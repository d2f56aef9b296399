/*
 * Turns a request's text into bytes for the firmware model and the data of its reply back into
 * text, so that both ends of the exchange stay symbolic.
 */
#include "symbolic_wake.h"

#include "common/hex_text.h"
#include "protocol/device_link.h"

namespace kt::sim {

std::vector<std::uint8_t> SymbolicTextOfBytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> text;
    // With the blanks between them, n bytes take 3n - 1 characters: 85 bytes fill 254, an 86th
    // would need 257, and so it and what follows are dropped.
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
    auto bytes = protocol::BytesOfSymbolicText(request.data);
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
    // The refusal built above passes through here too, so its two bytes also leave as text.
    if (reply) reply->data = SymbolicTextOfBytes(reply->data);
    return reply;
}

} // namespace kt::sim
