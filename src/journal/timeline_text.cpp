/*
 * Turns a timeline entry into its row of text cells. Both kinds of entry fill time, user and
 * source; a snapshot then returns with its command cell, while a write goes on to the channel, the
 * values and the answer.
 */
#include "journal/timeline_text.h"

#include <cstdio>
#include <ctime>

namespace kt::journal {

const std::array<const char*, kTimelineColumns>& TimelineHeaders() {
    static const std::array<const char*, kTimelineColumns> headers{
        "Time", "User", "Source", "Command", "Channel", "Before", "Sent", "Answer", "Read-back"};
    return headers;
}

std::string LocalTimeText(std::int64_t timeMs) {
    // Whole seconds only: 1999 ms gives second 1.
    const std::time_t time = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    if (!localtime_r(&time, &local)) return std::to_string(timeMs) + " ms";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string AnswerText(WriteOutcome outcome, std::uint16_t status) {
    switch (outcome) {
    case WriteOutcome::Accepted:
        return "accepted";
    case WriteOutcome::Refused: {
        char text[40];
        std::snprintf(text, sizeof text, "refused (status 0x%04X)", unsigned{status});
        return text;
    }
    // Leaves the switch for the common return, so a value outside the three cases also reads "no
    // answer".
    case WriteOutcome::NoAnswer:
        break;
    }
    return "no answer";
}

std::array<std::string, kTimelineColumns> TimelineCells(const TimelineEntry& entry) {
    std::array<std::string, kTimelineColumns> cells;
    const WriteEntry& write = entry.write;
    cells[kColumnTime] = LocalTimeText(write.timeMs);
    cells[kColumnUser] = write.user;
    cells[kColumnSource] = write.source;
    if (entry.kind == EntryKind::Snapshot) {
        cells[kColumnCommand] = "Snapshot #" + std::to_string(entry.id) + ": " + entry.reason;
        return cells;
    }
    cells[kColumnCommand] = write.command;
    // Channels are counted from 0 in the entry: 0 is shown as "1", and a negative one leaves the
    // cell empty.
    if (write.channel >= 0) cells[kColumnChannel] = std::to_string(write.channel + 1);
    // A value that is missing and one that is empty look the same in the row.
    cells[kColumnBefore] = write.before.value_or("");
    cells[kColumnSent] = write.sent;
    cells[kColumnAnswer] = AnswerText(write.outcome, write.status);
    cells[kColumnReadBack] = write.readBack.value_or("");
    return cells;
}

} // namespace kt::journal
