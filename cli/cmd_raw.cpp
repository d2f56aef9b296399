// kt7200 raw CODE [BYTE...] [--attempts N]: one exchange with the controller.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "common/hex_text.h"
#include "protocol/command_table.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

// Turns typed hexadecimal bytes into one request frame, sends it and prints the outcome as text or
// JSON. The first byte is the command code and the rest are its data. The arguments are all
// checked before the controller is asked for, so a typing mistake ends as a usage error with no
// exchange. The exit code follows the result of Transact, not whether a reply came.
int runRaw(CliContext& context, const std::vector<std::string>& args) {
    std::vector<std::uint8_t> bytes;
    int attempts = -1;
    // The option may stand anywhere among the bytes, and a later one overrides an earlier: "46
    // --attempts 3 01" gives the bytes 46 and 01 with 3 attempts.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--attempts") {
            if (i + 1 >= args.size()) return context.usageError("missing value after --attempts");
            const std::string& text = args[++i];
            const auto number = ParseUnsigned(text, 1, 100);
            if (!number) return context.usageError("bad value for --attempts (1 to 100): " + text);
            attempts = static_cast<int>(*number);
            continue;
        }
        auto byte = common::ParseHexByte(args[i]);
        if (!byte) return context.usageError("not a two-digit hexadecimal byte: " + args[i]);
        bytes.push_back(*byte);
    }
    if (bytes.empty()) return context.usageError("raw needs a command code");
    const std::uint8_t code = bytes.front();
    if (code > 0x7F) return context.usageError("command codes go up to 7F");
    // The data bytes without the code, plus two more, must fit the request: a capacity of 10 would
    // pass eight data bytes and refuse nine. The empty check above keeps size() - 1 from wrapping
    // around.
    if (bytes.size() - 1 + 2 > protocol::kRequestCapacity)
        return context.usageError("too many data bytes for one request");
    // A typed count is at least 1, so -1 still standing here means that --attempts was not given.
    if (attempts < 0) attempts = protocol::CommandAttempts(code);

    protocol::TKT7200Adv* controller = context.controller();
    if (!controller) return kExitFailed;

    protocol::CommandFrame frame(code);
    controller->BeginRequest(frame);
    frame.writer.putRaw(bytes.data() + 1, bytes.size() - 1);
    const bool ok = controller->Transact(frame, attempts);
    // Without a reply the length counts as 0, whatever replyLength holds.
    const std::size_t replyBytes = frame.replied ? frame.replyLength : 0;
    const std::string hex = common::HexString(frame.reply, replyBytes);

    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"ok\":" << (ok ? "true" : "false") << ",\"flags\":" << controller->GetFlags()
            << ",\"status\":" << controller->GetLastStatus()
            << ",\"reply_address\":" << unsigned(frame.replied ? frame.replyAddress : 0)
            << ",\"reply_command\":" << unsigned(frame.replied ? frame.replyCommand : 0)
            << ",\"reply\":\"" << hex << "\"}\n";
    } else {
        char line[96];
        std::snprintf(line, sizeof line, "%s  flags %08X  status %04X\n", ok ? "ok" : "failed",
                      controller->GetFlags(), controller->GetLastStatus());
        out << line;
        // Tests replied and not ok, so a reply that came with a failed exchange is still shown.
        if (frame.replied) {
            std::snprintf(line, sizeof line, "reply from address %u, command %02X, %zu bytes:\n",
                          frame.replyAddress, frame.replyCommand, replyBytes);
            out << line << hex << "\n";
        }
    }
    return ok ? kExitOk : kExitFailed;
}

const CliCommandRegistration registration{
    {"raw",
     "raw CODE [BYTE...] [--attempts N]  send one command, print the reply",
     runRaw,
     {{"--attempts", "N", "send up to N times, 1..100"}}}};

} // namespace
} // namespace kt::cli
