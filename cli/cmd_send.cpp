// kt7200 send "LINE": one terminal command line, its log lines as the terminal shows them.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "terminal/terminal.h"

#include <ostream>

namespace kt::cli {
namespace {

int runSend(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty()) return context.usageError("send needs a command line, e.g. send \"4B\"");
    // Unquoted parameters arrive as separate arguments: they are one line with blanks.
    std::string line;
    for (const std::string& arg : args)
        line += (line.empty() ? "" : " ") + arg;

    const terminal::TCommands& catalogue = context.catalogue();
    const terminal::TerminalTarget target = context.terminalTarget();
    if (!target.port) return kExitFailed;
    const std::vector<std::string> log = terminal::TerminalSend(catalogue, target, line);
    WriteTerminalSend(context.out(), context.options().json, line, log);
    return terminal::TerminalSendFailed(log) ? kExitFailed : kExitOk;
}

const CliCommandRegistration registration{
    {"send", "send \"LINE\"  send a terminal command line (e.g. \"4B\", \"46 01\"), print the log",
     runSend}};

} // namespace
} // namespace kt::cli
