// kt7200 io: the KT7207 board's input programs, input lines and digital output; `io write`
// changes the settings named on the command line and keeps the others as the board has them.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "common/json_text.h"
#include "settings/kt7207_settings.h"

#include <ostream>

namespace kt::cli {
namespace {

constexpr const char* kUsage =
    "io | io write [falling1=P] [rising1=P] [falling2=P] [rising2=P] [input1=yes|no] "
    "[input2=yes|no] [output=on|off]";

// In JSON mode the object is left open after "output", so a call to printFailures must follow to
// add the result and the closing brace. Text mode prints complete lines and needs nothing after
// it.
void printSettings(CliContext& context, const settings::Kt7207Settings& s) {
    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"inputs\":[";
        for (int line = 0; line < 2; ++line)
            out << (line ? "," : "") << "{\"line\":" << line + 1
                << ",\"digital_input\":" << JsonBool(s.digitalInput[line])
                << ",\"falling_program\":" << s.fallingProgram[line]
                << ",\"rising_program\":" << s.risingProgram[line] << "}";
        out << "],\"output\":" << (s.digitalOutput ? 1 : 0);
        return;
    }
    for (int line = 0; line < 2; ++line)
        out << "input " << line + 1 << ": "
            << (s.digitalInput[line] ? "digital input" : "not an input")
            << ", falling edge starts program " << s.fallingProgram[line]
            << ", rising edge program " << s.risingProgram[line] << "\n";
    out << "output: " << (s.digitalOutput ? "on" : "off") << "\n";
}

// Ends the JSON object that the caller has begun, which is why its text starts with a comma. The
// failures also go to the error stream in both modes, so a script reading JSON from the output
// still leaves them visible to the user.
void printFailures(CliContext& context, const std::vector<std::string>& failures) {
    if (context.options().json) {
        context.out() << ",\"ok\":" << JsonBool(failures.empty()) << ",\"failures\":[";
        for (std::size_t i = 0; i < failures.size(); ++i)
            context.out() << (i ? "," : "") << common::JsonString(failures[i]);
        context.out() << "]}\n";
    }
    for (const std::string& failure : failures)
        context.err() << "kt7200: " << failure << "\n";
}

// Applies one "name=value" to `s`; false when the name or the value is not known.
bool applySetting(const std::string& arg, settings::Kt7207Settings& s) {
    // The split is at the first '=', so "output=on=off" gives the value "on=off", which is
    // refused. Each refusal returns before anything is stored, leaving `s` as it was.
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
    for (int line = 0; line < 2; ++line) {
        // Lines are numbered from 1 on the command line and from 0 in the arrays: "rising2=7"
        // matches when `line` is 1 and stores 7 in risingProgram[1].
        const std::string n = std::to_string(line + 1);
        int* program = name == "falling" + n  ? &s.fallingProgram[line]
                       : name == "rising" + n ? &s.risingProgram[line]
                                              : nullptr;
        if (program) {
            const auto number = ParseUnsigned(value, 0, 15);
            if (!number) return false;
            *program = int(*number);
            return true;
        }
        if (name == "input" + n) {
            if (value != "yes" && value != "no") return false;
            s.digitalInput[line] = value == "yes";
            return true;
        }
    }
    // Names with another line number, such as "input3", match nothing in the loop and are refused
    // here.
    if (name != "output" || (value != "on" && value != "off")) return false;
    s.digitalOutput = value == "on";
    return true;
}

int runIo(CliContext& context, const std::vector<std::string>& args) {
    const bool write = !args.empty() && args[0] == "write";
    // Plain "io" reads. A first word other than "write", or "write" with no setting after it, is a
    // usage error.
    if (!args.empty() && (!write || args.size() == 1)) return context.usageError(kUsage);
    // `wanted` is only a scratch target: applying every setting to it finds a bad one before the
    // controller is asked for, so a typing error never leaves half of the settings written.
    settings::Kt7207Settings wanted;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!applySetting(args[i], wanted)) return context.usageError("bad setting " + args[i]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    settings::Kt7207Settings now;
    const settings::Kt7207Reading reading = settings::ReadKt7207(*device, now);
    if (!write) {
        printSettings(context, now);
        printFailures(context, reading.failures);
        return reading.failures.empty() ? kExitOk : kExitFailed;
    }
    if (!reading.failures.empty()) {
        // What the command line does not name is written as the board has it: unread, it
        // would be overwritten with guesses.
        context.err() << "kt7200: the board's settings could not be read; nothing written\n";
        // Opens the object that printFailures closes, in place of the settings, which were not
        // fully read.
        if (context.options().json) context.out() << "{\"written\":false";
        printFailures(context, reading.failures);
        return kExitFailed;
    }
    // The result can be ignored because the same arguments passed this check above. They are
    // applied in order, so with "falling1=2 falling1=5" the later 5 is what gets written.
    for (std::size_t i = 1; i < args.size(); ++i)
        applySetting(args[i], now);
    // Starts as the wanted state and is copied back after the write, so the printed output is what
    // the write left in this variable.
    bool outputNow = now.digitalOutput;
    const std::vector<std::string> failures = settings::WriteKt7207(*device, now, outputNow);
    now.digitalOutput = outputNow;
    printSettings(context, now);
    printFailures(context, failures);
    return failures.empty() ? kExitOk : kExitFailed;
}

const CliCommandRegistration registration{
    {"io", "io | io write NAME=VALUE...  the KT7207 board's input programs, inputs and output",
     runIo}};

} // namespace
} // namespace kt::cli
