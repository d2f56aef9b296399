// kt7200 run CH MODE VALUE: start a regulation mode on a channel.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "common/typed_number.h"

#include "settings/run_control.h"

#include <ostream>

namespace kt::cli {
namespace {

// Checks channel, mode and value, then has the controller start the mode. The value is tested only
// for being a number; whether it suits the chosen mode is not checked here. Plain text output is
// silent on success, so the exit code is the answer, while JSON is printed for a refusal as well.
int runRun(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 3) return context.usageError("run needs CH MODE VALUE");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    const auto mode = ParseUnsigned(args[1], 0, 4);
    if (!mode)
        return context.usageError("the mode is 0 idle, 1 program, 2 T-regulation, 3 PID "
                                  "or 4 constant voltage: " +
                                  args[1]);
    const common::TypedValue value = common::ReadTypedNumber("VALUE", args[2]);
    if (!value.value) return context.usageError(value.error);

    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    const bool ok = device->SetRegulationMode(*ch, std::uint8_t(*mode), float(*value.value),
                                              settings::kRunAttempts);
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(ok) << ",\"status\":" << device->GetLastStatus()
                      << ",\"flags\":" << device->GetFlags() << "}\n";
    if (!ok) {
        std::string reason;
        int errors = 0;
        // Only the low byte of the status is turned into text: 0x0105 would be looked up as 05.
        protocol::CKt7200Device::StatusText(errors, reason, std::uint8_t(device->GetLastStatus()));
        // With no reply the status says nothing about a refusal, so this text replaces the one
        // just looked up. The line end is cut off below: find gives 9, leaving "no answer". A text
        // without a newline is kept whole.
        if (device->GetFlags() & protocol::kFlagNoReply) reason = "no answer\n\r";
        context.err() << "kt7200: the controller refused the mode: "
                      << reason.substr(0, reason.find('\n')) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

// The mode range stands in this usage line and in runRun; change both together.
const CliCommandRegistration registration{
    {"run", "run CH MODE VALUE  start mode 0..4 on channel 1 or 2 (value: program, K or V)",
     runRun}};

} // namespace
} // namespace kt::cli
