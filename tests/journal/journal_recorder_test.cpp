// The recorder: what the exchange path hands over reaches the store, in order, and a
// store that falls behind costs dropped entries, not memory.

#include "journal/journal_recorder.h"
#include "journal_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <mutex>

namespace kt::journal {
namespace {

using ::testing::HasSubstr;
using testing::MakeWrite;
using testing::ScratchFolder;

TEST(JournalRecorderTest, EverythingQueuedIsStoredInOrderWhenTheRecorderCloses) {
    const ScratchFolder scratch("journal_recorder_flush");
    const auto& folder = scratch.path();
    std::string error;
    {
        // The recorder lives only in this block: closing it has to put the rest of the queue on
        // disk before the store is opened again below, as no Flush is called.
        auto recorder = OpenJournal(folder.string(), error);
        ASSERT_TRUE(recorder) << error;
        recorder->ControllerSeen({1001, "KT7200", "334"});
        for (int index = 0; index < 2000; ++index)
            recorder->WriteMade(MakeWrite(index, std::to_string(index)));
    }
    auto store = JournalStore::Open(folder.string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->Controllers().size(), 1u);
    TimelineQuery query;
    // A limit of 0 lifts the page size, so all 2000 entries come back at once.
    query.limit = 0;
    // MakeWrite got the index as its time, so oldest first makes the position in the timeline
    // equal the order of queueing.
    query.newestFirst = false;
    const auto timeline = store->Timeline(query);
    ASSERT_EQ(timeline.size(), 2000u);
    for (int index = 0; index < 2000; ++index)
        ASSERT_EQ(timeline[static_cast<std::size_t>(index)].write.sent, std::to_string(index));
}

TEST(JournalRecorderTest, AQueueFullWhileTheStoreIsBusyDropsTheRestAndSaysSoOnce) {
    const ScratchFolder scratch("journal_recorder_bound");
    const auto& folder = scratch.path();
    std::string error;
    auto store = JournalStore::Open(folder.string(), error);
    ASSERT_TRUE(store) << error;
    // Declared outside the block so that they outlive the recorder, whose message handler holds
    // them by reference.
    std::mutex mutex;
    std::vector<std::string> messages;
    constexpr std::size_t kLimit = 10;
    constexpr int kOffered = 40;
    std::uint64_t stored = 0;
    {
        Recorder recorder(
            std::move(store),
            [&](const std::string& message) {
                std::lock_guard lock(mutex);
                messages.push_back(message);
            },
            kLimit);
        // Another program holds the write lock: the writer waits on it while entries queue.
        sqlite3* other = nullptr;
        sqlite3_open((folder / kJournalFileName).c_str(), &other);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first
        // write, and the queue might never fill.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int index = 0; index < kOffered; ++index)
            recorder.WriteMade(MakeWrite(index, std::to_string(index)));
        // The lock has to go before Flush, which needs the writer to get its entries into the
        // store.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        recorder.Flush();
        // Once the queue has drained there is room again: this entry must be stored, and the
        // recorder stays on in spite of the drops.
        recorder.WriteMade(MakeWrite(kOffered, "after"));
        recorder.Flush();
        EXPECT_TRUE(recorder.on());
        // The writer may have taken the first entry before it met the lock.
        EXPECT_GE(recorder.dropped(), kOffered - kLimit - 1);
        // With 40 offered and room for 10, 30 are dropped, or 29 if the writer already held one.
        EXPECT_LE(recorder.dropped(), kOffered - kLimit);
        // The 40 offered plus "after", less the dropped: 11 or 12 rows, counted once the recorder
        // is closed.
        stored = kOffered + 1 - recorder.dropped();
    }
    EXPECT_EQ(
        testing::QueryText((folder / kJournalFileName).string(), "SELECT count(*) FROM writes"),
        std::to_string(stored));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("dropped"));
}

} // namespace
} // namespace kt::journal
