/*
 * Keeps controllers, writes, image snapshots and telemetry in one SQLite file. Open connects, sets
 * up the connection and migrates the schema before it hands out a store, so the other methods can
 * count on the tables. Batches run between begin and finish, so they are stored whole or not at
 * all; list reads bind one statement and gather its rows through Collect. SQLite failures pass
 * through fail, which leaves the message in error_ while the method returns false, 0 or an empty
 * result. The connection is opened without SQLite's own mutex, so two threads must not use one
 * store at the same time.
 */
#include "journal/journal_store.h"

#include "journal/sqlite_statement.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>

namespace kt::journal {
namespace {

// Laid out by migrate when the file's schema version is 0. The serial columns refer to no
// controllers row, because writes may be filed before a controller is identified. The unique index
// on hash is what ON CONFLICT(hash) in RecordSnapshot relies on, and the indexes on serial and
// time serve the timeline of one controller. In writes, before and read_back may be NULL, which
// means that no value was read, as opposed to an empty one.
constexpr const char* kSchema = R"sql(
CREATE TABLE controllers(
    serial INTEGER PRIMARY KEY,
    identity TEXT NOT NULL,
    firmware TEXT NOT NULL,
    first_seen_ms INTEGER NOT NULL,
    last_seen_ms INTEGER NOT NULL);
CREATE TABLE writes(
    id INTEGER PRIMARY KEY,
    time_ms INTEGER NOT NULL,
    user TEXT NOT NULL,
    source TEXT NOT NULL,
    serial INTEGER NOT NULL,
    command TEXT NOT NULL,
    channel INTEGER NOT NULL,
    before TEXT,
    sent TEXT NOT NULL,
    outcome INTEGER NOT NULL,
    status INTEGER NOT NULL,
    read_back TEXT);
CREATE INDEX writes_by_controller ON writes(serial, time_ms);
CREATE TABLE snapshot_images(
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL,
    bytes BLOB NOT NULL);
CREATE UNIQUE INDEX snapshot_images_by_hash ON snapshot_images(hash);
CREATE TABLE snapshots(
    id INTEGER PRIMARY KEY,
    time_ms INTEGER NOT NULL,
    user TEXT NOT NULL,
    source TEXT NOT NULL,
    serial INTEGER NOT NULL,
    reason TEXT NOT NULL,
    image_id INTEGER NOT NULL REFERENCES snapshot_images(id));
CREATE INDEX snapshots_by_controller ON snapshots(serial, time_ms);
CREATE TABLE telemetry_runs(
    id INTEGER PRIMARY KEY,
    serial INTEGER NOT NULL,
    start_ms INTEGER NOT NULL,
    user TEXT NOT NULL,
    source TEXT NOT NULL,
    columns TEXT NOT NULL);
CREATE INDEX telemetry_runs_by_controller ON telemetry_runs(serial, start_ms);
CREATE TABLE telemetry_samples(
    run_id INTEGER NOT NULL REFERENCES telemetry_runs(id),
    time_ms INTEGER NOT NULL,
    vals BLOB NOT NULL);
CREATE INDEX telemetry_samples_by_run ON telemetry_samples(run_id, time_ms);
)sql";

// Outcomes are stored as fixed numbers, independent of the enum's order.
std::int64_t OutcomeCode(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Accepted:
        return 0;
    case WriteOutcome::Refused:
        return 1;
    case WriteOutcome::NoAnswer:
        break;
    }
    return 2;
}

// Any code other than 0 and 1 reads as NoAnswer, the outcome that claims least about the write.
WriteOutcome OutcomeOfCode(std::int64_t code) {
    if (code == 0) return WriteOutcome::Accepted;
    if (code == 1) return WriteOutcome::Refused;
    return WriteOutcome::NoAnswer;
}

// SQLite keeps the primary result code in the low byte of an extended one, so the mask lets one
// case serve all its variants: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
const char* Verdict(int code) {
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "is damaged";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "is locked by another program";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "cannot be written";
    case SQLITE_CANTOPEN:
        return "cannot be opened";
    case SQLITE_FULL:
        return "cannot grow";
    default:
        return "failed";
    }
}

// The text ends without a full stop because the recorder appends its own clause to it.
std::string Message(const std::string& path, int code, const std::string& detail) {
    return "the journal " + path + " " + Verdict(code) + " (" + detail + ")";
}

