#pragma once
// What the journal's commands share: the store in the desktop program's data folder, the
// times they print and read, and the controller's parameter image read as backup reads it.

#include "cli_context.h"

#include "journal/controller_snapshot.h"
#include "journal/journal_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kt::cli {

// The desktop program's data folder, made when missing, where the journal lives.
std::string JournalFolder();

// The journal of the desktop program's data folder, made when missing; null after a
// message when it cannot be used.
std::unique_ptr<journal::JournalStore> OpenCliJournal(CliContext& context);

// Keeps the controller's image in the journal for `reason` ("backup", "before restore"); a
// journal that would not take it is named on the error stream and the command goes on.
void KeepCliSnapshot(CliContext& context, const journal::ControllerImage& image,
                     const std::string& reason);
// Names on the error stream why the journal holds no `what` ("before restore snapshot");
// nothing when `error` is empty.
void SayJournalProblem(CliContext& context, const std::string& what, const std::string& error);

// "2026-12-16 07:05:03.123", local time.
std::string LocalTimeText(std::int64_t timeMs);
// "2026-12-16T06:05:03.123Z".
std::string UtcTimeText(std::int64_t timeMs);
// An ISO date or date and time: "2026-12-16", "2026-12-16T07:05", "2026-12-16 07:05:03";
// local time, or UTC with a final "Z". Milliseconds since 1970, or nothing.
std::optional<std::int64_t> ParseTimeArgument(const std::string& text);

// The filters a listing of the journal takes: --serial N and --since T.
struct JournalFilters {
    std::optional<std::int32_t> serialNumber;
    std::optional<std::int64_t> sinceMs;
};
// Splits `args` into positionals and the filters; false after a usage message.
bool ReadJournalFilters(CliContext& context, const std::vector<std::string>& args,
                        std::vector<std::string>& positionals, JournalFilters& filters);
// The whole timeline the filters select, oldest first; nothing after a message when the
// journal cannot be read.
std::optional<std::vector<journal::TimelineEntry>>
ReadJournalEntries(CliContext& context, const JournalFilters& filters);

// "accepted", "refused", "no answer".
const char* OutcomeText(journal::WriteOutcome outcome);

// The controller's parameter image as backup reads it; null after a message when the
// controller could not be read.
std::optional<journal::ControllerImage> ReadControllerDump(CliContext& context);

int JournalDiff(CliContext& context, const std::vector<std::string>& args);
int JournalExport(CliContext& context, const std::vector<std::string>& args,
                  const JournalFilters& filters);

} // namespace kt::cli
