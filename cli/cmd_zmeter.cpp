// kt7200 zmeter CH [--r] [--timeout S]: a Z measurement (or with --r a resistance
// measurement) on a channel; waits for the controller to come back and prints R, Z, tau.
// kt7200 zmeter reference CH [--store]: the channel's reference, after storing the last
// result as the reference with --store.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "cli_wait.h"
#include "protocol/exchange_failure.h"
#include "regulation/zmeter.h"

#include <algorithm>
#include <ostream>

namespace kt::cli {
namespace {

// Removes the flag from args, so what is left can be counted as positional arguments. Only the
// first occurrence goes: a flag given twice leaves one behind, and the caller's size test then
// refuses it.
bool takeFlag(std::vector<std::string>& args, const char* flag) {
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) return false;
    args.erase(found);
    return true;
}

// withChannel tells a measurement result from a reference: it adds the channel, counted from 1, to
// the JSON and selects the matching text form.
void printReading(CliContext& context, const regulation::ZReading& r, bool withChannel) {
    if (context.options().json) {
        context.out() << "{";
        if (withChannel) context.out() << "\"channel\":" << int(r.channel) + 1 << ",";
        context.out() << "\"r\":" << JsonNumber(r.resistance) << ",\"z\":" << JsonNumber(r.z)
                      << ",\"tau\":" << JsonNumber(r.tau) << "}\n";
        return;
    }
    context.out() << (withChannel ? regulation::ResultText(r) : regulation::ReferenceText(r))
                  << "\n";
}

// Takes its own copy of the arguments because takeFlag erases from it.
int runReference(CliContext& context, std::vector<std::string> args) {
    const bool store = takeFlag(args, "--store");
    if (args.size() != 1) return context.usageError("zmeter reference needs CH");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    // Storing comes before reading, so the values printed are those the controller reports
    // afterwards. StoreZResult is given no channel; CH only selects which reference is read back.
    if (store && !device->StoreZResult()) {
        context.err() << "kt7200: storing the result as reference failed: "
                      << protocol::ExchangeFailureText(*device) << "\n";
        return kExitFailed;
    }
    const auto reference = regulation::ReadReference(*device, *ch);
    if (!reference) {
        context.err() << "kt7200: reading the reference of channel " << *ch + 1
                      << " failed: " << protocol::ExchangeFailureText(*device) << "\n";
        return kExitFailed;
    }
    printReading(context, *reference, false);
    return kExitOk;
}

// Starts the measurement, waits until the controller answers again, then reads the result in a
// separate exchange.
int runZMeter(CliContext& context, const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    // Recognised as the first word only, and before --timeout is taken, so the reference form does
    // not accept that option.
    if (!args.empty() && args[0] == "reference")
        return runReference(context, {args.begin() + 1, args.end()});
    // The default limit, which stands unless TakeTimeout finds the option and replaces it.
    std::chrono::seconds limit = regulation::kZMeterWaitLimit;
    if (!TakeTimeout(context, args, limit)) return kExitUsage;
    const bool resistance = takeFlag(args, "--r");
    // The options have been removed by now, so exactly the channel must remain; an unknown option
    // is also caught by this count.
    if (args.size() != 1) return context.usageError("zmeter needs CH");
    const auto ch = ParseChannel(args[0]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[0]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    if (!device->StartZMeasurement(*ch, regulation::kZParameter,
                                   resistance ? regulation::kKindR : regulation::kKindZ)) {
        context.err() << "kt7200: channel " << *ch + 1
                      << " refused the measurement: " << protocol::ExchangeFailureText(*device)
                      << "\n";
        return kExitFailed;
    }
    // The outcome is kept because it decides twice: a lost line ends the command at once, and any
    // other outcome matters again if reading the result fails.
    const regulation::WaitOutcome outcome =
        WaitForController(context, *device, regulation::kZOperationName,
                          regulation::ProbeUntilAnswer(*device), limit);
    if (outcome == regulation::WaitOutcome::LineLost) {
        context.err() << "kt7200: " << regulation::WaitOutcomeText(outcome) << "\n";
        return kExitFailed;
    }
    // After the limit the result is read all the same, as the desktop program does.
    const auto result = regulation::ReadResult(*device);
    // If the controller had answered, the failed reading itself is the reason and the exchange
    // failure is shown; otherwise the outcome of the wait explains more.
    if (!result) {
        context.err() << "kt7200: " << regulation::kZFailureText << " ("
                      << (outcome == regulation::WaitOutcome::Answered
                              ? protocol::ExchangeFailureText(*device)
                              : regulation::WaitOutcomeText(outcome))
                      << ")\n";
        return kExitFailed;
    }
    // The channel printed is the one in the result that was read, not the argument.
    printReading(context, *result, true);
    return kExitOk;
}

// --r and --store have an empty value name, matching takeFlag, which removes a single word and no
// value after it.
const CliCommandRegistration registration{
    {"zmeter",
     "zmeter CH [--r] [--timeout S] | zmeter reference CH [--store]  measure R, Z, tau; the "
     "reference",
     runZMeter,
     {{"--r", "", "the resistance alone"},
      {"--timeout", "S", "how long to wait, 1..3600 s"},
      {"--store", "", "store the reference in the controller"}}}};

} // namespace
} // namespace kt::cli
