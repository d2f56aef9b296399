/*
 * Writes rows of fields as comma-separated text and reads such text back. CsvLine joins the fields
 * that CsvField has quoted where needed, and ParseCsv undoes this by walking the text once, one
 * character at a time. Two flags hold its state between characters: whether it is inside quotes,
 * and whether a quoted field has just closed.
 */
#include "regulation/csv.h"

namespace kt::regulation {

std::string CsvField(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        // An inner quote is written twice, so a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvLine(const CsvRow& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error) {
    rows.clear();
    CsvRow row;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field just closed
    std::size_t line = 1;
    auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        // A blank line leaves one empty, unquoted field and is dropped; a line holding just "" has
        // afterQuote set and stays as a row with one empty field.
        if (!(row.size() == 1 && row[0].empty() && !afterQuote)) rows.push_back(std::move(row));
        row.clear();
        afterQuote = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                afterQuote = true;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            afterQuote = false;
        } else if (c == '\n' || c == '\r') {
            // CRLF is taken as one line end, which keeps the line count right.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
        } else if (afterQuote) {
            error = "line " + std::to_string(line) + ": text after a closing quote";
            return false;
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(line) + ": a quoted field is not closed";
        return false;
    }
    // The last line may lack a line end; after "a," the row is not empty, so its empty second
    // field is still added.
    if (!field.empty() || !row.empty() || afterQuote) endRow();
    return true;
}

} // namespace kt::regulation
