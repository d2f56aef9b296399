/*
 * Wraps one prepared SQLite statement: the constructor compiles the SQL, the bind calls fill its
 * parameters, step or run executes it, and the column readers copy values out of the current row.
 * SQLite's result codes are handed back or dropped, not turned into exceptions. Before a statement
 * is used again it has to be reset, which also drops its bound values.
 */
#include "journal/sqlite_statement.h"

#include <sqlite3.h>

namespace kt::journal {

Statement::Statement(sqlite3* db, const char* sql) {
    prepareCode_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    if (prepareCode_ != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::bind(int position, std::int64_t value) {
    sqlite3_bind_int64(statement_, position, value);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may be gone before the
// first step.
void Statement::bind(int position, const std::string& text) {
    sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bind(int position, const std::optional<std::string>& text) {
    if (text)
        bind(position, *text);
    else
        bindNull(position);
}

void Statement::bindBlob(int position, const std::vector<std::uint8_t>& bytes) {
    sqlite3_bind_blob(statement_, position, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bindNull(int position) {
    sqlite3_bind_null(statement_, position);
}

int Statement::step() {
    return sqlite3_step(statement_);
}

// Starting from SQLITE_ROW makes the loop step at least once; rows met on the way are dropped.
int Statement::run() {
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW)
        code = step();
    return code;
}

void Statement::reset() {
    // sqlite3_reset keeps the bindings, so they are cleared separately: a parameter not bound
    // again is then NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::text(int column) const {
    // The text is fetched before its size, since fetching may convert the value and so change the
    // byte count.
    const auto* characters = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return characters ? std::string(reinterpret_cast<const char*>(characters),
                                    static_cast<std::size_t>(size))
                      : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
}

std::vector<std::uint8_t> Statement::blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace kt::journal
