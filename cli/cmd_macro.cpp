// kt7200 macro FILE [--cycle N]: plays a macro file through the terminal's send operation.
// Conditions on chart values do not apply here (no monitor runs): every row waits its TIME.

#include "cli_command.h"
#include "cli_context.h"

#include "app/macro_file.h"
#include "app/macro_player.h"
#include "app/terminal.h"

#include <charconv>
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
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), passes);
            if (ec != std::errc() || end != text.data() + text.size() || passes < 1)
                return context.usageError("bad value for --cycle: " + text);
            continue;
        }
        if (!file.empty()) return context.usageError("macro takes one file");
        file = args[i];
    }
    if (file.empty()) return context.usageError("macro needs a file");

    const app::MacroFileResult macro = app::OpenMacroFile(file);
    for (const std::string& warning : macro.warnings)
        context.err() << "kt7200: " << file << ": " << warning << "\n";
    if (!macro.ok) {
        context.err() << "kt7200: " << macro.error << "\n";
        return kExitFailed;
    }
    if (macro.upgraded) context.err() << "kt7200: " << file << " upgraded to seven columns\n";

    const app::TCommands& catalogue = context.catalogue();
    const app::TerminalTarget target = context.terminalTarget();
    if (!target.port) return kExitFailed;

    app::MacroPlaybackControl control;
    control.cycle = passes > 1;
    app::MacroWaitCondition wait;
    app::SteadyMacroClock clock;
    // Every row is played even when one fails, as the page does; the exit code tells.
    std::size_t sent = 0, failed = 0;
    app::PlayMacro(
        macro.rows, control, wait, clock,
        [&](const std::string& line) {
            const std::vector<std::string> log = app::TerminalSend(catalogue, target, line);
            for (const std::string& entry : log)
                context.out() << entry << "\n";
            context.out().flush();
            ++sent;
            if (app::TerminalSendFailed(log)) ++failed;
        },
        passes);
    if (failed == 0) return kExitOk;
    context.err() << "kt7200: " << failed << " of " << sent << " macro commands failed\n";
    return kExitFailed;
}

const CliCommandRegistration registration{
    {"macro", "macro FILE [--cycle N]  play a macro file (N passes), print the log", runMacro}};

} // namespace
} // namespace kt::cli
