#pragma once
// The journal's store: journal.sqlite in the program's data folder, shared by the desktop
// program and kt7200, which may run at the same time. SQLite in write-ahead-log mode: any
// number of readers, one writer at a time; a writer that finds the store busy waits for
// it (up to the busy time-out) instead of failing. The schema's version is the database's
// user_version, and Open brings any older store (an empty folder included) up to date.
//
// One JournalStore is one connection and is used from one thread at a time; the recorder
// owns one for its writer thread, a page or a command opens its own.

#include "journal/journal_entry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kt::journal {

inline constexpr const char* kJournalFileName = "journal.sqlite";
inline constexpr int kJournalSchemaVersion = 1;

struct StoreOptions {
    int busyTimeoutMs = 10000; // how long a writer waits for another one
};

struct ControllerRecord {
    ControllerIdentity controller;
    std::int64_t firstSeenMs = 0; // UTC, milliseconds since 1970
    std::int64_t lastSeenMs = 0;
};

// Why a parameter image was taken: "backup", "before restore", "Snapshot action",
// "kt7200 snapshot".
struct SnapshotEvent {
    std::int64_t timeMs = 0;
    std::string user;
    std::string source;
    std::int32_t serialNumber = 0;
    std::string reason;
};

struct Snapshot {
    std::int64_t id = 0;
    SnapshotEvent event;
    // The parameter image as the controller's dump text, as a backup file holds it ("0110"
    // and 548 characters, or "0112" and 552), so that it compares and restores as a file does.
    std::vector<std::uint8_t> image;
};

enum class EntryKind { Write, Snapshot };

// One line of a controller's timeline. For a snapshot only the time, user, source and
// serial of `write` are filled, and `reason` says why it was taken.
struct TimelineEntry {
    EntryKind kind = EntryKind::Write;
    std::int64_t id = 0; // the write's or the snapshot's id
    WriteEntry write;
    std::string reason;
};

struct TimelineQuery {
    std::optional<std::int32_t> serialNumber; // every controller when unset
    std::optional<EntryKind> kind;            // both kinds when unset
    std::optional<int> channel;               // a channel filter keeps writes only
    std::optional<std::int64_t> fromMs;       // inclusive
    std::optional<std::int64_t> toMs;         // inclusive
    std::optional<std::string> user;
    bool newestFirst = true;
    std::size_t offset = 0;
    std::size_t limit = 100; // 0: no limit
};

// A recorded monitor run: the header names the value columns its records carry.
struct TelemetryRun {
    std::int64_t id = 0;
    std::int32_t serialNumber = 0;
    std::int64_t startMs = 0;
    std::string user;
    std::string source;
    std::vector<std::string> columns;
};

struct TelemetrySample {
    std::int64_t timeMs = 0;
    std::vector<double> values; // one per column of the run
};

class JournalStore {
public:
    // Opens (and makes or brings up to date) the store in `folder`. Null with `error` set
    // when it cannot be used: "the journal /x/journal.sqlite is damaged (file is not a
    // database)".
    static std::unique_ptr<JournalStore> Open(const std::string& folder, std::string& error,
                                              StoreOptions options = {});
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    const std::string& path() const { return path_; }

    // Writing. Each returns false with error() set when the store refused; a batch is one
    // transaction, all or nothing.
    bool RecordController(const ControllerIdentity& controller, std::int64_t seenMs);
    bool RecordWrites(const std::vector<WriteEntry>& entries);
    bool RecordBatch(const std::vector<ControllerRecord>& controllers,
                     const std::vector<WriteEntry>& entries);
    // The snapshot's id, or 0. An image already stored is referred to, not stored again.
    std::int64_t RecordSnapshot(const SnapshotEvent& event, const std::vector<std::uint8_t>& image);
    // The run's id, or 0; then its samples, in as many calls as it takes.
    std::int64_t BeginTelemetryRun(const TelemetryRun& run);
    bool RecordTelemetry(std::int64_t runId, const std::vector<TelemetrySample>& samples);

    // Reading. Each returns an empty result with error() set when the store refused.
    std::vector<ControllerRecord> Controllers(); // most recently seen first
    std::vector<TimelineEntry> Timeline(const TimelineQuery& query);
    std::optional<Snapshot> ReadSnapshot(std::int64_t id);
    // Newest first; every controller's when `serialNumber` is unset.
    std::vector<TelemetryRun> TelemetryRuns(std::optional<std::int32_t> serialNumber);
    std::vector<TelemetrySample> ReadTelemetry(std::int64_t runId);

    // The message of the last failure, in the form Open gives it.
    const std::string& error() const { return error_; }

private:
    JournalStore(sqlite3* db, std::string path);
    bool fail(); // error() from the connection's last failure; false
    std::optional<std::int64_t> schemaVersion();
    bool migrate();
    bool begin();
    bool commit();
    bool finish(bool stored); // commits what was stored, or rolls a failed batch back
    void rollback();
    bool insertController(const ControllerRecord& record);
    bool insertWrite(const WriteEntry& entry);
    std::vector<TimelineEntry> writes(const TimelineQuery& query, std::size_t count);
    std::vector<TimelineEntry> snapshots(const TimelineQuery& query, std::size_t count);

    sqlite3* db_;
    std::string path_;
    std::string error_;
};

// Where the store lives in `folder` (with or without its trailing separator).
std::string JournalPath(const std::string& folder);

// The SHA-256 the store keys an image by (libsodium must have started).
std::vector<std::uint8_t> ImageHash(std::string_view image);

} // namespace kt::journal
