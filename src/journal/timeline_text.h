#pragma once
// A timeline entry as the journal page lists it: one line of text cells, times in the
// user's local time, channels numbered as the controller's panels number them (1, 2).

#include "journal/journal_store.h"

#include <array>
#include <cstdint>
#include <string>

namespace kt::journal {

enum TimelineColumn {
    kColumnTime,
    kColumnUser,
    kColumnSource,
    kColumnCommand,
    kColumnChannel,
    kColumnBefore,
    kColumnSent,
    kColumnAnswer,
    kColumnReadBack,
    kTimelineColumns
};

// The column headers, in TimelineColumn order.
const std::array<const char*, kTimelineColumns>& TimelineHeaders();

// "2026-12-16 07:05:03", local time.
std::string LocalTimeText(std::int64_t timeMs);

// "accepted", "refused (status 0x0041)", "no answer".
std::string AnswerText(WriteOutcome outcome, std::uint16_t status);

// A write fills every cell it has a value for; a snapshot names itself and its reason in
// the command cell ("Snapshot #12: backup") and leaves the write's cells empty.
std::array<std::string, kTimelineColumns> TimelineCells(const TimelineEntry& entry);

} // namespace kt::journal
