#pragma once
// Comma-separated files as RFC 4180 writes them, shared by every CSV file the program
// reads or writes (macro files, program files, exports).
//
// Reading is lenient and says what it forgave: a field may be quoted ("a, ""b""") and
// then hold separators, quotes and line breaks; lines may end in CRLF or LF; empty lines
// are skipped. Text after a closing quote, a quote inside an unquoted field and a quote
// left open at the end of the input are taken as they stand, each with a warning.
// Writing quotes exactly the fields that need it and ends every line in CRLF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kt::common {

struct CsvOptions {
    char separator = ',';
};

struct CsvRecord {
    std::vector<std::string> fields;
    std::size_t line = 0; // [1-based] line on which the record starts
    std::size_t end = 0;  // offset in the input just past the record's last field
};

struct CsvParseResult {
    std::vector<CsvRecord> records;
    std::vector<std::string> warnings;
};

CsvParseResult ParseCsv(std::string_view text, const CsvOptions& options = {});

// One field as it goes into a file: quoted when it holds the separator, a quote, a line
// break or leading/trailing blanks, with inner quotes doubled.
std::string CsvField(std::string_view value, const CsvOptions& options = {});
// Whole lines, each ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields, const CsvOptions& options = {});
std::string WriteCsv(const std::vector<std::vector<std::string>>& rows,
                     const CsvOptions& options = {});
// The same for a file meant for a spreadsheet, led by a UTF-8 byte-order mark. Without the
// mark Excel reads a CSV file in the system's 8-bit code page and shows "Â°C" for a "°C"
// header; LibreOffice and ParseCsv take the mark for what it is. The headers keep the "°C"
// that the window and the workbook show rather than an ASCII stand-in such as "degC".
std::string WriteSpreadsheetCsv(const std::vector<std::vector<std::string>>& rows);

// A measured value as a field: the shortest text that reads back as the same number, or
// an empty field for one that is not finite (a free-running line may carry "nan" or
// "inf", which no spreadsheet reads as a number). A float keeps its own shortest text
// ("0.1", not the digits of its double).
std::string CsvNumber(double value);
std::string CsvNumber(float value);

} // namespace kt::common
