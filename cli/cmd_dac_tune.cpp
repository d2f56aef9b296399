// kt7200 dac-tune CH: the automatic tuning of a channel's output DAC, with a resistive load
// in place of the TEC. Its step-by-step log goes to the error stream. Ctrl+C ends it at its
// next wait with the DAC coefficients as they were, instead of killing it between the
// write of a new slope and its check; so does SIGTERM.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_interrupt.h"
#include "cli_values.h"

#include "diagnostics/logger.h"

#include <algorithm>
#include <ostream>
#include <thread>

namespace kt::cli {
namespace {

// A wait of the tuning that an interrupt ends early: false then.
bool interruptibleWait(std::chrono::milliseconds duration) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + duration;
    while (!InterruptScope::Received()) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now());
        if (left <= milliseconds(0)) return true;
        std::this_thread::sleep_for(std::min(left, milliseconds(20)));
    }
    return false;
}

int runDacTune(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return context.usageError("dac-tune needs CH");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    std::ostream& err = context.err();
    diagnostics::SetLogSink(
        [&err](diagnostics::LogLevel, std::string_view line) { err << line << "\n"; });
    bool kept = false;
    {
        const InterruptScope interrupts;
        device->SetTuningWait(interruptibleWait);
        kept = device->TuneDac(*ch);
        device->SetTuningWait({});
    }
    diagnostics::SetLogSink({});
    if (!kept) {
        context.err() << "kt7200: " << device->tuningMessage << "\n";
        return kExitFailed;
    }
    if (context.options().json)
        context.out() << "{\"channel\":" << *ch + 1 << ",\"tuned\":true}\n";
    else
        context.out() << "Congratulation!\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"dac-tune", "dac-tune CH  tune the channel's output DAC against a resistive load",
     runDacTune}};

} // namespace
} // namespace kt::cli
