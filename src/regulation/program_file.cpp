/*
 * Converts a program between rows and CSV text, and merges a loaded file into a program already in
 * memory. Loading runs in stages: the text is split into records, the header maps names to
 * positions, each row is turned into numbers, and then its ranges are checked. The first problem
 * stops the load and discards the rows collected so far. Applying the result is a separate step,
 * because just there is the size of the receiving program known. The skip value runs through all
 * stages: it relaxes the range check and later leaves the matching line untouched.
 */
#include "regulation/program_file.h"

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/number_format.h"
#include "common/typed_number.h"

#include <array>
#include <cmath>
#include <limits>

namespace kt::regulation {
namespace {

// The order must match the Column enumerators below, which index this array and the header
// positions.
constexpr std::array<const char*, 9> kColumns = {"PROGRAMNUM",   "LINENUM",    "VAL",
                                                 "TIME",         "MODE",       "NEXTPROGNUM",
                                                 "NEXTPROGLINE", "STATEIMAGE", "ISCHANGED"};
enum Column { kProgram, kLine, kVal, kTime, kMode, kNextProgram, kNextLine, kImage, kChanged };

// A value that is not a number, as a cleared line has, is written as NAN; loading turns that into
// the skip mark, so the line is left alone. The cast to float comes first because a float widened
// to double would otherwise show extra digits, such as 4.199999809 for 4.2.
std::string valueText(double value) {
    if (std::isnan(value)) return "NAN";
    // The value travels as a 32-bit float; its shortest text is what the user typed.
    return common::FormatShortest(static_cast<float>(value));
}

// The fields of one data row as numbers, through the reader of typed numbers; why the first
// cell that is not one was refused, named by its program, line and column once those are known.
template <typename Field> std::string rowNumbers(Field field, ProgramRow& row, int& changed) {
    struct Integer {
        Column column;
        int* into;
    };
    std::string cell;
    // The range is tested before the cast, so 3000000000 is reported as not a whole number instead
    // of being cut down to some other int.
    auto integer = [&](const Integer& i) {
        const auto value = common::ParseTypedInteger(field(i.column));
        if (!value || *value < std::numeric_limits<int>::min() ||
            *value > std::numeric_limits<int>::max())
            return false;
        *i.into = int(*value);
        return true;
    };
    auto notWhole = [&](Column column) {
        return cell + kColumns[column] + ": \"" + field(column) + "\" is not a whole number";
    };
    // These two are read first because the prefix for later messages is built from them. While
    // they are being read the prefix is empty, and a message names just the column.
    for (const Integer& i : {Integer{kProgram, &row.ProgramNum}, Integer{kLine, &row.LineNum}})
        if (!integer(i)) return notWhole(i.column);
    cell = "program " + std::to_string(row.ProgramNum) + ", line " + std::to_string(row.LineNum) +
           ", ";
    // TIME goes through a signed int, so -1 is caught by the range check instead of turning into a
    // large unsigned time.
    int time = 0;
    for (const Integer& i :
         {Integer{kTime, &time}, Integer{kMode, &row.Mode}, Integer{kNextProgram, &row.NextProgNum},
          Integer{kNextLine, &row.NextProgLine}, Integer{kImage, &row.StateImage},
          Integer{kChanged, &changed}})
        if (!integer(i)) return notWhole(i.column);
    if (time < 0 || time > 0xFFFF) return cell + "TIME must be 0..65535 s: " + std::to_string(time);
    row.Time = unsigned(time);
    // Just this exact spelling is the mark. The other columns have been parsed by now, so even a
    // skip row needs whole numbers in them.
    if (field(kVal) == "NAN") {
        row.Val = kSkipRowValue;
        return {};
    }
    const common::TypedValue value = common::ReadTypedNumber(cell + "VAL", field(kVal));
    if (!value.value) return value.error;
    row.Val = *value.value;
    // The value travels, and is saved again, as a 32-bit float: one beyond its range would
    // be saved as "inf", and one that rounds to the skip mark is saved as the mark.
    if (std::fabs(row.Val) > std::numeric_limits<float>::max())
        return cell + "VAL is beyond a 32-bit float: \"" + field(kVal) + "\"";
    // Floats near 65535 are about 0.004 apart, so 65535.001 rounds to the mark. Setting the exact
    // value matters because later checks compare the double with the mark using ==.
    if (static_cast<float>(row.Val) == static_cast<float>(kSkipRowValue)) row.Val = kSkipRowValue;
    return {};
}

} // namespace

bool IsProgramMode(int mode) {
    return mode == 0 || (mode >= 2 && mode <= 7);
}

// The row's time is not checked here; rowNumbers has already limited it.
std::string RowRangeProblem(const ProgramRow& row, std::size_t index) {
    if (row.ProgramNum < 0 || row.ProgramNum > 15)
        return "PROGRAMNUM must be 0..15: " + std::to_string(row.ProgramNum);
    if (row.LineNum != int(index))
        return "LINENUM must be " + std::to_string(index) +
               " (lines run 0..49 in order): " + std::to_string(row.LineNum);
    // The program and line numbers are checked before this return, so a skip row still has to sit
    // in its proper place.
    if (row.Val == kSkipRowValue) return {}; // a cleared line: its other fields are filler
    if (!IsProgramMode(row.Mode)) return "MODE " + std::to_string(row.Mode) + " is not a mode";
    if (row.NextProgNum < 0 || row.NextProgNum > 15)
        return "NEXTPROGNUM must be 0..15: " + std::to_string(row.NextProgNum);
    if (row.NextProgLine < 0 || row.NextProgLine > 49)
        return "NEXTPROGLINE must be 0..49: " + std::to_string(row.NextProgLine);
    return {};
}

int TargetStateImage(const ProgramRow& row, int lastProgram) {
    const bool inRange = row.NextProgNum >= 0 && row.NextProgNum <= lastProgram &&
                         row.NextProgLine >= 0 && row.NextProgLine <= 49;
    return inRange ? kStateImageTarget : -1;
}

// The values must be listed in the order of kColumns, since the header line comes straight from
// that array.
std::string FormatProgramCsv(const std::vector<ProgramRow>& rows) {
    std::string text = common::CsvLine(std::vector<std::string>(kColumns.begin(), kColumns.end()));
    for (const ProgramRow& row : rows)
        text +=
            common::CsvLine({std::to_string(row.ProgramNum), std::to_string(row.LineNum),
                             valueText(row.Val), std::to_string(row.Time), std::to_string(row.Mode),
                             std::to_string(row.NextProgNum), std::to_string(row.NextProgLine),
                             std::to_string(row.StateImage), row.IsChanged ? "1" : "0"});
    return text;
}

ProgramFileResult ParseProgramCsv(std::string_view text) {
    ProgramFileResult result;
    const common::CsvParseResult csv = common::ParseCsv(text);
    // A program file is written by us: anything the reader had to forgive means damage.
    if (!csv.warnings.empty()) {
        result.error = csv.warnings.front();
        return result;
    }
    // More rows than a program has lines cannot be one; refusing them here also keeps the
    // message about the count instead of one about the 51st line's number.
    if (csv.records.size() > kProgramLines + 1) {
        result.error = "the file has " + std::to_string(csv.records.size() - 1) +
                       " program lines; a program has " + std::to_string(kProgramLines);
        return result;
    }
    std::vector<std::vector<std::string>> rows;
    for (const common::CsvRecord& record : csv.records)
        rows.push_back(record.fields);
    if (rows.empty()) {
        result.error = "the file has no header line";
        return result;
    }
    // Columns are matched by name; every name must be one of ours.
    std::array<int, kColumns.size()> position;
    position.fill(-1);
    // Columns may come in a different order from the one the writer uses. If a name is repeated,
    // the later position replaces the earlier one.
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        std::size_t known = 0;
        while (known < kColumns.size() && rows[0][i] != kColumns[known])
            ++known;
        if (known == kColumns.size()) {
            result.error = "unknown column \"" + rows[0][i] + "\"";
            return result;
        }
        position[known] = int(i);
    }
    // After this loop each position is zero or more, which the unsigned cast in the field lookup
    // below depends on.
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        if (position[c] < 0) {
            result.error = std::string("column ") + kColumns[c] + " is missing";
            return result;
        }

    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& fields = rows[r];
        // A row shorter than the header yields an empty text for the missing cells instead of an
        // index past its end. That text is static because the lambda returns a reference that must
        // outlive the call.
        auto field = [&](Column c) -> const std::string& {
            static const std::string empty;
            const auto at = std::size_t(position[c]);
            return at < fields.size() ? fields[at] : empty;
        };
        const std::string where = "line " + std::to_string(csv.records[r].line) + ": ";
        ProgramRow row;
        int changed = 0;
        std::string problem = rowNumbers(field, row, changed);
        // The header is record 0, so record r describes program line r - 1.
        if (problem.empty()) problem = RowRangeProblem(row, r - 1);
        if (problem.empty() && changed != 0 && changed != 1) problem = "ISCHANGED must be 0 or 1";
        if (!problem.empty()) {
            result.error = where + problem;
            // Rows accepted before the bad one are dropped, so a caller cannot pick up part of a
            // program.
            result.rows.clear();
            return result;
        }
        row.IsChanged = changed != 0;
        result.rows.push_back(row);
    }
    result.ok = true;
    return result;
}