// Writes eight bytes per value, lowest byte first, by shifting and not by copying memory, so the
// file reads the same on a machine of either byte order. The value 1.0 has the bits
// 3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F.
std::vector<std::uint8_t> PackValues(const std::vector<double>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 8);
    for (double value : values) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return bytes;
}

// The reverse of PackValues. Bytes at the end that do not make up a whole value are ignored: a
// blob of 20 bytes gives two values and leaves four bytes unread.
std::vector<double> UnpackValues(const std::vector<std::uint8_t>& bytes) {
    std::vector<double> values;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t bits = 0;
        // The byte is widened to 64 bits before the shift; shifts of up to 56 would not fit an
        // int.
        for (int index = 0; index < 8; ++index)
            bits |= std::uint64_t{bytes[at + static_cast<std::size_t>(index)]} << (8 * index);
        values.push_back(std::bit_cast<double>(bits));
    }
    return values;
}

// The line break is the separator, so a column name must not contain one: "a" and "b" are kept as
// "a\nb".
std::string JoinColumns(const std::vector<std::string>& columns) {
    std::string joined;
    for (const std::string& column : columns) {
        if (!joined.empty()) joined += '\n';
        joined += column;
    }
    return joined;
}

std::vector<std::string> SplitColumns(const std::string& joined) {
    std::vector<std::string> columns;
    // Without this test an empty text would come back as one column with an empty name.
    if (joined.empty()) return columns;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = joined.find('\n', start);
        // For the last name end is npos; the length is then far too large and substr cuts it at
        // the end of the text.
        columns.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return columns;
}

// The filters both halves of a timeline share, as fixed text; their values are bound.
std::string Filters(const TimelineQuery& query, bool withChannel) {
    // The condition that is true for every row lets each filter be added with AND, whether or not
    // another one came before it. The parameters are numbered, so a filter keeps its number when
    // others are left out: with fromMs alone the text uses just ?3 and ?6.
    std::string where = " WHERE 1";
    if (query.serialNumber) where += " AND serial = ?1";
    // The snapshots table has no channel column, so its half of the timeline passes withChannel as
    // false.
    if (withChannel && query.channel) where += " AND channel = ?2";
    if (query.fromMs) where += " AND time_ms >= ?3";
    if (query.toMs) where += " AND time_ms <= ?4";
    if (query.user) where += " AND user = ?5";
    where += query.newestFirst ? " ORDER BY time_ms DESC, id DESC" : " ORDER BY time_ms, id";
    where += " LIMIT ?6";
    return where;
}

// The conditions here must stay the same as in Filters: a filter that is in the text but not bound
// would compare with NULL and match no row.
void BindFilters(Statement& statement, const TimelineQuery& query, bool withChannel,
                 std::size_t count) {
    if (query.serialNumber) statement.bind(1, std::int64_t{*query.serialNumber});
    if (withChannel && query.channel) statement.bind(2, std::int64_t{*query.channel});
    if (query.fromMs) statement.bind(3, *query.fromMs);
    if (query.toMs) statement.bind(4, *query.toMs);
    if (query.user) statement.bind(5, *query.user);
    // A count of 0 stands for no limit. SQLite takes a negative LIMIT that way, while LIMIT 0
    // would return nothing.
    statement.bind(6, count == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(count));
}

// Every row of `statement`, each made by `read`; false (and no rows) when a step failed.
template <typename Row, typename Read>
bool Collect(Statement& statement, std::vector<Row>& rows, Read read) {
    int code = SQLITE_ROW;
    while ((code = statement.step()) == SQLITE_ROW)
        rows.push_back(read(statement));
    if (code == SQLITE_DONE) return true;
    // A list broken off in the middle must not pass for a short but complete one.
    rows.clear();
    return false;
}

} // namespace

// The SHA-256 of the whole image, 32 bytes; RecordSnapshot uses it to find out whether the same
// image is already stored.
std::vector<std::uint8_t> ImageHash(std::string_view image) {
    std::vector<std::uint8_t> hash(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(image.data()),
                       image.size());
    return hash;
}

