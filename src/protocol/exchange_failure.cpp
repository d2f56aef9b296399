/*
 * Turns the flags and status words of an exchange into a sentence for the user. The device
 * overload fetches both words and names the long operation if it can, otherwise it hands them to
 * the overload on plain words, which returns at the first cause that fits. The channel text puts
 * the channel, counted from 1, and the action in front of that result.
 */
#include "protocol/exchange_failure.h"

namespace kt::protocol {

std::string ExchangeFailureText(std::uint32_t flags, std::uint16_t status) {
    if (flags & kFlagLongOperation) return "a long operation held the controller";
    if (flags & kFlagPortLost) return "the port is gone (adapter unplugged or line lost)";
    if (flags & kFlagNoReply) return "no reply from the controller";
    if (flags & kFlagCommandMismatch) return "the reply answered another command";
    // Only the low byte counts as a refusal, so a status of 0x0100 goes on to the flags test
    // below.
    const auto statusLow = static_cast<std::uint8_t>(status & 0xFF);
    if (statusLow != 0) {
        int errors = 0;
        std::string text;
        CKt7200Device::StatusText(errors, text, statusLow);
        std::string reasons;
        for (std::size_t at = 0; at < text.size();) {
            // Splits at \n\r, so "A\n\rB" becomes "A; B". For the last part end is npos, and
            // substr clamps the huge count to the text's end.
            const std::size_t end = text.find("\n\r", at);
            if (!reasons.empty()) reasons += "; ";
            reasons += text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return "the controller refused it (" + reasons + ")";
    }
    // A failed exchange that set nothing never reached the line: another one held it.
    if (flags == 0) return "the line was busy with another exchange";
    return "the controller did not take it";
}

std::string ExchangeFailureText(const CKt7200Device& device) {
    const std::uint32_t flags = device.GetFlags();
    if (flags & kFlagLongOperation) {
        const std::string busy = LongOperationText(device);
        // Empty when the device names no operation; the flag is still in flags, so the call below
        // gives the general sentence.
        if (!busy.empty()) return busy;
    }
    return ExchangeFailureText(flags, device.GetLastStatus());
}

std::string ChannelFailureText(std::uint8_t ch, std::string_view action,
                               const CKt7200Device& device) {
    return "Channel #" + std::to_string(ch + 1) + ": " + std::string(action) +
           " failed: " + ExchangeFailureText(device);
}

std::string LongOperationText(const CKt7200Device& device) {
    const std::string operation = device.LongOperation();
    if (operation.empty()) return {};
    return "Measurement running: the controller is busy with a " + operation +
           "; nothing else can be sent until it ends.";
}

} // namespace kt::protocol