bool SaveProgramFile(const std::string& path, const std::vector<ProgramRow>& rows,
                     std::string& error) {
    return common::WriteFileAtomically(path, FormatProgramCsv(rows), error);
}

ProgramFileResult LoadProgramFile(const std::string& path) {
    std::string text;
    ProgramFileResult result;
    // The limit is passed to the reader, which fills in the error itself when it fails; the text
    // is then not parsed.
    if (!common::ReadWholeFile(path, text, result.error, kProgramFileLimitBytes)) return result;
    return ParseProgramCsv(text);
}

std::string RecordsCountProblem(std::size_t fileRows, std::size_t programRows) {
    if (fileRows == programRows) return {};
    return "records count in file must be equal " + std::to_string(programRows) + ".";
}

// The count is checked before the first row is touched, so a refused file leaves the program as it
// was. On success the error is left empty.
bool ApplyProgramFile(const std::vector<ProgramRow>& file, std::vector<ProgramRow>& program,
                      std::string& error) {
    error = RecordsCountProblem(file.size(), program.size());
    if (!error.empty()) return false;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const ProgramRow& from = file[i];
        // The line keeps all its fields here, including a changed mark from an earlier edit.
        if (from.Val == kSkipRowValue) continue;
        ProgramRow& to = program[i];
        to.Mode = from.Mode;
        to.NextProgLine = from.NextProgLine;
        to.Time = from.Time;
        to.Val = from.Val;
        // A file saved from program 3 and loaded into program 7 turns jumps to 3 into jumps to 7,
        // while a jump to 5 becomes 15. The row's own program and line numbers are never copied,
        // which is what lets a file move between programs.
        to.NextProgNum = from.NextProgNum == from.ProgramNum ? to.ProgramNum : 15;
        to.StateImage = -1;
        to.IsChanged = true;
    }
    return true;
}

} // namespace kt::regulation
