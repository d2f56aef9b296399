#pragma once
// Comma-separated text as RFC 4180 has it: a field holding a comma, a quote or a line
// break is quoted, quotes inside doubled; lines end in CRLF or LF.

#include <string>
#include <string_view>
#include <vector>

namespace kt::regulation {

using CsvRow = std::vector<std::string>;

std::string CsvField(std::string_view value);
std::string CsvLine(const CsvRow& fields); // with the terminating CRLF

// False with `error` naming the line of an unterminated quote or stray text after one.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error);

} // namespace kt::regulation
