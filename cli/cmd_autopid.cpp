// kt7200 autopid CH [--wait] [--timeout S]: the controller's own PID tuning of a channel.
// It answers nothing while it tunes; with --wait the tool waits for it and prints the new
// coefficients and setpoint.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "cli_wait.h"
#include "protocol/exchange_failure.h"

#include <algorithm>
#include <ostream>

namespace kt::cli {

// Declared outside the unnamed namespace on purpose: inside it, the name would mean a separate
// function internal to this file, and the call below would not link.
int PrintPid(CliContext& context, protocol::TKT7200Adv& device, std::uint8_t ch);

namespace {

// Both options are taken out before the arguments are counted, so they may stand on either side of
// CH: "--wait 1 --timeout 60" leaves just "1".
int runAutoPid(CliContext& context, const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    // Used as the limit unless --timeout replaces it.
    std::chrono::seconds limit = regulation::kZMeterWaitLimit;
    if (!TakeTimeout(context, args, limit)) return kExitUsage;
    const auto waitFlag = std::find(args.begin(), args.end(), "--wait");
    const bool wait = waitFlag != args.end();
    if (wait) args.erase(waitFlag);
    if (args.size() != 1) return context.usageError("autopid needs CH");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    if (!device->StartAutoPid(*ch)) {
        context.err() << "kt7200: channel " << *ch + 1
                      << " refused the auto-tuning: " << protocol::ExchangeFailureText(*device)
                      << "\n";
        return kExitFailed;
    }
    // Without --wait, success means only that the controller accepted the start, and the plain
    // form prints nothing.
    if (!wait) {
        if (context.options().json) context.out() << "{\"started\":true}\n";
        return kExitOk;
    }
    // The end of the tuning is recognised by the controller answering a device information request
    // again.
    const regulation::WaitOutcome outcome =
        WaitForController(context, *device, regulation::kAutoPidOperationName,
                          regulation::ProbeDeviceInfo(*device), limit);
    if (outcome != regulation::WaitOutcome::Answered) {
        context.err() << "kt7200: " << regulation::WaitOutcomeText(outcome) << "\n";
        return kExitFailed;
    }
    // The coefficients are read only after that answer, and the exit code becomes that of the
    // reading.
    return PrintPid(context, *device, *ch);
}

const CliCommandRegistration registration{
    {"autopid",
     "autopid CH [--wait] [--timeout S]  start the controller's PID tuning; wait for the result",
     runAutoPid,
     {{"--wait", "", "wait for the tuning to end and print its result"},
      {"--timeout", "S", "how long to wait, 1..3600 s"}}}};

} // namespace
} // namespace kt::cli
