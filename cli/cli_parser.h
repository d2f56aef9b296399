#pragma once
// The tool's command line: the global options, the command and the options the command
// declared, read with CLI11. A command line that makes no sense ends here with a message and
// the usage exit code, before any command runs.

#include "cli_command.h"
#include "cli_context.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kt::cli {

struct Invocation {
    GlobalOptions options;
    const CliCommand* command = nullptr;
    std::vector<std::string> args; // as CliCommand::run takes them
};

// What the command line asks for; nullopt when it was answered here (help, version) or
// refused, with `exitCode` set and the text written to `out` or `err`.
std::optional<Invocation> ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                           std::ostream& err, int& exitCode);

// The whole tool's help: usage, global options, one line a command.
void PrintUsage(std::ostream& out);

} // namespace kt::cli
