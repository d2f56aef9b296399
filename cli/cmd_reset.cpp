// kt7200 reset: restarts the controller, waits until it answers again and identifies it.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "connection/device_reset.h"
#include "common/json_text.h"

#include <ostream>

namespace kt::cli {
namespace {

// Has ResetAndIdentify do the whole restart and turns its result into output and an exit code.
// Only an identified controller counts as success; one that answered without being identified is a
// failure. With JSON the result object is printed for failures too, while the text form writes to
// standard output only on success.
int runReset(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("reset takes no arguments");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    // The three status objects are there for the call to work with; nothing below reads them.
    const connection::ResetResult result = connection::ResetAndIdentify(*device, bus, ch1, ch2);
    if (context.options().json) {
        context.out() << "{\"answered\":" << JsonBool(result.answered)
                      << ",\"identified\":" << JsonBool(result.identified)
                      << ",\"lost\":" << JsonBool(result.lost)
                      << ",\"silence_ms\":" << result.silence.count()
                      << ",\"firmware\":" << common::JsonString(device->firmwareText)
                      << ",\"message\":" << common::JsonString(result.message) << "}\n";
    } else if (result.identified) {
        context.out() << result.message << "\n";
    }
    if (result.identified) return kExitOk;
    // The lost line is told once, by the tool's own ending.
    if (result.lost) return kExitFailed;
    // Printed with JSON output as well, so standard error carries the reason in both forms.
    context.err() << "kt7200: " << result.message << "\n";
    return kExitFailed;
}

const CliCommandRegistration registration{
    {"reset", "reset  restart the controller, wait for it and identify it again", runReset}};

} // namespace
} // namespace kt::cli
