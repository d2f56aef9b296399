// kt7200 pid get CH | pid set CH KP KI KD: a channel's PID coefficients and its setpoint.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "common/typed_number.h"
#include "protocol/exchange_failure.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {

// Prints the channel's coefficients and setpoint; shared with autopid.
int PrintPid(CliContext& context, protocol::TKT7200Adv& device, std::uint8_t ch) {
    float kp = 0, ki = 0, kd = 0, tset = 0, dtset = 0;
    // ReadSetpoint needs places for these bytes and for `dtset`, but they are not printed.
    std::uint8_t d1 = 0, d2 = 0;
    // Both reads must succeed before anything is printed, so no half-filled result appears. If the
    // first fails, the second is not tried.
    if (!device.ReadPidCoefficients(ch, kp, ki, kd) ||
        !device.ReadSetpoint(ch, tset, dtset, d1, d2)) {
        context.err() << "kt7200: reading channel " << ch + 1
                      << " failed: " << protocol::ExchangeFailureText(device) << "\n";
        return kExitFailed;
    }
    if (context.options().json) {
        context.out() << "{\"channel\":" << ch + 1 << ",\"kp\":" << JsonNumber(kp)
                      << ",\"ki\":" << JsonNumber(ki) << ",\"kd\":" << JsonNumber(kd)
                      << ",\"setpoint\":" << JsonNumber(tset) << "}\n";
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "channel %d: KP %.3f KI %.3f KD %.3f setpoint %.2f K\n",
                      ch + 1, double(kp), double(ki), double(kd), double(tset));
        context.out() << line;
    }
    return kExitOk;
}

namespace {

int runPid(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() < 2 || (args[0] != "get" && args[0] != "set"))
        return context.usageError("pid needs get CH or set CH KP KI KD");
    const auto ch = ParseChannel(args[1]);
    // The parsed channel counts from 0, as the device calls take it, so messages add 1 again: a
    // typed 1 is held as 0 and printed as 1.
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[1]);
    const bool write = args[0] == "set";
    // The counts include the verb and the channel: "set 1 2 3 4" has five arguments, "get 1" has
    // two.
    if (args.size() != (write ? 5u : 2u))
        return context.usageError(write ? "pid set needs CH KP KI KD" : "pid get needs CH");
    float k[3] = {};
    const char* const names[3] = {"KP", "KI", "KD"};
    // Runs for "set" only. The coefficients follow the verb and the channel, so KP is args[2], KI
    // args[3] and KD args[4]. Each is checked against 0 to 100 before the controller is asked for,
    // so a bad KD does not leave KP and KI already sent.
    for (int i = 0; write && i < 3; ++i) {
        const common::TypedValue value =
            common::ReadTypedNumber(names[i], args[std::size_t(i) + 2], 0, 100);
        if (!value.value) return context.usageError(value.error);
        k[i] = float(*value.value);
    }
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    if (write && !device->WritePidCoefficients(*ch, k[0], k[1], k[2])) {
        context.err() << "kt7200: channel " << *ch + 1
                      << " refused the coefficients: " << protocol::ExchangeFailureText(*device)
                      << "\n";
        return kExitFailed;
    }
    // After a write the values are read from the controller again, so the printed numbers are what
    // it now holds rather than what was typed. If that reading fails, the command ends as failed
    // although the write was accepted.
    return PrintPid(context, *device, *ch);
}

const CliCommandRegistration registration{
    {"pid", "pid get CH | pid set CH KP KI KD  a channel's PID coefficients and setpoint", runPid}};

} // namespace
} // namespace kt::cli
