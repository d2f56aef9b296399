// The journal's store on disk: schema, what it keeps, the timeline's filters and pages.

#include "journal/journal_store.h"
#include "journal_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kt::journal {
namespace {

using testing::MakeWrite;
using testing::QueryText;
using testing::ScratchFolder;

// Reports a failed open with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller gets null then and has to stop by itself.
std::unique_ptr<JournalStore> OpenOrFail(const std::filesystem::path& folder) {
    std::string error;
    std::unique_ptr<JournalStore> store = JournalStore::Open(folder.string(), error);
    EXPECT_TRUE(store) << error;
    return store;
}

// An image of one repeated byte, with the low byte of its size in front: 2720 is 0xAA0, so it
// starts with 0xA0, and 2722 starts with 0xA2. The size must be at least 1, as the first byte is
// written without a check.
std::vector<std::uint8_t> Image(std::uint8_t fill, std::size_t size = 2720) {
    std::vector<std::uint8_t> image(size, fill);
    image[0] = static_cast<std::uint8_t>(size);
    return image;
}

TEST(JournalStoreTest, AnEmptyFolderGetsANewStoreInWriteAheadMode) {
    const ScratchFolder scratch("journal_new");
    const auto& folder = scratch.path();
    // The store is a temporary, closed at the end of this statement, so the queries below see what
    // it left on disk.
    ASSERT_TRUE(OpenOrFail(folder));
    const std::string path = (folder / kJournalFileName).string();
    EXPECT_EQ(QueryText(path, "PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    // Write-ahead mode is kept in the database file itself, which is why a separate connection can
    // report it.
    EXPECT_EQ(QueryText(path, "PRAGMA journal_mode"), "wal");
    // The schema table lists indexes too, so the count is narrowed to tables.
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "6");
}

TEST(JournalStoreTest, AReopenedStoreGivesBackEveryFieldAsRecorded) {
    const ScratchFolder scratch("journal_reopen");
    const auto& folder = scratch.path();
    // The three entries differ in which optional values they carry: this one has a value before
    // and no read-back, the accepted one the reverse.
    WriteEntry refused = MakeWrite(2000, "1 25.5 0.3", 1001, 1, "bo");
    refused.source = "kt7200 set";
    refused.command = "WriteTemperatureLimits";
    refused.before = "1 20 0.1";
    refused.outcome = WriteOutcome::Refused;
    refused.status = 0x10;
    WriteEntry unanswered = MakeWrite(3000, "7", 1001, -1);
    unanswered.outcome = WriteOutcome::NoAnswer;
    // An empty read-back is not the same as none: the store has to give back an empty string here
    // and no value for the refused write.
    unanswered.readBack = "";
    WriteEntry accepted = MakeWrite(1000, "0 1 2");
    accepted.readBack = "0 1 2";
    {
        auto store = OpenOrFail(folder);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->RecordController({1001, "KT7200 v3", "334"}, 500));
        // The same serial number again updates its row: the first sighting stays at 500, while the
        // last moves to 4000 and the newer firmware replaces the old.
        ASSERT_TRUE(store->RecordController({1001, "KT7200 v3", "340"}, 4000));
        ASSERT_TRUE(store->RecordWrites({accepted, refused, unanswered}));
    }
    // A second store on the same folder, so that what is compared comes from disk and not from the
    // first store's memory.
    auto store = OpenOrFail(folder);
    ASSERT_TRUE(store);
    const auto controllers = store->Controllers();
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].controller.firmware, "340");
    EXPECT_EQ(controllers[0].firstSeenMs, 500);
    EXPECT_EQ(controllers[0].lastSeenMs, 4000);

    TimelineQuery query;
    query.newestFirst = false;
    const auto timeline = store->Timeline(query);
    ASSERT_EQ(timeline.size(), 3u);
    // In time order, 1000, 2000 and 3000, to match the oldest-first query.
    const WriteEntry* expected[] = {&accepted, &refused, &unanswered};
    for (std::size_t index = 0; index < 3; ++index) {
        const WriteEntry& got = timeline[index].write;
        const WriteEntry& want = *expected[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(timeline[index].kind, EntryKind::Write);
        EXPECT_EQ(got.timeMs, want.timeMs);
        EXPECT_EQ(got.user, want.user);
        EXPECT_EQ(got.source, want.source);
        EXPECT_EQ(got.serialNumber, want.serialNumber);
        EXPECT_EQ(got.command, want.command);
        EXPECT_EQ(got.channel, want.channel);
        EXPECT_EQ(got.before, want.before);
        EXPECT_EQ(got.sent, want.sent);
        EXPECT_EQ(got.outcome, want.outcome);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.readBack, want.readBack);
    }
}

