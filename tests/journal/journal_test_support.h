#pragma once
// Entries and store checks the journal's tests share.

#include "journal/journal_store.h"
#include "test_files.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace kt::testing {

// A fresh folder for one test, removed after it; named with the process, since two builds'
// suites (plain and sanitized) may run at once.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(FreshFolder(name + "-" + std::to_string(getpid()))) {}
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline journal::WriteEntry MakeWrite(std::int64_t timeMs, const std::string& sent,
                                     std::int32_t serial = 1001, int channel = 0,
                                     const std::string& user = "ana") {
    journal::WriteEntry entry;
    entry.timeMs = timeMs;
    entry.user = user;
    entry.source = "PID page";
    entry.serialNumber = serial;
    entry.command = "WritePidCoefficients";
    entry.channel = channel;
    entry.sent = sent;
    entry.outcome = journal::WriteOutcome::Accepted;
    return entry;
}

// The single value a statement without parameters gives, as text ("" when none).
inline std::string QueryText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

} // namespace kt::testing
