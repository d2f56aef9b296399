// kt7200: the command-line front end over the core. Data goes to stdout, messages to
// stderr.

#include "cli_command.h"
#include "cli_context.h"
#include "diagnostics/fatal_signal.h"

#include <charconv>
#include <iostream>

namespace kt::cli {
namespace {

std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

void printUsage(std::ostream& out) {
    out << "usage: kt7200 [--port PATH] [--baud N] [--address N] [--adv HEX] [--json]\n"
           "              [--catalogue FILE] [--symbolic] COMMAND [ARGS]\n\n"
           "  --port PATH       the controller's command port (e.g. /dev/ttyUSB0)\n"
           "  --baud N          baud rate of the port (default 19200)\n"
           "  --address N       network address of the controller, 0..127 (default 1)\n"
           "  --adv HEX         extended address of the controller (default 0200)\n"
           "  --json            results as JSON on stdout, where the command has results\n"
           "  --catalogue FILE  command catalogue (default: the CmdFormat.ini installed with\n"
           "                    the program, or beside it)\n"
           "  --symbolic        symbolic WAKE mode for send and macro (data as text)\n"
           "\ncommands:\n";
    for (const CliCommand& command : CliCommands()) out << "  " << command.usage << "\n";
}

bool parseNumber(const std::string& text, unsigned& out, unsigned lo, unsigned hi, int base) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

// Takes the global options out of the argument list, wherever they stand; what remains is
// the command and its own arguments.
bool extractGlobalOptions(std::vector<std::string>& args, GlobalOptions& options,
                          std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--json") {
            options.json = true;
            continue;
        }
        if (name == "--symbolic") {
            options.symbolic = true;
            continue;
        }
        const bool takesValue = name == "--port" || name == "--baud" || name == "--address" ||
                                name == "--adv" || name == "--catalogue";
        if (!takesValue) {
            rest.push_back(name);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + name;
            return false;
        }
        const std::string& value = args[++i];
        bool ok = true;
        if (name == "--port")
            options.port = value;
        else if (name == "--catalogue")
            options.catalogue = value;
        else if (name == "--baud")
            ok = parseNumber(value, options.baud, 50, 4000000, 10);
        else if (name == "--address")
            ok = parseNumber(value, options.address, 0, 127, 10);
        else
            ok = parseNumber(value, options.advAddress, 0, 0xFFFF, 16);
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    args = std::move(rest);
    return true;
}

} // namespace

const std::vector<CliCommand>& CliCommands() { return registry(); }

CliCommandRegistration::CliCommandRegistration(CliCommand command) {
    registry().push_back(std::move(command));
}

} // namespace kt::cli

int main(int argc, char** argv) {
    using namespace kt::cli;
    // A crash leaves its short report on stderr, beside the messages of the run.
    kt::diagnostics::InstallFatalSignalHandler("", KT_VERSION);
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            return kExitOk;
        }
    GlobalOptions options;
    std::string error;
    if (!extractGlobalOptions(args, options, error)) {
        std::cerr << "kt7200: " << error << "\n";
        return kExitUsage;
    }
    if (args.empty()) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    for (const CliCommand& command : CliCommands()) {
        if (command.name != name) continue;
        CliContext context(options, std::cout, std::cerr);
        return context.finish(command.run(context, args));
    }
    std::cerr << "kt7200: unknown command " << name << " (see kt7200 --help)\n";
    return kExitUsage;
}
