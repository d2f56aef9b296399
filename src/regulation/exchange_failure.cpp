/*
 * Turns the state that a failed exchange left in the device object into one sentence for the user.
 * The link flags are tested first, then the low byte of the last status, and the first match
 * decides the text.
 */
#include "regulation/exchange_failure.h"

namespace kt::regulation {

std::string LongOperationText(const protocol::CKt7200Device& device) {
    const std::string operation = device.LongOperation();
    // An empty result tells ExchangeFailureText to fall back on its general wording.
    if (operation.empty()) return {};
    return "Measurement running: the controller is busy with a " + operation +
           " and answers nothing until it ends.";
}

std::string ExchangeFailureText(const protocol::CKt7200Device& device) {
    const std::uint32_t flags = device.GetFlags();
    if (flags & protocol::kFlagLongOperation) {
        const std::string busy = LongOperationText(device);
        return busy.empty() ? "a long operation held the controller" : busy;
    }
    if (flags & protocol::kFlagPortLost) return "the line to the controller was lost";
    if (flags & protocol::kFlagNoReply) return "the controller did not answer";
    if (flags & protocol::kFlagCommandMismatch) return "the reply answered another command";
    const std::uint8_t status = static_cast<std::uint8_t>(device.GetLastStatus() & 0xFF);
    // With several status bits set, the earliest test here wins; the bits without a sentence of
    // their own go to StatusText below.
    if (status & protocol::kStatusUnknownCommand) return "the controller does not know the command";
    if (status & protocol::kStatusBadParameters)
        return "the controller refused the values (bad parameters or out of range)";
    if (status & protocol::kStatusZMeterVoltage)
        return "the TEC voltage was too high for the Z-meter (no thermal equilibrium)";
    if (status != 0) {
        int errors = 0;
        std::string text;
        protocol::CKt7200Device::StatusText(errors, text, status);
        return text.empty() ? "the controller reported an error" : text;
    }
    // Reached when no tested flag and no status bit explains the failure.
    return "the exchange failed (the line was busy)";
}

} // namespace kt::regulation
