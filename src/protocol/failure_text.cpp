/*
 * Words a flags word as one short reason. A lost port, a missing reply and a reply to another
 * command are tested first and returned alone; otherwise the status bits in the low byte are
 * listed together, in table order.
 */
#include "protocol/failure_text.h"

#include "protocol/device_link.h"

namespace kt::protocol {

std::string FailureText(std::uint32_t flags) {
    if (flags & kFlagPortLost) return "the port is gone";
    if (flags & kFlagNoReply) return "no answer";
    if (flags & kFlagCommandMismatch) return "the reply answered another command";
    struct Bit {
        std::uint8_t bit;
        const char* text;
    };
    static constexpr Bit kBits[] = {
        {kStatusUnknownCommand, "unknown command"},
        {kStatusBadParameters, "bad parameters or a value out of range"},
        {kStatusEeprom, "EEPROM error"},
        {kStatusNoTelemetry, "no telemetry ready"},
        {kStatusZMeterVoltage, "Z-meter voltage error"},
        {kStatusRs232Overflow, "RS-232 overflow"},
        {kStatusRs485Overflow, "RS-485 overflow"},
        {kStatusSupplyVoltage, "supply voltage error"},
    };
    std::string text;
    // The first match brings the "refused: " prefix and later ones a comma, as in "refused:
    // unknown command, EEPROM error".
    for (const Bit& b : kBits)
        if (flags & b.bit) text += (text.empty() ? "refused: " : ", ") + std::string(b.text);
    return text;
}

} // namespace kt::protocol
