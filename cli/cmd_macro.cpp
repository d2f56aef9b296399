// kt7200 macro FILE [--cycle N]: plays a macro file through the terminal's send operation.
// Conditions on chart values do not apply here (no monitor runs): every row waits its TIME,
// unless the line to the controller is lost, which ends the playback at once. With --json
// each command sent is one line: {"line", "log", "ok"}.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "common/typed_number.h"
#include "terminal/macro_file.h"
#include "terminal/macro_player.h"
#include "terminal/terminal.h"

#include <climits>
#include <ostream>

namespace kt::cli {
namespace {

int runMacro(CliContext& context, const std::vector<std::string>& args) {
    std::string file;
    int passes = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cycle") {
            if (i + 1 >= args.size()) return context.usageError("missing value after --cycle");
            const std::string& text = args[++i];
            const auto number = common::ParseTypedInteger(text);
            if (!number || *number < 1 || *number > INT_MAX)
                return context.usageError("bad value for --cycle (a number of passes from 1): " +
                                          text);
            passes = static_cast<int>(*number);
            continue;
        }
        if (!file.empty()) return context.usageError("macro takes one file");
        file = args[i];
    }
    if (file.empty()) return context.usageError("macro needs a file");

    const terminal::MacroFileResult macro = terminal::OpenMacroFile(file);
    for (const std::string& warning : macro.warnings)
        context.err() << "kt7200: " << file << ": " << warning << "\n";
    if (!macro.ok) {
        context.err() << "kt7200: " << macro.error << "\n";
        return kExitFailed;
    }
    if (macro.upgraded) context.err() << "kt7200: " << file << " upgraded to seven columns\n";

    const terminal::TCommands& catalogue = context.catalogue();
    const terminal::TerminalTarget target = context.terminalTarget();
    if (!target.port) return kExitFailed;
    protocol::TKT7200Adv* device = context.controller();
    const terminal::MacroLineLost lineLost = [device] { return device->PortLost(); };

    terminal::MacroPlaybackControl control;
    control.cycle = passes > 1;
    terminal::MacroWaitCondition wait;
    terminal::SteadyMacroClock clock(lineLost);
    // Every row is played even when one fails, as the page does; the exit code tells.
    std::size_t sent = 0, failed = 0;
    const terminal::MacroPlaybackReport report = terminal::PlayMacro(
        macro.rows, control, wait, clock,
        [&](const std::string& line) {
            const std::vector<std::string> log = terminal::TerminalSend(catalogue, target, line);
            WriteTerminalSend(context.out(), context.options().json, line, log);
            context.out().flush();
            ++sent;
            if (terminal::TerminalSendFailed(log)) ++failed;
        },
        passes, lineLost);
    if (report.lineLost) {
        // The line's own message follows from the command's end.
        context.err() << "kt7200: the macro stopped at row " << control.currentRow + 1 << "\n";
        return kExitFailed;
    }
    if (failed == 0) return kExitOk;
    context.err() << "kt7200: " << failed << " of " << sent << " macro commands failed\n";
    return kExitFailed;
}

const CliCommandRegistration registration{
    {"macro",
     "macro FILE [--cycle N]  play a macro file (N passes), print the log",
     runMacro,
     {{"--cycle", "N", "play the file N times"}}}};

} // namespace
} // namespace kt::cli
