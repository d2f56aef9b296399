// kt7200 journal: the writes and snapshots the journal holds, oldest first; its diff and
// export verbs live beside it.

#include "cli_command.h"
#include "journal_cli.h"

#include "common/json_text.h"

#include <ostream>

namespace kt::cli {
namespace {

using journal::EntryKind;
using journal::TimelineEntry;

constexpr const char* kUsage =
    "journal [--serial N] [--since T] | journal diff A B | journal export FILE.csv";

// Keeps a missing value apart from an empty one: no value gives null, an empty text gives a quoted
// empty string.
std::string JsonOptional(const std::optional<std::string>& text) {
    return text ? common::JsonString(*text) : "null";
}

// Prints one complete object on a line for each entry, so a reader can take the stream line by
// line. Time is given in UTC here, while WriteText uses local time.
void WriteJson(std::ostream& out, const TimelineEntry& entry) {
    const journal::WriteEntry& write = entry.write;
    out << "{\"kind\":" << (entry.kind == EntryKind::Write ? "\"write\"" : "\"snapshot\"")
        << ",\"id\":" << entry.id << ",\"time\":" << common::JsonString(UtcTimeText(write.timeMs))
        << ",\"serial\":" << write.serialNumber << ",\"user\":" << common::JsonString(write.user)
        << ",\"source\":" << common::JsonString(write.source);
    // A snapshot shares the time, serial number, user and source held in entry.write, but has a
    // reason in place of the command fields, so its object ends here.
    if (entry.kind == EntryKind::Snapshot) {
        out << ",\"reason\":" << common::JsonString(entry.reason) << "}\n";
        return;
    }
    // The stored channel counts from 0 and a negative one means that the command has no channel: 0
    // is printed as 1, and -1 as null.
    out << ",\"command\":" << common::JsonString(write.command)
        << ",\"channel\":" << (write.channel < 0 ? "null" : std::to_string(write.channel + 1))
        << ",\"before\":" << JsonOptional(write.before)
        << ",\"sent\":" << common::JsonString(write.sent)
        << ",\"outcome\":" << common::JsonString(OutcomeText(write.outcome))
        << ",\"status\":" << write.status << ",\"read_back\":" << JsonOptional(write.readBack)
        << "}\n";
}

void WriteText(std::ostream& out, const TimelineEntry& entry) {
    const journal::WriteEntry& write = entry.write;
    out << LocalTimeText(write.timeMs) << "  #" << write.serialNumber << "  " << write.user << "  "
        << write.source << "  ";
    if (entry.kind == EntryKind::Snapshot) {
        out << "snapshot " << entry.id << " (" << entry.reason << ")\n";
        return;
    }
    out << write.command;
    if (write.channel >= 0) out << " ch" << write.channel + 1;
    out << ": ";
    // The old value is shown only when the journal has it: with 10 before and 12 sent the line
    // reads "10 -> 12", otherwise just "12".
    if (write.before) out << *write.before << " -> ";
    out << write.sent << ", " << OutcomeText(write.outcome);
    // The status number is added for a refused write only; the JSON form gives it for every write.
    if (write.outcome == journal::WriteOutcome::Refused) out << " (status " << write.status << ")";
    if (write.readBack) out << ", read back " << *write.readBack;
    out << "\n";
}

int runJournal(CliContext& context, const std::vector<std::string>& args) {
    std::vector<std::string> positionals;
    JournalFilters filters;
    // Splits the arguments into the filters and the remaining words, so --serial and --since may
    // be read before the verb is known.
    if (!ReadJournalFilters(context, args, positionals, filters)) return kExitUsage;
    const std::string verb = positionals.empty() ? "" : positionals[0];
    // The verb is dropped before the words go to diff or export. With no words the offset must be
    // 0, since stepping past the end of an empty vector is undefined.
    const std::vector<std::string> rest(positionals.begin() + (positionals.empty() ? 0 : 1),
                                        positionals.end());
    if (verb == "diff") {
        // A diff names its two sides itself, so a filter would have no effect; it is refused
        // rather than silently ignored.
        if (filters.serialNumber || filters.sinceMs)
            return context.usageError("journal diff takes no --serial or --since");
        return JournalDiff(context, rest);
    }
    if (verb == "export") return JournalExport(context, rest, filters);
    if (!positionals.empty()) return context.usageError(kUsage);

    const auto entries = ReadJournalEntries(context, filters);
    if (!entries) return kExitFailed;
    // An empty journal, or filters that match nothing, prints nothing and still ends with success.
    for (const TimelineEntry& entry : *entries) {
        if (context.options().json)
            WriteJson(context.out(), entry);
        else
            WriteText(context.out(), entry);
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"journal",
     "journal [--serial N] [--since T] | diff A B | export FILE.csv  the writes and snapshots "
     "the journal holds, oldest first; the fields two snapshots (or a snapshot and the "
     "controller, B = now) differ in; the journal as CSV",
     runJournal,
     {{"--serial", "N", "only the controller with this serial number"},
      {"--since", "T", "only from this local date or time on (2026-12-16, 2026-12-16T07:05)"}}}};

} // namespace
} // namespace kt::cli
