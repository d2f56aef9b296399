// Programs sharing the store: two writing at once, and one killed in the middle of a
// burst of writes.

#include "journal/journal_recorder.h"
#include "journal_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kt::journal {
namespace {

using testing::MakeWrite;
using testing::QueryText;
using testing::ScratchFolder;

// Both the children and the final checks use this number, so two writers store 800 entries in
// total.
constexpr int kPerWriter = 400;

// A child that waits for the go byte on `go`, then records kPerWriter writes marked with
// its source through a recorder of its own; exits 0 when all were stored.
pid_t StartWriter(const std::string& folder, const std::string& source, int go) {
    const pid_t child = fork();
    // The parent gets the child's number, or -1 if fork() failed, which the caller checks.
    if (child != 0) return child;
    char byte = 0;
    // The child blocks here until a byte arrives, so that both writers start close together. Each
    // failure has its own exit code, from 3 to 5.
    if (read(go, &byte, 1) != 1) _exit(3);
    std::string error;
    // The journal is opened after fork(), because an SQLite connection must not be carried over
    // into a child process.
    auto recorder = OpenJournal(folder, error);
    if (!recorder) _exit(4);
    for (int index = 0; index < kPerWriter; ++index) {
        WriteEntry entry = MakeWrite(index, std::to_string(index));
        entry.source = source;
        recorder->WriteMade(entry);
    }
    // The queue has to be emptied first: only then are on() and dropped() final, and _exit() would
    // end the process without storing what still waits.
    recorder->Flush();
    _exit(recorder->on() && recorder->dropped() == 0 ? 0 : 5);
}

TEST(JournalProcessesTest, TwoProgramsWritingAtOnceLoseNothing) {
    const ScratchFolder scratch("journal_two_writers");
    const auto& folder = scratch.path();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = StartWriter(folder.string(), "desktop", go[0]);
    const pid_t second = StartWriter(folder.string(), "kt7200", go[0]);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Two bytes are sent because each child takes one; with a single byte one writer would wait
    // on.
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[0]);
    close(go[1]);
    for (const pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << child;
    }
    std::string error;
    auto store = JournalStore::Open(folder.string(), error);
    ASSERT_TRUE(store) << error;
    TimelineQuery query;
    // A limit of 0 asks for the whole timeline, so that all 800 entries can be counted.
    query.limit = 0;
    query.newestFirst = false;
    std::vector<std::string> desktop, tool;
    for (const TimelineEntry& entry : store->Timeline(query))
        (entry.write.source == "desktop" ? desktop : tool).push_back(entry.write.sent);
    ASSERT_EQ(desktop.size(), std::size_t{kPerWriter});
    ASSERT_EQ(tool.size(), std::size_t{kPerWriter});
    // The two writers may interleave in any way, but each one's own entries must come back in the
    // order they were made: 0, 1, 2 and so on.
    for (int index = 0; index < kPerWriter; ++index) {
        EXPECT_EQ(desktop[static_cast<std::size_t>(index)], std::to_string(index));
        EXPECT_EQ(tool[static_cast<std::size_t>(index)], std::to_string(index));
    }
}

TEST(JournalProcessesTest, KillingAWriterMidBurstKeepsEveryCommittedEntryAndAHealthyStore) {
    const ScratchFolder scratch("journal_killed");
    const auto& folder = scratch.path();
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        std::string error;
        auto store = JournalStore::Open(folder.string(), error);
        if (!store) _exit(4);
        // Batches of ten, each acknowledged (its last number) once committed.
        for (std::int64_t next = 0;; next += 10) {
            std::vector<WriteEntry> batch;
            for (std::int64_t index = next; index < next + 10; ++index)
                batch.push_back(MakeWrite(index, std::to_string(index)));
            if (!store->RecordWrites(batch)) _exit(5);
            const std::int64_t last = next + 9;
            // The number is sent only after RecordWrites has succeeded, so whatever the parent
            // reads is already committed. So small a write to a pipe is never split.
            if (write(acks[1], &last, sizeof last) != sizeof last) _exit(6);
        }
    }
    // With the parent's write end closed, the child holds the only one, and the reads below end
    // once it is dead.
    close(acks[1]);
    std::int64_t committed = -1;
    std::int64_t value = 0;
    // The numbers arrive as 9, 19, 29 and so on, so the loop stops at 3009, the first that reaches
    // 3000, while the child is still writing.
    while (committed < 3000 && read(acks[0], &value, sizeof value) == sizeof value)
        committed = value;
    ASSERT_GE(committed, 3000) << "the writer stopped early";
    // SIGKILL cannot be caught, so the child gets no chance to finish a batch or close the store.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Reports sent between the last read and the kill are still in the pipe. They count as
    // committed too, so they are read before the store is checked.
    while (read(acks[0], &value, sizeof value) == sizeof value)
        committed = value;
    close(acks[0]);

    const std::string path = (folder / kJournalFileName).string();
    std::string error;
    auto store = JournalStore::Open(folder.string(), error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
    TimelineQuery query;
    query.limit = 0;
    query.newestFirst = false;
    const auto timeline = store->Timeline(query);
    // Entries are numbered from 0, so a last reported number of 3009 calls for at least 3010 of
    // them. There may be more, as a batch can be committed just before the kill without being
    // reported.
    ASSERT_GT(timeline.size(), static_cast<std::size_t>(committed));
    EXPECT_EQ(timeline.size() % 10, 0u) << "a batch was stored in part";
    // Each entry must carry its own position as text, which rules out gaps, duplicates and a
    // changed order.
    for (std::size_t index = 0; index < timeline.size(); ++index)
        ASSERT_EQ(timeline[index].write.sent, std::to_string(index));
}

} // namespace
} // namespace kt::journal
