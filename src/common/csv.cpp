/*
 * Turns CSV text into records and rows of strings back into CSV text. ParseCsv drops a leading
 * byte-order mark and hands the rest to a CsvParser, whose methods share one position that only
 * moves forward. Run skips empty lines and calls readRecord for the others; that calls readField
 * for each field, which passes on to readQuoted when the field opens with a quote. Writing builds
 * up from CsvField through CsvLine to WriteCsv, and both directions must be given the same
 * separator for a text to read back unchanged.
 */
#include "common/csv.h"

#include "common/number_format.h"

#include <cmath>

namespace kt::common {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF"; // U+FEFF in UTF-8

// Good for one Run, which moves the result out. The text is only viewed, so it must outlive the
// parser.
class CsvParser {
public:
    CsvParser(std::string_view text, char separator) : text_(text), sep_(separator) {}

    CsvParseResult Run() {
        while (pos_ < text_.size()) {
            if (atLineBreak()) {
                skipLineBreak(); // an empty line carries no record
                continue;
            }
            readRecord();
        }
        return std::move(result_);
    }

private:
    // Reads the current character unchecked: callers first make sure that pos_ is inside the text.
    bool atLineBreak() const { return text_[pos_] == '\n' || text_[pos_] == '\r'; }

    void skipLineBreak() {
        // CR LF is stepped over as one break, so it counts as one line; a lone CR or LF counts as
        // one too.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    void warn(const std::string& what) {
        result_.warnings.push_back("line " + std::to_string(line_) + ": " + what);
    }

    void readRecord() {
        CsvRecord record;
        record.line = line_;
        for (;;) {
            record.fields.push_back(readField());
            // A separator promises another field even at the end of the input: "a,b," gives three
            // fields, the last one empty.
            if (pos_ < text_.size() && text_[pos_] == sep_) {
                ++pos_;
                continue;
            }
            break;
        }
        record.end = pos_;
        // readField stops only at a separator, a line break or the end, so what is left here is
        // the break that closes the record.
        if (pos_ < text_.size()) skipLineBreak();
        result_.records.push_back(std::move(record));
    }

    std::string readField() {
        std::string field;
        if (pos_ < text_.size() && text_[pos_] == '"') return readQuoted();
        bool warned = false;
        while (pos_ < text_.size() && text_[pos_] != sep_ && !atLineBreak()) {
            // One warning per field, however many quotes it holds.
            if (text_[pos_] == '"' && !warned) {
                warn("quote inside an unquoted field taken as text");
                warned = true;
            }
            field += text_[pos_++];
        }
        return field;
    }

    std::string readQuoted() {
        std::string field;
        // A quoted field may run over several lines; the warning for an open quote names the line
        // where it began.
        const std::size_t startLine = line_;
        ++pos_; // opening quote
        for (;;) {
            if (pos_ >= text_.size()) {
                result_.warnings.push_back("line " + std::to_string(startLine) +
                                           ": quoted field not closed before the end");
                return field;
            }
            char c = text_[pos_++];
            if (c == '"') {
                // Two quotes in a row stand for one, a single one ends the field: "5""" reads as
                // 5".
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\n') ++line_;
            field += c;
        }
        // Keeps the rest up to the next separator or line break, so that readRecord finds the
        // position where it expects it.
        if (pos_ < text_.size() && text_[pos_] != sep_ && !atLineBreak()) {
            warn("text after a closing quote taken as part of the field");
            while (pos_ < text_.size() && text_[pos_] != sep_ && !atLineBreak())
                field += text_[pos_++];
        }
        return field;
    }

    std::string_view text_;
    char sep_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    CsvParseResult result_;
};

} // namespace

CsvParseResult ParseCsv(std::string_view text, const CsvOptions& options) {
    // Left in place, the mark would become part of the first field and hide its opening quote.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    return CsvParser(text, options.separator).Run();
}

std::string CsvField(std::string_view value, const CsvOptions& options) {
    const bool needsQuotes = value.find_first_of(std::string{options.separator, '"', '\r', '\n'}) !=
                                 std::string_view::npos ||
                             (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needsQuotes) return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        // Doubles each inner quote, as readQuoted undoes it: 5" is written as "5""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields, const CsvOptions& options) {
    // A lone empty field is quoted, or the line would read back as an empty line.
    if (fields.size() == 1 && fields[0].empty()) return "\"\"\r\n";
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += options.separator;
        line += CsvField(fields[i], options);
    }
    line += "\r\n";
    return line;
}

std::string WriteCsv(const std::vector<std::vector<std::string>>& rows, const CsvOptions& options) {
    std::string text;
    for (const auto& row : rows)
        text += CsvLine(row, options);
    return text;
}

std::string WriteSpreadsheetCsv(const std::vector<std::vector<std::string>>& rows) {
    return std::string(kByteOrderMark) + WriteCsv(rows);
}

std::string CsvNumber(double value) {
    // The check comes first because FormatShortest would write "NAN" or "INF" as text.
    return std::isfinite(value) ? FormatShortest(value) : std::string();
}

std::string CsvNumber(float value) {
    return std::isfinite(value) ? FormatShortest(value) : std::string();
}

} // namespace kt::common
