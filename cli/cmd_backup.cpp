// kt7200 backup FILE: the controller's parameter image into a dump file.

#include "cli_command.h"
#include "flash_link.h"
#include "journal_cli.h"

#include "common/json_text.h"
#include "flash/flash_backup.h"

#include <ostream>

namespace kt::cli {
namespace {

// The exit code follows the result of BackupFlash alone; the snapshot kept afterwards has no say
// in it.
int runBackup(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return context.usageError("backup needs FILE");
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return kExitFailed;
    const flash::FlashResult result = flash::BackupFlash(*device, args[0]);
    if (!result.ok()) {
        context.err() << "kt7200: " << result.message << "\n";
        return kExitFailed;
    }
    // The dump is looked up under the generation the backup reports. If none is held there, the
    // snapshot is skipped and the backup still counts as done.
    if (const auto dump = result.dumps.Get(result.generation))
        KeepCliSnapshot(context, journal::ImageOf(*device, result.generation, *dump), "backup");
    // The file name goes through JsonString because the backslashes of a Windows path would
    // otherwise be read as JSON escapes.
    if (context.options().json)
        context.out() << "{\"file\":" << common::JsonString(args[0])
                      << ",\"generation\":" << result.generation
                      << ",\"message\":" << common::JsonString(result.message) << "}\n";
    else
        context.out() << result.message << "\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"backup", "backup FILE  save the controller's parameter image as a dump file", runBackup}};

} // namespace
} // namespace kt::cli
