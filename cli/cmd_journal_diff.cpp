// kt7200 journal diff A B: the fields of the parameter image in which snapshot A differs
// from snapshot B, or from the controller now (B = now), in the flash page's field view.

#include "cli_command.h"
#include "cli_values.h"
#include "journal_cli.h"

#include "common/json_text.h"
#include "flash/image_compare.h"
#include "protocol/flash_image.h"

#include <ostream>

namespace kt::cli {
namespace {

// One side of the comparison: a stored snapshot or the controller's image now.
struct Side {
    std::string label; // "snapshot 3 (#1001, 2026-12-16 07:05:03.000, backup)", "the controller"
    // The image bytes copied into a string by iterator range, so the length is kept even when the
    // image contains zero bytes.
    std::string dump;
    // Stays 0 when the generation cannot be told from the stored dump.
    int generation = 0;
};

// Reports its own errors and returns nothing on failure, so the caller has only to choose the exit
// code.
std::optional<Side> StoredSide(CliContext& context, journal::JournalStore& store,
                               const std::string& idText) {
    const auto id = ParseUnsigned(idText, 1, 0x7FFFFFFF);
    // JournalDiff makes the same check first, because the usage exit code returned by usageError
    // is dropped here.
    if (!id) {
        context.usageError("a snapshot is named by its number: " + idText);
        return std::nullopt;
    }
    const auto snapshot = store.ReadSnapshot(static_cast<std::int64_t>(*id));
    if (!snapshot) {
        // An empty store error means that the lookup worked but found no such snapshot; otherwise
        // the store's own message is shown.
        context.err() << "kt7200: "
                      << (store.error().empty() ? "the journal holds no snapshot " + idText
                                                : store.error())
                      << "\n";
        return std::nullopt;
    }
    Side side;
    side.label = "snapshot " + idText + " (#" + std::to_string(snapshot->event.serialNumber) +
                 ", " + LocalTimeText(snapshot->event.timeMs) + ", " + snapshot->event.reason + ")";
    side.dump.assign(snapshot->image.begin(), snapshot->image.end());
    side.generation = protocol::GenerationOfDumpFile(side.dump).value_or(0);
    return side;
}

} // namespace

int JournalDiff(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2)
        return context.usageError("journal diff A B: two snapshot numbers, or "
                                  "a snapshot number and now");
    // Both names are checked before the journal is opened. Only B may be "now": "now 3" fails here
    // because the first word is not a number from 1 to 2147483647.
    if (!ParseUnsigned(args[0], 1, 0x7FFFFFFF) ||
        (args[1] != "now" && !ParseUnsigned(args[1], 1, 0x7FFFFFFF)))
        return context.usageError("a snapshot is named by its number (B may be now): " + args[0] +
                                  " " + args[1]);
    auto store = OpenCliJournal(context);
    if (!store) return kExitFailed;
    // A is loaded before B, so a missing snapshot ends the command before the controller is read.
    const auto first = StoredSide(context, *store, args[0]);
    if (!first) return kExitFailed;
    std::optional<Side> second;
    if (args[1] == "now") {
        const auto dump = ReadControllerDump(context);
        if (!dump) return kExitFailed;
        // The live image is put into the same form as a stored one, so the comparison and printing
        // below need not know where B came from.
        second = Side{"the controller (#" + std::to_string(dump->controller.serialNumber) + ")",
                      dump->dump, dump->generation};
    } else {
        second = StoredSide(context, *store, args[1]);
        if (!second) return kExitFailed;
    }
    // A takes the file's place and B the controller's, even when both are snapshots. The
    // generation passed is B's, so swapping the arguments changes more than the printed direction.
    const flash::ImageComparison comparison =
        flash::CompareDumpWithController(first->dump, second->dump, second->generation);
    if (!comparison.ok) {
        context.err() << "kt7200: the images cannot be compared: " << comparison.error << "\n";
        return kExitFailed;
    }
    std::ostream& out = context.out();
    const bool json = context.options().json;
    if (!json) out << "A: " << first->label << "\nB: " << second->label << "\n";
    for (const flash::ComparedField& field : comparison.fields) {
        // The comparison also lists equal fields, which are skipped in both output forms.
        if (!field.differs) continue;
        if (json)
            out << "{\"name\":" << common::JsonString(field.name)
                << ",\"group\":" << common::JsonString(field.group)
                << ",\"a\":" << common::JsonString(field.fileText)
                << ",\"b\":" << common::JsonString(field.controllerText) << "}\n";
        else
            out << field.group << "  " << field.name << ": " << field.fileText << " -> "
                << field.controllerText << "\n";
    }
    // The closing count is for text only. In JSON mode two equal images give no output at all.
    if (!json)
        out << (comparison.differences == 0
                    ? std::string("no field differs")
                    : std::to_string(comparison.differences) +
                          (comparison.differences == 1 ? " field differs" : " fields differ"))
            << "\n";
    // Finding differences is a normal result: the exit code tells only whether the comparison
    // could be made.
    return kExitOk;
}

} // namespace kt::cli
