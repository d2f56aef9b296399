#include "protocol/command_attempts.h"
#include "protocol/kt7200_adv.h"

#include <algorithm>

namespace kt::protocol {

TKT7200Adv::Outcome TKT7200Adv::Exchange(CommandFrame& frame, std::size_t replyBytes,
                                         std::uint32_t errorMask) {
    const bool ok = Transact(frame, CommandAttempts(frame.command));
    if (!ReplyReadable(frame, ok, errorMask)) return {ok, false};
    const std::size_t dataBytes = frame.replyLength - 2u; // a reply always holds the status
    if (dataBytes < replyBytes) return {false, false};
    frame.reader = ByteReader(frame.reply, dataBytes);
    return {ok, true};
}

bool TKT7200Adv::ReadReplyBuffer(std::uint8_t command, ReplyBuffer& buffer) {
    CommandFrame frame(command);
    BeginRequest(frame);
    const bool ok = Transact(frame, CommandAttempts(command));
    if (ReplyReadable(frame, ok)) {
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
