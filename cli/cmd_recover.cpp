// kt7200 recover: the connection worker. Forces a controller whose serial settings are
// unknown back to RS-232, binary WAKE mode and the rate of --baud, trying every speed in
// both WAKE forms; success only when a controller then answers at the new settings.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "app/app_settings.h"
#include "common/json_text.h"
#include "connection/connection_recovery.h"
#include "journal/recovery_record.h"
#include "journal/write_source.h"
#include "protocol/baud_code.h"
#include "protocol/service_access.h"

#include <ostream>

namespace kt::cli {
namespace {

int runRecover(CliContext& context, const std::vector<std::string>& args) {
    // The settings file of the desktop program holds the code, unless it is given here.
    std::string code =
        app::ReadAppSettings(app::AppDataFolder(app::kDefaultCompanyName)).serviceAccessCode;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--code" || i + 1 >= args.size())
            return context.usageError("recover takes [--code XXXX]");
        code = args[++i];
        if (!protocol::IsAccessCode(code))
            return context.usageError(
                "the access code is four printable characters without a quote");
    }
    const GlobalOptions& options = context.options();
    if (options.port.empty()) return context.usageError("recover needs --port");

    const std::uint32_t target = options.baud;
    connection::ThreadConnection worker;
    if (!worker.Start(options.port, target, code)) return kExitFailed;
    worker.Join();
    const int result = worker.Result();
    if (journal::JournalSink* sink = worker.Wrote() ? context.journal() : nullptr)
        journal::RecordRecovery(*sink, worker, target, journal::CurrentWriteSource());
    const std::string connection = "RS232-BIN-" + std::to_string(target);
    if (options.json) {
        context.out() << "{\"result\":" << result
                      << ",\"done\":" << JsonBool(result == connection::kRecoveryDone)
                      << ",\"baud\":" << target
                      << ",\"baud_code\":" << unsigned(protocol::BaudCodeOf(target))
                      << ",\"connection\":" << common::JsonString(connection) << "}\n";
    } else if (result == connection::kRecoveryDone) {
        context.out() << connection::RecoveryReport(target) << "\n";
    }
    if (result == connection::kRecoveryDone) return kExitOk;
    if (result == connection::kRecoveryNoAnswer)
        context.err() << "kt7200: " << connection::RecoveryNoAnswerReport(target) << "\n";
    else
        context.err() << "kt7200: cannot open " << options.port << "\n";
    return kExitFailed;
}

const CliCommandRegistration registration{
    {"recover",
     "recover [--code XXXX]  force the controller to RS-232, binary WAKE and --baud from any "
     "speed (access code: --code, else the desktop setting)",
     runRecover,
     {{"--code", "XXXX", "the access code"}}}};

} // namespace
} // namespace kt::cli
