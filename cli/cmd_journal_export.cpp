// kt7200 journal export FILE.csv: the journal's writes and snapshots as a spreadsheet's CSV.

#include "cli_command.h"
#include "journal_cli.h"

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/json_text.h"

#include <ostream>

namespace kt::cli {

// Expects the arguments without the "export" verb, which runJournal has removed. The journal is
// read in full before the file is written, so a journal that cannot be read leaves an existing
// file alone.
int JournalExport(CliContext& context, const std::vector<std::string>& args,
                  const JournalFilters& filters) {
    if (args.size() != 1) return context.usageError("journal export needs FILE.csv");
    const auto entries = ReadJournalEntries(context, filters);
    if (!entries) return kExitFailed;
    // The header sets the column order; every row below must give its 14 cells in the same order,
    // with an empty cell where a value does not apply.
    std::vector<std::vector<std::string>> rows = {{"Time", "Serial", "Kind", "Id", "User", "Source",
                                                   "Command", "Channel", "Before", "Sent",
                                                   "Outcome", "Status", "Read back", "Reason"}};
    for (const journal::TimelineEntry& entry : *entries) {
        const journal::WriteEntry& write = entry.write;
        // Channel, outcome and status have meaning for writes only. Without this test a snapshot
        // row would show whatever numbers its unused write fields hold.
        const bool isWrite = entry.kind == journal::EntryKind::Write;
        rows.push_back(
            {LocalTimeText(write.timeMs), std::to_string(write.serialNumber),
             isWrite ? "write" : "snapshot", std::to_string(entry.id), write.user, write.source,
             write.command, isWrite && write.channel >= 0 ? std::to_string(write.channel + 1) : "",
             write.before.value_or(""), write.sent, isWrite ? OutcomeText(write.outcome) : "",
             isWrite ? std::to_string(write.status) : "", write.readBack.value_or(""),
             entry.reason});
    }
    std::string error;
    if (!common::WriteFileAtomically(args[0], common::WriteSpreadsheetCsv(rows), error)) {
        context.err() << "kt7200: " << error << "\n";
        return kExitFailed;
    }
    // The count is taken from the entries, not the rows, so the header is left out: an empty
    // journal writes a header and reports 0.
    if (context.options().json)
        context.out() << "{\"file\":" << common::JsonString(args[0])
                      << ",\"entries\":" << entries->size() << "}\n";
    else
        context.out() << entries->size() << " entries written to " << args[0] << "\n";
    return kExitOk;
}

} // namespace kt::cli
