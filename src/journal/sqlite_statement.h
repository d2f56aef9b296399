#pragma once
// A prepared SQLite statement with its values bound by position, so no value is ever
// pasted into the text of a statement.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kt::journal {

class Statement {
public:
    // Prepares `sql` on `db`; ok() is false (and error() says why) when it could not be.
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    int prepareCode() const { return prepareCode_; }

    // Positions start at 1, as in SQLite.
    void bind(int position, std::int64_t value);
    void bind(int position, const std::string& text);
    void bind(int position, const std::optional<std::string>& text); // NULL when empty
    void bindBlob(int position, const std::vector<std::uint8_t>& bytes);
    void bindNull(int position);

    // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps to the end; SQLITE_DONE or the error code.
    int run();
    void reset();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    int prepareCode_ = 0;
};

// Runs statements without values (pragmas, schema, transaction control); the SQLite
// result code.
int Execute(sqlite3* db, const char* sql);

} // namespace kt::journal
