// kt7200 restore FILE [--yes] [--copy-identity]: a dump file into the controller's
// parameter image.

#include "cli_command.h"
#include "cli_values.h"
#include "flash_link.h"
#include "journal_cli.h"

#include "common/json_text.h"
#include "flash/flash_backup.h"
#include "journal/restore_record.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

// Restores one dump file into the controller and journals the change so that it can be undone. The
// order matters: identity and old image are read first, then RestoreFlash runs, then the outcome
// is recorded, and only after that is success or failure reported. The two options act through
// callbacks, which RestoreFlash calls when it needs a decision. Journal trouble is reported but
// does not change the exit code.
int runRestore(CliContext& context, const std::vector<std::string>& args) {
    bool yes = false;
    bool copyIdentity = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        // Options and the file may come in any order. A single leading dash still counts as a file
        // name; a file whose name starts with two dashes has to be given with a path, such as
        // ./--dump.
        if (arg == "--yes")
            yes = true;
        else if (arg == "--copy-identity")
            copyIdentity = true;
        else if (arg.rfind("--", 0) == 0)
            return context.usageError("unknown option " + arg);
        else
            files.push_back(arg);
    }
    if (files.size() != 1)
        return context.usageError("restore needs FILE [--yes] [--copy-identity]");
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return kExitFailed;

    // Taken before the restore, because --copy-identity can replace the info text and serial
    // number this is read from.
    const journal::ControllerIdentity controller = journal::IdentityOf(*device);
    // What the controller held before, so the journal can bring it back.
    std::string error;
    // A snapshot that could not be taken leaves its reason in error, and the restore goes on
    // without it.
    const std::optional<journal::KeptImage> before =
        journal::KeepImageBeforeRestore(*device, JournalFolder(), error);
    SayJournalProblem(context, "before restore snapshot", error);
    bool asked = false;
    const flash::FlashResult result = flash::RestoreFlash(
        *device, files[0],
        [&] {
            // Remembers that the question was put at all, so that the hint about --yes further
            // down appears only when its absence was the obstacle.
            asked = true;
            return yes;
        },
        [&](const flash::DumpIdentity& file, const flash::DumpIdentity& own) {
            if (copyIdentity)
                context.err() << "kt7200: the controller takes the file's identification "
                              << file.Describe() << "\n";
            else
                context.err() << "kt7200: the controller keeps its identification "
                              << own.Describe() << " (--copy-identity takes the file's "
                              << file.Describe() << ")\n";
            return copyIdentity;
        });
    // Comes before the check of result.ok(), so a failed restore is handed to the journal too.
    if (journal::JournalSink* sink = context.journal()) {
        // The variable still holds the text of the first snapshot; uncleared, the same problem
        // could be told twice.
        error.clear();
        journal::RecordRestore(*sink, JournalFolder(), controller, before, result, error);
        SayJournalProblem(context, "snapshot of the restored image", error);
    }
    for (const std::string& warning : result.warnings)
        context.err() << "kt7200: " << warning << "\n";
    if (!result.ok()) {
        if (asked && !yes)
            context.err() << "kt7200: the file's device identification differs from the "
                             "controller's; add --yes to restore it anyway\n";
        context.err() << "kt7200: " << result.message << "\n";
        return kExitFailed;
    }
    // Stays empty unless the result carries an address. Address 1 with an advanced address of 255
    // becomes "01-00FF", which fits the buffer.
    char address[16] = "";
    if (result.address)
        std::snprintf(address, sizeof address, "%02X-%04X", unsigned(*result.address),
                      unsigned(device->GetAdvAddress()));
    // Reached on success only: a failed restore prints no JSON object, just the messages on
    // standard error.
    if (context.options().json) {
        context.out() << "{\"file\":" << common::JsonString(files[0])
                      << ",\"generation\":" << result.generation
                      << ",\"message\":" << common::JsonString(result.message)
                      << ",\"address\":" << (result.address ? common::JsonString(address) : "null")
                      << ",\"identity_read_again\":" << JsonBool(result.identifiedAgain) << "}\n";
        return kExitOk;
    }
    context.out() << result.message << "\n";
    if (result.address) context.out() << "address " << address << "\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"restore",
     "restore FILE [--yes] [--copy-identity]  write a dump file into the controller (--yes: "
     "even from another controller, keeping this controller's info text and serial number; "
     "--copy-identity: taking the file's)",
     runRestore,
     {{"--yes", "", "restore a file of another controller too"},
      {"--copy-identity", "", "take the file's info text and serial number"}}}};

} // namespace
} // namespace kt::cli
