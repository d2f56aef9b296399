// kt7200: the command-line front end over the core. Data goes to stdout, messages to
// stderr.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_parser.h"
#include "diagnostics/fatal_signal.h"
#include "journal/journal_recorder.h"
#include "journal/write_source.h"
#include "journal_cli.h"

#include <iostream>

namespace kt::cli {
namespace {

std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

} // namespace

const std::vector<CliCommand>& CliCommands() {
    return registry();
}

CliCommandRegistration::CliCommandRegistration(CliCommand command) {
    registry().push_back(std::move(command));
}

} // namespace kt::cli

int main(int argc, char** argv) {
    using namespace kt::cli;
    // A crash leaves its short report on stderr, beside the messages of the run.
    kt::diagnostics::InstallFatalSignalHandler("", KT_VERSION);
    int exitCode = kExitUsage;
    const std::optional<Invocation> invocation =
        ParseCommandLine({argv + 1, argv + argc}, std::cout, std::cerr, exitCode);
    if (!invocation) return exitCode;
    kt::journal::SetWriteSource("kt7200 " + invocation->command->name);
    // Declared before the context, so it takes the last writes when the context closes.
    std::unique_ptr<kt::journal::Recorder> journal;
    const auto openJournal = [&journal]() -> kt::journal::JournalSink* {
        const auto say = [](const std::string& message) {
            std::cerr << "kt7200: " << message << "\n";
        };
        std::string error;
        journal = kt::journal::OpenJournal(JournalFolder(), error, say);
        if (!journal) say(error);
        return journal.get();
    };
    CliContext context(invocation->options, std::cout, std::cerr, openJournal);
    return context.finish(invocation->command->run(context, invocation->args));
}