TEST(JournalStoreTest, WritesToNoIdentifiedControllerAreListedUnderTheUnidentifiedOne) {
    const ScratchFolder scratch("journal_unidentified");
    auto store = OpenOrFail(scratch.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->RecordController({1001, "KT7200 v3", "340"}, 5000));
    ASSERT_TRUE(store->RecordWrites({MakeWrite(1000, "1", 1001)}));
    EXPECT_EQ(store->Controllers().size(), 1u) << "no row while nothing is unidentified";

    // No RecordController call is made for these: the unidentified controller's first and last
    // sightings come from the times of its writes, 3000 and 7000. As 7000 is later than the 5000
    // of controller 1001, it is listed first.
    ASSERT_TRUE(store->RecordWrites({MakeWrite(3000, "a", kUnidentifiedController),
                                     MakeWrite(7000, "b", kUnidentifiedController)}));
    const auto controllers = store->Controllers();
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0].controller.serialNumber, kUnidentifiedController) << "seen last";
    EXPECT_EQ(controllers[0].controller.identity, kUnidentifiedIdentity);
    EXPECT_EQ(controllers[0].firstSeenMs, 3000);
    EXPECT_EQ(controllers[0].lastSeenMs, 7000);
    EXPECT_EQ(controllers[1].controller.serialNumber, 1001);
}

TEST(JournalStoreTest, EachDistinctImageIsStoredOnce) {
    const ScratchFolder scratch("journal_snapshots");
    const auto& folder = scratch.path();
    auto store = OpenOrFail(folder);
    ASSERT_TRUE(store);
    const SnapshotEvent event{100, "ana", "Flash page", 1001, "backup"};
    const std::int64_t first = store->RecordSnapshot(event, Image(1));
    // The same bytes under another event: a snapshot with an id of its own that shares the stored
    // image.
    const std::int64_t again =
        store->RecordSnapshot({200, "bo", "kt7200 snapshot", 1001, "kt7200 snapshot"}, Image(1));
    const std::int64_t other = store->RecordSnapshot(event, Image(2, 2722));
    // An id of 0 means that the snapshot was not recorded; the reason is in error().
    ASSERT_NE(first, 0) << store->error();
    ASSERT_NE(again, 0);
    ASSERT_NE(other, 0);
    EXPECT_NE(first, again);

    const std::string path = store->path();
    // Three snapshots hold two different images, so the image table has one row fewer than the
    // snapshot table.
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM snapshot_images"), "2");
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM snapshots"), "3");
    // Read through the second id, to show that sharing an image does not bring back the first
    // snapshot's event.
    const auto read = store->ReadSnapshot(again);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image, Image(1));
    EXPECT_EQ(read->event.reason, "kt7200 snapshot");
    EXPECT_EQ(read->event.user, "bo");
    EXPECT_EQ(store->ReadSnapshot(other)->image, Image(2, 2722));
    // One past the last id handed out, so there is nothing to find.
    EXPECT_FALSE(store->ReadSnapshot(other + 1));
}

// Two controllers, two users, both channels, and snapshots between the writes.
class JournalTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = OpenOrFail(scratch_.path());
        ASSERT_TRUE(store_);
        // All writes go in before the snapshots, so insertion order differs from time order and
        // the timeline has to merge the two kinds by time. Time 40 is used by a write and a
        // snapshot of the same controller, to pin the order of a tie.
        ASSERT_TRUE(store_->RecordWrites({
            MakeWrite(10, "w10", 1001, 0, "ana"),
            MakeWrite(20, "w20", 1001, 1, "bo"),
            MakeWrite(30, "w30", 2002, 0, "ana"),
            MakeWrite(40, "w40", 1001, 1, "ana"),
            MakeWrite(50, "w50", 1001, -1, "bo"),
        }));
        ASSERT_NE(store_->RecordSnapshot({25, "ana", "Flash page", 1001, "backup"}, Image(1)), 0);
        ASSERT_NE(
            store_->RecordSnapshot({40, "bo", "Flash page", 1001, "before restore"}, Image(2)), 0);
        ASSERT_NE(store_->RecordSnapshot({45, "bo", "kt7200 snapshot", 2002, "kt7200 snapshot"},
                                         Image(3)),
                  0);
    }

    // Each entry as its sent value or "s" + its time for a snapshot.
    std::vector<std::string> labels(const TimelineQuery& query) {
        std::vector<std::string> out;
        // A snapshot's time is also found in entry.write, so that field is read whatever the kind.
        for (const TimelineEntry& entry : store_->Timeline(query))
            out.push_back(entry.kind == EntryKind::Write
                              ? entry.write.sent
                              : "s" + std::to_string(entry.write.timeMs));
        return out;
    }

    ScratchFolder scratch_{"journal_timeline"};
    std::unique_ptr<JournalStore> store_;
};

