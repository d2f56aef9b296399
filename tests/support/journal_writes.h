#pragma once
// What a program's journal kept, read back the way a user's `kt7200 journal` would.

#include "journal/journal_store.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kt::testing {

// Every write named `command` in the journal of `folder`, oldest first.
inline std::vector<journal::WriteEntry> RecordedWrites(const std::string& folder,
                                                       std::string_view command) {
    std::string error;
    const auto store = journal::JournalStore::Open(folder, error);
    EXPECT_NE(store, nullptr) << error;
    std::vector<journal::WriteEntry> found;
    if (!store) return found;
    journal::TimelineQuery writes;
    writes.kind = journal::EntryKind::Write;
    writes.newestFirst = false;
    writes.limit = 0;
    for (const auto& entry : store->Timeline(writes))
        if (entry.write.command == command) found.push_back(entry.write);
    return found;
}

} // namespace kt::testing
