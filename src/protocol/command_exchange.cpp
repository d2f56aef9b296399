/*
 * Runs exchanges and lets a reply's bytes reach the caller only when the link calls it readable.
 */
#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

#include <algorithm>

namespace kt::protocol {

Outcome ExchangeCommand(CKt7200Device& link, CommandFrame& frame, int attempts,
                        std::size_t replyBytes, std::uint32_t errorMask) {
    const bool ok = link.Transact(frame, attempts);
    if (!link.ReplyReadable(frame, ok, errorMask)) return {ok, false};
    const std::size_t dataBytes = frame.replyLength - 2u; // a reply always holds the status
    // Fails the call even when Transact succeeded: ReadAdc needs 1 + 4 + 4 + 4 = 13 bytes, so a
    // 14-byte reply, 12 without its status, is refused.
    if (dataBytes < replyBytes) return {false, false};
    frame.reader = ByteReader(frame.reply, dataBytes);
    return {ok, true};
}

bool TKT7200Adv::ReadReplyBuffer(Cmd command, ReplyBuffer& buffer) {
    CommandFrame frame(Layout(command).code);
    BeginRequest(frame);
    const bool ok = Transact(frame, Layout(command).attempts);
    if (ReplyReadable(frame, ok)) {
        // The copy includes the status word; a longer reply is cut to the buffer, a shorter one
        // padded with zeros.
        const std::size_t copied = std::min<std::size_t>(frame.replyLength, buffer.size());
        std::copy_n(frame.reply, copied, buffer.begin());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(copied), buffer.end(), 0);
    }
    return ok;
}

void TKT7200Adv::RememberSetpoint(std::uint8_t ch, float tset) {
    if (ch < lastSetpoint_.size()) lastSetpoint_[ch] = tset;
}

} // namespace kt::protocol