TEST_F(JournalTimelineTest, FiltersCombine) {
    using Labels = std::vector<std::string>;
    // Builds a query for controller 1001 with one change applied, so that a case shows just what
    // it tests. That controller has six entries: four writes and two snapshots.
    const auto query = [](auto change) {
        TimelineQuery q;
        q.serialNumber = 1001;
        change(q);
        return q;
    };
    const struct {
        const char* what;
        TimelineQuery query;
        Labels expected;
    } cases[] = {
        {"one controller, newest first; a snapshot counts as taken before a write of its time",
         query([](TimelineQuery&) {}),
         {"w50", "w40", "s40", "s25", "w20", "w10"}},
        {"every controller",
         query([](TimelineQuery& q) { q.serialNumber.reset(); }),
         {"w50", "s45", "w40", "s40", "w30", "s25", "w20", "w10"}},
        {"writes only",
         query([](TimelineQuery& q) { q.kind = EntryKind::Write; }),
         {"w50", "w40", "w20", "w10"}},
        {"snapshots only",
         query([](TimelineQuery& q) { q.kind = EntryKind::Snapshot; }),
         {"s40", "s25"}},
        {"a channel keeps writes only",
         query([](TimelineQuery& q) { q.channel = 1; }),
         {"w40", "w20"}},
        {"time range, both ends included",
         query([](TimelineQuery& q) {
             // Both bounds fall on entries: w20 sits on the lower one, w40 and s40 on the upper
             // one, and w10 and w50 lie outside.
             q.fromMs = 20;
             q.toMs = 40;
         }),
         {"w40", "s40", "s25", "w20"}},
        {"user", query([](TimelineQuery& q) { q.user = "bo"; }), {"w50", "s40", "w20"}},
        {"oldest first",
         query([](TimelineQuery& q) { q.newestFirst = false; }),
         {"w10", "w20", "s25", "s40", "w40", "w50"}},
        {"second page of two",
         query([](TimelineQuery& q) {
             // Paging counts over the merged list, not per kind: of w50, w40, s40, s25, w20, w10
             // the first two are skipped and the next two kept. An offset of 6, as in the next
             // case, skips all six.
             q.offset = 2;
             q.limit = 2;
         }),
         {"s40", "s25"}},
        {"past the end", query([](TimelineQuery& q) { q.offset = 6; }), {}},
        {"unknown controller", query([](TimelineQuery& q) { q.serialNumber = 7; }), {}},
    };
    // EXPECT lets the remaining cases run after one fails.
    for (const auto& c : cases)
        EXPECT_EQ(labels(c.query), c.expected) << c.what;
}

TEST(JournalStoreTest, ATelemetryRunReadsBackAsRecorded) {
    const ScratchFolder scratch("journal_telemetry");
    auto store = OpenOrFail(scratch.path());
    ASSERT_TRUE(store);
    // The run goes in with id 0; the id that samples are stored under is the one BeginTelemetryRun
    // returns, where 0 means failure.
    TelemetryRun run{0, 1001, 5000, "ana", "Monitor", {"T1 [°C]", "I1 [A]"}};
    const std::int64_t id = store->BeginTelemetryRun(run);
    ASSERT_NE(id, 0) << store->error();
    // The values are compared exactly below; 1e-9 would not survive being stored with a few fixed
    // decimals.
    const std::vector<TelemetrySample> samples = {{5000, {25.125, -0.5}}, {5100, {25.25, 1e-9}}};
    ASSERT_TRUE(store->RecordTelemetry(id, samples));
    // A second call adds to the run instead of replacing it, giving 2 + 1 = 3 samples.
    ASSERT_TRUE(store->RecordTelemetry(id, {{5200, {25.5, 0}}}));

    const auto runs = store->TelemetryRuns(1001);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, id);
    EXPECT_EQ(runs[0].columns, run.columns);
    const auto read = store->ReadTelemetry(id);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].timeMs, 5100);
    EXPECT_EQ(read[1].values, samples[1].values);
    EXPECT_TRUE(store->TelemetryRuns(2002).empty());

    // The same header serves for a second run with another controller and a later start, 6000
    // against 5000, which puts it first in the list of all runs.
    run.serialNumber = 3003;
    run.startMs = 6000;
    const std::int64_t other = store->BeginTelemetryRun(run);
    const auto every = store->TelemetryRuns(std::nullopt);
    ASSERT_EQ(every.size(), 2u) << "every controller's runs";
    EXPECT_EQ(every[0].id, other) << "newest first";
    EXPECT_EQ(every[1].id, id);
}

} // namespace
} // namespace kt::journal
