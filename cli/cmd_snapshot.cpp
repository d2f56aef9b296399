// kt7200 snapshot: the controller's parameter image, read as backup reads it, kept in the
// journal; prints the snapshot's number.

#include "cli_command.h"
#include "journal_cli.h"

#include "diagnostics/system_state.h"
#include "journal/journal_recorder.h"

#include <ostream>

namespace kt::cli {
namespace {

constexpr const char* kSnapshotSource = "kt7200 snapshot";

int runSnapshot(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("snapshot takes no arguments");
    // The store first: a journal that cannot be used is said before the controller is read.
    auto store = OpenCliJournal(context);
    if (!store) return kExitFailed;
    const auto dump = ReadControllerDump(context);
    if (!dump) return kExitFailed;
    const journal::SnapshotEvent event{journal::NowMs(), diagnostics::UserName(), kSnapshotSource,
                                       0, kSnapshotSource};
    const std::int64_t id = journal::RecordControllerImage(*store, *dump, event);
    if (id == 0) {
        context.err() << "kt7200: " << store->error() << "\n";
        return kExitFailed;
    }
    if (context.options().json)
        context.out() << "{\"id\":" << id << ",\"serial\":" << dump->controller.serialNumber
                      << ",\"generation\":" << dump->generation << "}\n";
    else
        context.out() << id << "\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"snapshot",
     "snapshot  keep the controller's parameter image in the journal; prints its number",
     runSnapshot}};

} // namespace
} // namespace kt::cli