std::string JournalPath(const std::string& folder) {
    // An empty folder gives the bare file name, which is relative to the current directory.
    // Otherwise a slash is added only where the folder does not end in one: "/x" and "/x/" give
    // the same path.
    if (folder.empty()) return kJournalFileName;
    return folder.back() == '/' ? folder + kJournalFileName : folder + "/" + kJournalFileName;
}

std::unique_ptr<JournalStore> JournalStore::Open(const std::string& folder, std::string& error,
                                                 StoreOptions options) {
    const std::string path = JournalPath(folder);
    sqlite3* db = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it holds the
        // detailed message. It has to be closed as well; closing a null one does nothing.
        error = Message(path, code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close(db);
        return nullptr;
    }
    // From here on the store owns the connection, so the early returns below close it. They copy
    // the error out before the store goes.
    std::unique_ptr<JournalStore> store(new JournalStore(db, path));
    // SQLite falls back to a read-only connection when the file cannot be opened for writing, and
    // still reports success. Asking here turns that into a clear message at the start.
    if (sqlite3_db_readonly(db, "main") == 1) {
        error = Message(path, SQLITE_READONLY, "the file is read-only");
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // With write-ahead logging, readers go on while another connection writes. NORMAL does not
    // sync at every commit: a power failure can lose the latest commits, but it leaves the
    // database consistent.
    if (Execute(db, "PRAGMA journal_mode = WAL") != SQLITE_OK ||
        Execute(db, "PRAGMA synchronous = NORMAL") != SQLITE_OK) {
        store->fail();
        error = store->error();
        return nullptr;
    }
    if (!store->migrate()) {
        error = store->error();
        return nullptr;
    }
    return store;
}

JournalStore::JournalStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

JournalStore::~JournalStore() {
    // SQLite refuses to close a connection that still has prepared statements. The statements here
    // are locals of the methods, so they are gone by now.
    sqlite3_close(db_);
}

// Reads the connection's latest error, so it has to run before another call, such as a rollback,
// replaces it. The result is false in every case, which allows "step || fail()" and "return
// fail(), 0".
bool JournalStore::fail() {
    error_ = Message(path_, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
    return false;
}

// The version is a number in the database header that SQLite sets to 0 in a new file; migrate
// takes 0 to mean that there are no tables yet.
std::optional<std::int64_t> JournalStore::schemaVersion() {
    Statement version(db_, "PRAGMA user_version");
    if (!version.ok() || version.step() != SQLITE_ROW) return fail(), std::nullopt;
    return version.integer(0);
}

// Brings the file to kJournalSchemaVersion, or returns false with error_ set. The tables and the
// version number are written in one transaction, so a crash between them leaves version 0 and no
// tables, and the next start begins afresh.
bool JournalStore::migrate() {
    // A store already up to date is opened without taking the writer's lock, so a reader
    // never waits for a program that is writing.
    const std::optional<std::int64_t> seen = schemaVersion();
    if (!seen) return false;
    if (*seen == kJournalSchemaVersion) return true;
    // Two programs may make the store at once: the version is read again under the
    // writer's lock, so only one of them lays out the tables.
    if (!begin()) return false;
    const std::optional<std::int64_t> version = schemaVersion();
    if (!version) {
        rollback();
        return false;
    }
    const std::int64_t found = *version;
    // Refused before anything is written, since this program does not know the rules of a later
    // schema.
    if (found > kJournalSchemaVersion) {
        rollback();
        error_ = "the journal " + path_ +
                 " was written by a newer version of the program (schema " + std::to_string(found) +
                 ")";
        return false;
    }
    if (found == 0 && Execute(db_, kSchema) != SQLITE_OK) {
        fail();
        rollback();
        return false;
    }
    // If another program laid out the tables while this one waited for the lock, the version is
    // already right and an empty transaction is committed.
    if (found != kJournalSchemaVersion) {
        // The pragma takes no bound value; the text is built from our own constant.
        const std::string set = "PRAGMA user_version = " + std::to_string(kJournalSchemaVersion);
        if (Execute(db_, set.c_str()) != SQLITE_OK) {
            fail();
            rollback();
            return false;
        }
    }
    return commit();
}

bool JournalStore::begin() {
    // Taking the write lock at the start makes a second writer wait for the first one
    // instead of failing when its read would turn into a write.
    return Execute(db_, "BEGIN IMMEDIATE") == SQLITE_OK || fail();
}

// Ends the transaction that begin opened. When stored is false, the step that failed has already
// set error_, and the rollback leaves that message as it is.
bool JournalStore::finish(bool stored) {
    if (stored) return commit();
    rollback();
    return false;
}

bool JournalStore::commit() {
    if (Execute(db_, "COMMIT") == SQLITE_OK) return true;
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail too. The
    // message is taken first because the rollback would replace it.
    fail();
    rollback();
    return false;
}

void JournalStore::rollback() {
    // SQLite ends the transaction by itself on some errors, such as a full disk. Autocommit is on
    // again then, and a ROLLBACK would only be an error of its own.
    if (!sqlite3_get_autocommit(db_)) Execute(db_, "ROLLBACK");
}

// Adds the controller or updates its row. Identity and firmware come from the record stored last,
// while the two times only widen the range: a row seen from 100 to 500 that meets a record of 300
// keeps 100 and 500.
bool JournalStore::insertController(const ControllerRecord& record) {
    Statement statement(db_, R"sql(
        INSERT INTO controllers(serial, identity, firmware, first_seen_ms, last_seen_ms)
        VALUES(?1, ?2, ?3, ?4, ?5)
        ON CONFLICT(serial) DO UPDATE SET identity = excluded.identity,
            firmware = excluded.firmware,
            first_seen_ms = min(first_seen_ms, excluded.first_seen_ms),
            last_seen_ms = max(last_seen_ms, excluded.last_seen_ms))sql");
    if (!statement.ok()) return fail();
    statement.bind(1, std::int64_t{record.controller.serialNumber});
    statement.bind(2, record.controller.identity);
    statement.bind(3, record.controller.firmware);
    statement.bind(4, record.firstSeenMs);
    statement.bind(5, record.lastSeenMs);
    return statement.run() == SQLITE_DONE || fail();
}

bool JournalStore::RecordController(const ControllerIdentity& controller, std::int64_t seenMs) {
    // One sighting is both the first and the last; the upsert fits it into the range the row
    // already has.
    return RecordBatch({ControllerRecord{controller, seenMs, seenMs}}, {});
}

bool JournalStore::RecordWrites(const std::vector<WriteEntry>& entries) {
    return RecordBatch({}, entries);
}

// Stores both lists in one transaction, so a single failing row undoes the whole batch. Two empty
// lists commit an empty transaction and count as a success.
bool JournalStore::RecordBatch(const std::vector<ControllerRecord>& controllers,
                               const std::vector<WriteEntry>& entries) {
    if (!begin()) return false;
    bool stored = true;
    // After the first failure the rest is skipped, so error_ still describes the row that caused
    // it.
    for (const ControllerRecord& controller : controllers)
        stored = stored && insertController(controller);
    if (stored && !entries.empty()) {
        Statement statement(db_, R"sql(
            INSERT INTO writes(time_ms, user, source, serial, command, channel, before, sent,
                               outcome, status, read_back)
            VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql");
        stored = statement.ok() || fail();
        for (std::size_t index = 0; stored && index < entries.size(); ++index) {
            const WriteEntry& entry = entries[index];
            statement.bind(1, entry.timeMs);
            statement.bind(2, entry.user);
            statement.bind(3, entry.source);
            statement.bind(4, std::int64_t{entry.serialNumber});
            statement.bind(5, entry.command);
            statement.bind(6, std::int64_t{entry.channel});
            statement.bind(7, entry.before);
            statement.bind(8, entry.sent);
            statement.bind(9, OutcomeCode(entry.outcome));
            statement.bind(10, std::int64_t{entry.status});
            statement.bind(11, entry.readBack);
            stored = statement.run() == SQLITE_DONE || fail();
            // SQLite accepts new values only after a reset, so the one prepared statement can
            // serve all entries. fail has read the error of the run before this.
            statement.reset();
        }
    }
    return finish(stored);
}

// Stores the image once per content and adds a snapshot row that points to it. Two snapshots of an
// unchanged controller give two rows in snapshots and one in snapshot_images. Returns the id of
// the snapshot, or 0 with error_ set and nothing kept.
std::int64_t JournalStore::RecordSnapshot(const SnapshotEvent& event,
                                          const std::vector<std::uint8_t>& image) {
    // libsodium must be started before it is used. A repeated call returns 1, so only a negative
    // result is a failure.
    if (sodium_init() < 0) {
        error_ = "the journal " + path_ + " cannot fingerprint images (libsodium did not start)";
        return 0;
    }
    const std::vector<std::uint8_t> hash =
        ImageHash({reinterpret_cast<const char*>(image.data()), image.size()});
    if (!begin()) return 0;
    // For an image already stored this inserts nothing and still succeeds. The last inserted id
    // would then belong to some other row, which is why the image's id is looked up by its hash.
    Statement addImage(db_, "INSERT INTO snapshot_images(hash, bytes) VALUES(?1, ?2) "
                            "ON CONFLICT(hash) DO NOTHING");
    Statement findImage(db_, "SELECT id FROM snapshot_images WHERE hash = ?1");
    Statement addEvent(db_,
                       "INSERT INTO snapshots(time_ms, user, source, serial, reason, image_id) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    bool stored = (addImage.ok() && findImage.ok() && addEvent.ok()) || fail();
    if (stored) {
        addImage.bindBlob(1, hash);
        addImage.bindBlob(2, image);
        stored = addImage.run() == SQLITE_DONE || fail();
    }
    if (stored) {
        findImage.bindBlob(1, hash);
        stored = findImage.step() == SQLITE_ROW || fail();
    }
    if (stored) {
        addEvent.bind(1, event.timeMs);
        addEvent.bind(2, event.user);
        addEvent.bind(3, event.source);
        addEvent.bind(4, std::int64_t{event.serialNumber});
        addEvent.bind(5, event.reason);
        addEvent.bind(6, findImage.integer(0));
        // The id has been read, so the SELECT is ended before the transaction is.
        findImage.reset();
        stored = addEvent.run() == SQLITE_DONE || fail();
    }
    if (!stored) {
        rollback();
        return 0;
    }
    // The latest insert on this connection is the snapshot row, so this is its id and not the
    // image's. It is handed out only if the commit succeeds.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    return commit() ? id : 0;
}

// A single INSERT is a transaction of its own in SQLite, so begin and commit are not needed. The
// id returned is the runId that RecordTelemetry and ReadTelemetry take; 0 means failure.
std::int64_t JournalStore::BeginTelemetryRun(const TelemetryRun& run) {
    Statement statement(db_, "INSERT INTO telemetry_runs(serial, start_ms, user, source, columns) "
                             "VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!statement.ok()) return fail(), 0;
    statement.bind(1, std::int64_t{run.serialNumber});
    statement.bind(2, run.startMs);
    statement.bind(3, run.user);
    statement.bind(4, run.source);
    statement.bind(5, JoinColumns(run.columns));
    if (statement.run() != SQLITE_DONE) return fail(), 0;
    return sqlite3_last_insert_rowid(db_);
}

// Adds the samples to a run in one transaction: if one fails, none of this call's samples is kept.
// The number of values in a sample is not compared with the run's columns.
bool JournalStore::RecordTelemetry(std::int64_t runId,
                                   const std::vector<TelemetrySample>& samples) {
    if (!begin()) return false;
    Statement statement(db_, "INSERT INTO telemetry_samples(run_id, time_ms, vals) "
                             "VALUES(?1, ?2, ?3)");
    bool stored = statement.ok() || fail();
    for (std::size_t index = 0; stored && index < samples.size(); ++index) {
        statement.bind(1, runId);
        statement.bind(2, samples[index].timeMs);
        statement.bindBlob(3, PackValues(samples[index].values));
        stored = statement.run() == SQLITE_DONE || fail();
        statement.reset();
    }
    return finish(stored);
}

// Lists the controller seen last first, and by serial number where the times are equal. MIN over
// no writes still gives one row, with NULL in it, so the query tests first_ms to keep an empty
// entry out of the list.
std::vector<ControllerRecord> JournalStore::Controllers() {
    std::vector<ControllerRecord> controllers;
    // Writes sent before a controller was identified, or by a recovery nobody answered, are
    // filed under serial 0 with no controller row: listed too, so they can be found.
    Statement statement(db_, R"sql(
        SELECT serial, identity, firmware, first_seen_ms, last_seen_ms FROM controllers
        UNION ALL
        SELECT ?1, ?2, '', first_ms, last_ms
          FROM (SELECT MIN(time_ms) AS first_ms, MAX(time_ms) AS last_ms
                  FROM writes WHERE serial = ?1)
         WHERE first_ms IS NOT NULL
           AND NOT EXISTS (SELECT 1 FROM controllers WHERE serial = ?1)
        ORDER BY 5 DESC, 1)sql");
    if (!statement.ok()) return fail(), controllers;
    statement.bind(1, std::int64_t{kUnidentifiedController});
    statement.bind(2, std::string(kUnidentifiedIdentity));
    if (!Collect(statement, controllers, [](const Statement& row) {
            ControllerRecord record;
            record.controller.serialNumber = static_cast<std::int32_t>(row.integer(0));
            record.controller.identity = row.text(1);
            record.controller.firmware = row.text(2);
            record.firstSeenMs = row.integer(3);
            record.lastSeenMs = row.integer(4);
            return record;
        }))
        fail();
    return controllers;
}

// Reads the write half of the timeline, at most count entries, or all of them when count is 0. The
// row is read by position, so the numbers below must follow the order of the columns in the
// SELECT.
std::vector<TimelineEntry> JournalStore::writes(const TimelineQuery& query, std::size_t count) {
    std::vector<TimelineEntry> entries;
    const std::string sql = "SELECT id, time_ms, user, source, serial, command, channel, before, "
                            "sent, outcome, status, read_back FROM writes" +
                            Filters(query, true);
    Statement statement(db_, sql.c_str());
    if (!statement.ok()) return fail(), entries;
    BindFilters(statement, query, true, count);
    if (!Collect(statement, entries, [](const Statement& row) {
            TimelineEntry entry;
            entry.id = row.integer(0);
            entry.write.timeMs = row.integer(1);
            entry.write.user = row.text(2);
            entry.write.source = row.text(3);
            entry.write.serialNumber = static_cast<std::int32_t>(row.integer(4));
            entry.write.command = row.text(5);
            entry.write.channel = static_cast<int>(row.integer(6));
            entry.write.before = row.optionalText(7);
            entry.write.sent = row.text(8);
            entry.write.outcome = OutcomeOfCode(row.integer(9));
            entry.write.status = static_cast<std::uint16_t>(row.integer(10));
            entry.write.readBack = row.optionalText(11);
            return entry;
        }))
        fail();
    return entries;
}

// Reads the snapshot half. Time, user, source and serial number go into the entry's write part, so
// that Timeline can sort both kinds by the same field. The image bytes are not loaded here;
// ReadSnapshot fetches them.
std::vector<TimelineEntry> JournalStore::snapshots(const TimelineQuery& query, std::size_t count) {
    std::vector<TimelineEntry> entries;
    const std::string sql =
        "SELECT id, time_ms, user, source, serial, reason FROM snapshots" + Filters(query, false);
    Statement statement(db_, sql.c_str());
    if (!statement.ok()) return fail(), entries;
    BindFilters(statement, query, false, count);
    if (!Collect(statement, entries, [](const Statement& row) {
            TimelineEntry entry;
            entry.kind = EntryKind::Snapshot;
            entry.id = row.integer(0);
            entry.write.timeMs = row.integer(1);
            entry.write.user = row.text(2);
            entry.write.source = row.text(3);
            entry.write.serialNumber = static_cast<std::int32_t>(row.integer(4));
            entry.reason = row.text(5);
            return entry;
        }))
        fail();
    return entries;
}

// Returns one page of writes and snapshots in a common order. With offset 40 and limit 20 each
// half is asked for 60 entries, because the first 60 of the merged list could all come from one
// half; then 40 are dropped and 20 kept. A limit of 0 reads everything after the offset.
std::vector<TimelineEntry> JournalStore::Timeline(const TimelineQuery& query) {
    // Each half is read in order through its index, no deeper than the page needs, and the
    // two are merged here: a year of writes never has to be sorted to show its newest page.
    const std::size_t count = query.limit == 0 ? 0 : query.offset + query.limit;
    // Cleared because the tests below tell a failed read from one without rows by error_ alone; a
    // message left from an earlier call would look like a failure.
    error_.clear();
    std::vector<TimelineEntry> entries;
    if (query.kind != EntryKind::Snapshot) {
        entries = writes(query, count);
        if (!error_.empty()) return {};
    }
    // Snapshots belong to no channel, so a query for one channel leaves them out.
    if (query.kind != EntryKind::Write && !query.channel) {
        std::vector<TimelineEntry> taken = snapshots(query, count);
        if (!error_.empty()) return {};
        entries.insert(entries.end(), std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
    }
    // At the same millisecond a snapshot counts as earlier than a write. The ids come from two
    // tables and are compared only between entries of the same kind.
    const auto earlier = [](const TimelineEntry& a, const TimelineEntry& b) {
        if (a.write.timeMs != b.write.timeMs) return a.write.timeMs < b.write.timeMs;
        if (a.kind != b.kind) return a.kind == EntryKind::Snapshot;
        return a.id < b.id;
    };
    // Swapping the arguments reverses the ties as well, which agrees with the descending ids in
    // the SQL.
    if (query.newestFirst)
        std::stable_sort(
            entries.begin(), entries.end(),
            [&](const TimelineEntry& a, const TimelineEntry& b) { return earlier(b, a); });
    else
        std::stable_sort(entries.begin(), entries.end(), earlier);
    // A page beyond the end is empty; the test also keeps the erase below within the list.
    if (query.offset >= entries.size()) return {};
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(query.offset));
    if (query.limit != 0 && entries.size() > query.limit) entries.resize(query.limit);
    return entries;
}

std::optional<Snapshot> JournalStore::ReadSnapshot(std::int64_t id) {
    Statement statement(db_, R"sql(
        SELECT s.time_ms, s.user, s.source, s.serial, s.reason, i.bytes
        FROM snapshots s JOIN snapshot_images i ON i.id = s.image_id WHERE s.id = ?1)sql");
    if (!statement.ok()) return fail(), std::nullopt;
    statement.bind(1, id);
    const int code = statement.step();
    // An unknown id is no error: the result is empty and error_ is not touched, unlike the failure
    // below.
    if (code == SQLITE_DONE) return std::nullopt;
    if (code != SQLITE_ROW) return fail(), std::nullopt;
    Snapshot snapshot;
    snapshot.id = id;
    snapshot.event.timeMs = statement.integer(0);
    snapshot.event.user = statement.text(1);
    snapshot.event.source = statement.text(2);
    snapshot.event.serialNumber = static_cast<std::int32_t>(statement.integer(3));
    snapshot.event.reason = statement.text(4);
    snapshot.image = statement.blob(5);
    return snapshot;
}

std::vector<TelemetryRun> JournalStore::TelemetryRuns(std::optional<std::int32_t> serialNumber) {
    std::vector<TelemetryRun> runs;
    Statement statement(db_, "SELECT id, serial, start_ms, user, source, columns FROM "
                             "telemetry_runs WHERE ?1 IS NULL OR serial = ?1 "
                             "ORDER BY start_ms DESC, id DESC");
    if (!statement.ok()) return fail(), runs;
    // A parameter left unbound is NULL in SQLite, so without a serial number the first half of the
    // condition holds and all runs are listed. Serial number 0 is bound like any other and selects
    // only its own runs.
    if (serialNumber) statement.bind(1, std::int64_t{*serialNumber});
    if (!Collect(statement, runs, [](const Statement& row) {
            TelemetryRun run;
            run.id = row.integer(0);
            run.serialNumber = static_cast<std::int32_t>(row.integer(1));
            run.startMs = row.integer(2);
            run.user = row.text(3);
            run.source = row.text(4);
            run.columns = SplitColumns(row.text(5));
            return run;
        }))
        fail();
    return runs;
}

// Samples come back in order of time, with rowid settling equal times by the order they were
// stored in. A run without samples and an unknown runId both give an empty list.
std::vector<TelemetrySample> JournalStore::ReadTelemetry(std::int64_t runId) {
    std::vector<TelemetrySample> samples;
    Statement statement(db_, "SELECT time_ms, vals FROM telemetry_samples WHERE run_id = ?1 "
                             "ORDER BY time_ms, rowid");
    if (!statement.ok()) return fail(), samples;
    statement.bind(1, runId);
    if (!Collect(statement, samples, [](const Statement& row) {
            return TelemetrySample{row.integer(0), UnpackValues(row.blob(1))};
        }))
        fail();
    return samples;
}

} // namespace kt::journal
