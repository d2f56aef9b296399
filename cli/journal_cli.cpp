/*
 * Gives the journal commands their shared steps: opening the store, querying it, reading the
 * controller's image, and turning times into text and back. A listing passes its arguments through
 * ReadJournalFilters, and ReadJournalEntries turns the filters into a timeline query. Times are
 * milliseconds since 1970 throughout and become calendar dates only at the edges. The functions
 * that need the store or the controller write their own message on failure and return nothing, so
 * a caller only has to stop.
 */
#include "journal_cli.h"
#include "cli_values.h"
#include "flash_link.h"

#include "app/app_settings.h"
#include "journal/controller_snapshot.h"
#include "journal/write_source.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <regex>

namespace kt::cli {
namespace {

std::string TimeText(std::int64_t timeMs, bool utc, const char* format) {
    // Division truncates toward zero, so a time before 1970 with a fraction needs one second less:
    // -1 ms gives 0 - 1 = -1 s here and 999 ms on the next line, together 23:59:59.999.
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000 - (timeMs % 1000 < 0));
    const int millis = static_cast<int>(((timeMs % 1000) + 1000) % 1000);
    std::tm parts{};
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &parts);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", millis);
    return std::string(text, length) + fraction + (utc ? "Z" : "");
}

} // namespace

std::string JournalFolder() {
    const std::string folder = app::AppDataFolder(app::kDefaultCompanyName);
    std::error_code ignored; // a folder that cannot be made is named by the store's message
    // With an error_code the call does not throw, and a folder that already exists is no error, so
    // every call may repeat it.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::unique_ptr<journal::JournalStore> OpenCliJournal(CliContext& context) {
    std::string error;
    auto store = journal::JournalStore::Open(JournalFolder(), error);
    if (!store) context.err() << "kt7200: " << error << "\n";
    return store;
}

void KeepCliSnapshot(CliContext& context, const journal::ControllerImage& image,
                     const std::string& reason) {
    std::string error;
    // Success or failure is told by `error` alone: while it stays empty, SayJournalProblem prints
    // nothing.
    journal::KeepSnapshot(JournalFolder(), image, journal::CurrentWriteSource(), reason, error);
    SayJournalProblem(context, reason + " snapshot", error);
}

void SayJournalProblem(CliContext& context, const std::string& what, const std::string& error) {
    if (!error.empty())
        context.err() << "kt7200: no " << what << " in the journal: " << error << "\n";
}

std::string LocalTimeText(std::int64_t timeMs) {
    return TimeText(timeMs, false, "%Y-%m-%d %H:%M:%S");
}

std::string UtcTimeText(std::int64_t timeMs) {
    return TimeText(timeMs, true, "%Y-%m-%dT%H:%M:%S");
}

std::optional<std::int64_t> ParseTimeArgument(const std::string& text) {
    // The whole text must match, and hour and minute come together or not at all: "2026-12-16T07"
    // is refused. Static, so the expression is compiled once.
    static const std::regex kIso(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?(Z?))");
    std::smatch match;
    if (!std::regex_match(text, match, kIso)) return std::nullopt;
    // A group that took no part counts as 0, which makes a bare date midnight. At most four digits
    // reach stoi, so it cannot overflow.
    const auto number = [&](int group) {
        return match[group].matched ? std::stoi(match[group].str()) : 0;
    };
    std::tm parts{};
    parts.tm_year = number(1) - 1900;
    parts.tm_mon = number(2) - 1;
    parts.tm_mday = number(3);
    parts.tm_hour = number(4);
    parts.tm_min = number(5);
    parts.tm_sec = number(6);
    // -1 leaves it to mktime to find out whether daylight saving time applies on that date.
    parts.tm_isdst = -1;
    // Month 00 gives tm_mon -1, which passes here; normalising turns it into 11, and the
    // comparison with the typed month refuses it.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
        parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    // mktime and timegm overwrite their argument with the normalised date, so the typed fields are
    // kept for comparison: 2026-02-30 comes back as day 2 of month index 2.
    const std::tm asTyped = parts;
    const std::time_t seconds = match[7].length() > 0 ? timegm(&parts) : std::mktime(&parts);
    // mktime and timegm roll 2026-02-30 over into March: such a date is no date.
    if (seconds == -1 || parts.tm_mday != asTyped.tm_mday || parts.tm_mon != asTyped.tm_mon)
        return std::nullopt;
    return static_cast<std::int64_t>(seconds) * 1000;
}

bool ReadJournalFilters(CliContext& context, const std::vector<std::string>& args,
                        std::vector<std::string>& positionals, JournalFilters& filters) {
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& arg = args[index];
        // Other arguments, unknown options included, go to the positionals, so refusing them is
        // left to the caller.
        if (arg != "--serial" && arg != "--since") {
            positionals.push_back(arg);
            continue;
        }
        // The comma operator calls usageError for its message, drops its exit code and returns
        // false.
        if (index + 1 >= args.size()) return context.usageError(arg + " needs a value"), false;
        const std::string& value = args[++index];
        if (arg == "--serial") {
            const auto serial = ParseUnsigned(value, 0, 65535);
            if (!serial)
                return context.usageError("the serial number is 0..65535: " + value), false;
            filters.serialNumber = static_cast<std::int32_t>(*serial);
        } else {
            filters.sinceMs = ParseTimeArgument(value);
            if (!filters.sinceMs)
                return context.usageError("--since takes an ISO date or date and time "
                                          "(2026-12-16 or 2026-12-16T07:05): " +
                                          value),
                       false;
        }
    }
    return true;
}

std::optional<std::vector<journal::TimelineEntry>>
ReadJournalEntries(CliContext& context, const JournalFilters& filters) {
    auto store = OpenCliJournal(context);
    if (!store) return std::nullopt;
    journal::TimelineQuery query;
    query.serialNumber = filters.serialNumber;
    query.fromMs = filters.sinceMs;
    query.newestFirst = false;
    query.limit = 0;
    std::vector<journal::TimelineEntry> entries = store->Timeline(query);
    // An empty list can also mean that nothing matched, so a failed read is told by the store's
    // error text.
    if (!store->error().empty()) {
        context.err() << "kt7200: " << store->error() << "\n";
        return std::nullopt;
    }
    return entries;
}

const char* OutcomeText(journal::WriteOutcome outcome) {
    switch (outcome) {
    case journal::WriteOutcome::Accepted:
        return "accepted";
    case journal::WriteOutcome::Refused:
        return "refused";
    // Leaves the switch for the text that a value outside the enumeration gets too, so a string is
    // returned in every case.
    case journal::WriteOutcome::NoAnswer:
        break;
    }
    return "no answer";
}

std::optional<journal::ControllerImage> ReadControllerDump(CliContext& context) {
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return std::nullopt;
    const journal::ControllerImage image = journal::ReadControllerImage(*device);
    if (!image.ok) {
        context.err() << "kt7200: " << image.error << "\n";
        return std::nullopt;
    }
    return image;
}

} // namespace kt::cli
