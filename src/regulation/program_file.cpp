#include "regulation/program_file.h"

#include "common/atomic_file.h"
#include "common/csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kt::regulation {
namespace {

constexpr std::array<const char*, 9> kColumns = {"PROGRAMNUM",   "LINENUM",    "VAL",
                                                 "TIME",         "MODE",       "NEXTPROGNUM",
                                                 "NEXTPROGLINE", "STATEIMAGE", "ISCHANGED"};
enum Column { kProgram, kLine, kVal, kTime, kMode, kNextProgram, kNextLine, kImage, kChanged };

std::string valueText(double value) {
    if (std::isnan(value)) return "NAN";
    // The value travels as a 32-bit float; its shortest text is what the user typed.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return ec == std::errc() ? std::string(text, end) : "NAN";
}

template <typename T> bool parseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

int TargetStateImage(const ProgramRow& row, int lastProgram) {
    const bool inRange = row.NextProgNum >= 0 && row.NextProgNum <= lastProgram &&
                         row.NextProgLine >= 0 && row.NextProgLine <= 49;
    return inRange ? kStateImageTarget : -1;
}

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
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        if (position[c] < 0) {
            result.error = std::string("column ") + kColumns[c] + " is missing";
            return result;
        }

    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& fields = rows[r];
        auto field = [&](Column c) -> const std::string& {
            static const std::string empty;
            const auto at = std::size_t(position[c]);
            return at < fields.size() ? fields[at] : empty;
        };
        ProgramRow row;
        int changed = 0;
        bool ok = parseNumber(field(kProgram), row.ProgramNum) &&
                  parseNumber(field(kLine), row.LineNum) && parseNumber(field(kTime), row.Time) &&
                  parseNumber(field(kMode), row.Mode) &&
                  parseNumber(field(kNextProgram), row.NextProgNum) &&
                  parseNumber(field(kNextLine), row.NextProgLine) &&
                  parseNumber(field(kImage), row.StateImage) &&
                  parseNumber(field(kChanged), changed);
        if (field(kVal) == "NAN")
            row.Val = kSkipRowValue;
        else
            ok = ok && parseNumber(field(kVal), row.Val);
        if (!ok) {
            result.error = "line " + std::to_string(r + 1) + ": not a number where one belongs";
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
    if (!common::ReadWholeFile(path, text, result.error)) return result;
    return ParseProgramCsv(text);
}

bool ApplyProgramFile(const std::vector<ProgramRow>& file, std::vector<ProgramRow>& program,
                      std::string& error) {
    if (file.size() != program.size()) {
        error = "records count in file must be equal " + std::to_string(program.size()) + ".";
        return false;
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        const ProgramRow& from = file[i];
        if (from.Val == kSkipRowValue) continue;
        ProgramRow& to = program[i];
        to.Mode = from.Mode;
        to.NextProgLine = from.NextProgLine;
        to.Time = from.Time;
        to.Val = from.Val;
        to.NextProgNum = from.NextProgNum == from.ProgramNum ? to.ProgramNum : 15;
        to.StateImage = -1;
        to.IsChanged = true;
    }
    return true;
}

} // namespace kt::regulation
