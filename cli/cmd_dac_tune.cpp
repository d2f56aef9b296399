// kt7200 dac-tune CH: the automatic tuning of a channel's output DAC, with a resistive load
// in place of the TEC. Its step-by-step log goes to the error stream.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "diagnostics/logger.h"

#include <ostream>

namespace kt::cli {
namespace {

int runDacTune(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return context.usageError("dac-tune needs CH");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    std::ostream& err = context.err();
    diagnostics::SetLogSink(
        [&err](diagnostics::LogLevel, std::string_view line) { err << line << "\n"; });
    const bool kept = device->TuneDac(*ch);
    diagnostics::SetLogSink({});
    if (!kept) {
        context.err() << "kt7200: " << device->tuningMessage << "\n";
        return kExitFailed;
    }
    context.out() << "Congratulation!\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"dac-tune", "dac-tune CH  tune the channel's output DAC against a resistive load",
     runDacTune}};

} // namespace
} // namespace kt::cli
