/*
 * Turns a typed command line into one WAKE frame, waits for the reply and returns the exchange as
 * log lines. TerminalSend checks address and code, builds the data as plain text or through the
 * catalogue, sends it and reads the reply in the same mode. With a port open, a refusal or failure
 * ends the log with one of three fixed suffixes, and TerminalSendFailed looks for those same
 * constants. A set observer is told after the wait for the reply, even a failed one, unless
 * symbolic request text cannot be read. The other functions help while the line is being typed.
 */
#include "terminal/terminal.h"

#include "common/hex_text.h"
#include "protocol/symbolic_text.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace kt::terminal {

namespace {

constexpr char kCmdFailed[] = " --- CMD failed";
constexpr char kTxFailed[] = " --- TX failed";
constexpr char kRxFailed[] = " --- RX failed";
constexpr std::string_view kTelemetryReplyAddress = "0300";
constexpr std::uint8_t kTelemetryCommand = 0x46;

// Address 0x01, command 0x4B and '>' give "014B> ": six characters and the terminator, well within
// the buffer.
std::string addressPrefix(std::uint8_t address, std::uint8_t command, char arrow) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2X%.2X%c ", address, command, arrow);
    return text;
}

// Tells `observer` of one exchange as the controller took it: a symbolic frame's text as the
// bytes it reads, so a write typed as text is seen as one typed in binary. `reply` is
// empty when no reply to the command came; a request the controller cannot read changed
// nothing and is not told.
void observe(protocol::ExchangeObserver& observer, bool symbolic, std::uint8_t address,
             std::uint8_t code, std::span<const BYTE> data, std::span<const BYTE> reply) {
    std::optional<std::vector<std::uint8_t>> request(std::in_place, data.begin(), data.end());
    std::optional<std::vector<std::uint8_t>> answer(std::in_place, reply.begin(), reply.end());
    if (symbolic) {
        request = protocol::BytesOfSymbolicText(data);
        if (!request) return;
        // The symbolic text ends at its first zero byte, or at the end of the reply when it holds
        // none.
        const auto text = std::find(reply.begin(), reply.end(), BYTE{0});
        answer = protocol::BytesOfSymbolicText(std::span<const BYTE>(reply.begin(), text));
    }
    const auto sent = protocol::RequestAfterAddress(request->data(), request->size(), address != 0);
    // A symbolic reply that cannot be turned into bytes is reported like no reply at all; the
    // request is still told.
    observer.ExchangeFinished(
        answer && !reply.empty()
            ? protocol::ReplyExchange(code, sent, answer->data(), answer->size())
            : protocol::UnansweredExchange(code, sent));
}

} // namespace

std::vector<std::string> TerminalSend(const TCommands& catalogue, const TerminalTarget& target,
                                      std::string_view commandLine) {
    std::vector<std::string> log;
    if (!target.port) return log;

    const auto address = common::ParseHexByte(std::string_view(target.addressText).substr(0, 2));
    const auto code = common::ParseHexByte(commandLine.substr(0, 2));
    if (!address || !code || *address > 0x7F) {
        log.push_back(kCmdFailed);
        return log;
    }
    std::string_view extended;
    // The length test keeps the start of the substring in range. "01-0200" yields "0200"; without
    // the dash nothing is put in front of the parameters.
    if (target.addressText.size() > 3 && target.addressText[2] == '-')
        extended = std::string_view(target.addressText).substr(3, 4);

    const bool fixedFormat = *code == kTelemetryCommand && extended == kTelemetryReplyAddress;
    // The blank after the code stays in as the separator: "46 01" to "01-0200" becomes "0200 01",
    // while the logged line skips it and reads "0146> 01".
    const std::string request = std::string(extended) + std::string(commandLine.substr(2));
    const std::string sentLine = addressPrefix(*address, *code, '>') +
                                 std::string(commandLine.size() > 3 ? commandLine.substr(3) : "");

    // A code with bit 7 set would read as an address byte on the line: refused in either mode.
    std::vector<std::uint8_t> data;
    if (*code > kHighestCommandCode) {
        log.push_back(sentLine + kCmdFailed);
        return log;
    }
    if (target.symbolic) {
        data.assign(request.begin(), request.end());
    } else {
        auto encoded = catalogue.EncodeRequest(*code, request);
        if (!encoded) {
            log.push_back(sentLine + kCmdFailed);
            return log;
        }
        data = std::move(*encoded);
    }
    // The limit holds for both modes and is tested before the length is narrowed to a BYTE.
    if (data.size() > wake::kMaxData) {
        log.push_back(sentLine + kCmdFailed);
        return log;
    }

    // The purge has to come before the send; done later it could drop bytes of the reply.
    PurgeCOM(target.port);
    if (!TxFrame(target.port, *address, *code, static_cast<BYTE>(data.size()), data.data())) {
        log.push_back(sentLine + kTxFailed);
        return log;
    }
    log.push_back(sentLine);

    BYTE replyAddress = 0, replyCommand = 0, replyLength = 0;
    BYTE reply[wake::kMaxData + 1] = {};
    const bool replied = RxFrame(target.port, kTerminalByteTimeoutMs, &replyAddress, &replyCommand,
                                 &replyLength, reply);
    // Told before the failure return below, so an unanswered command is reported too. A reply with
    // another command code counts as none here, yet it is still decoded and logged further down.
    if (target.observer)
        observe(*target.observer, target.symbolic, *address, *code, data,
                replied && replyCommand == *code ? std::span<const BYTE>(reply, replyLength)
                                                 : std::span<const BYTE>());
    if (!replied) {
        log.push_back(kRxFailed);
        return log;
    }
    std::optional<std::string> text;
    if (target.symbolic) {
        std::string_view bytes(reinterpret_cast<const char*>(reply), replyLength);
        text = std::string(bytes.substr(0, bytes.find('\0')));
    } else {
        text = catalogue.DecodeReply(replyCommand, replyLength, reply, fixedFormat);
    }
    if (!text) {
        log.push_back(kCmdFailed);
        return log;
    }
    log.push_back(addressPrefix(replyAddress, replyCommand, '<') + *text);
    return log;
}

bool TerminalSendFailed(const std::vector<std::string>& log) {
    if (log.empty()) return true;
    const std::string_view last = log.back();
    // Endings are compared, because a refused or unsent line carries the suffix after its own
    // text, while a failed reply gives the suffix alone.
    for (std::string_view failure : {kCmdFailed, kTxFailed, kRxFailed})
        if (last.size() >= failure.size() && last.substr(last.size() - failure.size()) == failure)
            return true;
    return false;
}

std::string TextAfterKey(std::string_view text, char key) {
    constexpr char kBackspace = 0x08;
    if (key == kBackspace) return std::string(text.substr(0, text.empty() ? 0 : text.size() - 1));
    return std::string(text) + key;
}

std::string CommandHint(const TCommands& catalogue, std::string_view text) {
    const auto command = catalogue.FindByPrefix(text);
    if (!command) return {};
    return "cmd: " + command->name + "          " + command->description +
           "          Send(Out): " + command->sendFormat +
           "          Response(In): " + command->replyFormat;
}

} // namespace kt::terminal
