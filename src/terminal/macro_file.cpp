/*
 * Turns macro text into rows and rows back into text, and does the file work around that. Opening
 * a file parses it once to see that it is a macro, passes the text through UpgradeMacroCsv, writes
 * it back if cells were added, and parses the upgraded text for the rows it returns.
 * ConvertOldCommandFile and AppendEmptyMacroRow read the existing rows, add to them and write the
 * whole list again, so an unreadable file has to stop them before the write. Column numbers 0 to 6
 * follow the order of kMacroColumns throughout.
 */
#include "terminal/macro_file.h"

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/ini_file.h"
#include "common/typed_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kt::terminal {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// A hand-written macro of thousands of rows stays far below this; anything larger is no
// macro file, and reading it whole would only cost time and memory.
constexpr std::uintmax_t kMacroFileLimitBytes = 1024 * 1024;
// Kept in upper case because isOldMacroHeader compares them with upper-cased cells.
const std::vector<std::string> kOldMacroColumns = {"CAPTION", "COMMAND", "CHECKED", "TIME"};
// More rows than any command file holds; a larger count in an old file is a broken file.
constexpr long kMaxConvertedRows = 10000;

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// std::to_chars gives the shortest text that reads back as the same double and ignores the locale,
// so 0.1 is written "0.1" even where the decimal sign is a comma. Its longest result for a double
// fits well within 32 characters.
std::string formatNumber(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Stricter than the column search in ParseMacroCsv: the four names must stand in this order with
// nothing added, because the upgrade appends its cells by position. Case and surrounding blanks do
// not matter.
bool isOldMacroHeader(const std::vector<std::string>& header) {
    if (header.size() != kOldMacroColumns.size()) return false;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (upper(trim(header[i])) != kOldMacroColumns[i]) return false;
    return true;
}

// Reads the cells of one record into a row, noting every cell taken with a guess.
class RowReader {
public:
    // Holds references only, so the columns, the record and the warning list must outlive the
    // reader. Warnings land directly in the caller's list.
    RowReader(const std::vector<int>& columns, const common::CsvRecord& record,
              std::vector<std::string>& warnings)
        : columns_(columns), record_(record), warnings_(warnings) {}

    // The cell; an empty one when the file has no such column or the record is short.
    const std::string& text(int column) const {
        // The function returns a reference, so the empty cell needs storage that lives on after
        // the call.
        static const std::string kMissing;
        const int index = columns_[static_cast<std::size_t>(column)];
        if (index < 0 || static_cast<std::size_t>(index) >= record_.fields.size()) return kMissing;
        return record_.fields[static_cast<std::size_t>(index)];
    }

    // An integer decides first, so "-1" and "2" are both true; then the words TRUE and FALSE count
    // in any case. Other text such as "yes" gives false with a warning, while an empty cell gives
    // false silently.
    bool boolean(int column) const {
        std::string_view cell = trim(text(column));
        if (cell.empty()) return false;
        if (auto number = common::ParseTypedInteger(cell)) return *number != 0;
        const std::string word = upper(cell);
        if (word == "TRUE") return true;
        if (word != "FALSE") warn(column, cell, "false");
        return false;
    }

    // A wait beyond a day is no typing slip to guess around: `tooLong` refuses the row
    // rather than have it played as something the file does not say.
    int milliseconds(int column, bool& tooLong) const {
        // `tooLong` is assigned only once a usable number was read, so the caller must set it to
        // false beforehand.
        std::string_view cell = trim(text(column));
        if (cell.empty()) return 0;
        auto number = common::ParseTypedNumber(cell);
        if (!number || *number < 0) {
            warn(column, cell, "0");
            return 0;
        }
        // The limit itself is allowed: 86400000 passes and 86400001 is refused. Checking before
        // the cast also keeps the value within the range of int; a fraction is cut off, so 2.7
        // becomes 2.
        tooLong = *number > kMaxMacroTimeMs;
        if (tooLong) return 0;
        return static_cast<int>(*number);
    }

    double number(int column) const {
        std::string_view cell = trim(text(column));
        if (cell.empty()) return 0;
        auto value = common::ParseTypedNumber(cell);
        if (!value) warn(column, cell, "0");
        return value.value_or(0);
    }

private:
    void warn(int column, std::string_view cell, const char* taken) const {
        warnings_.push_back("line " + std::to_string(record_.line) + ": " +
                            kMacroColumns[static_cast<std::size_t>(column)] + " \"" +
                            std::string(cell) + "\" not understood, taken as " + taken);
    }

    const std::vector<int>& columns_;
    const common::CsvRecord& record_;
    std::vector<std::string>& warnings_;
};

} // namespace

// Text without any record is a valid macro with no rows. Otherwise the first record is taken as
// the header and must name COMMAND; the other columns may be missing, which costs a warning each.
MacroFileResult ParseMacroCsv(std::string_view text) {
    MacroFileResult result;
    common::CsvParseResult csv = common::ParseCsv(text);
    result.warnings = std::move(csv.warnings);
    if (csv.records.empty()) {
        result.ok = true;
        return result;
    }

    // Column index of each macro column in the file, -1 when the file has none.
    std::vector<int> columns(kMacroColumns.size(), -1);
    const auto& header = csv.records.front().fields;
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Unknown header names are passed over, and of two columns with the same name the first
        // one counts, since an index already found is not replaced.
        auto known = std::find(kMacroColumns.begin(), kMacroColumns.end(), upper(trim(header[i])));
        if (known != kMacroColumns.end() && columns[std::size_t(known - kMacroColumns.begin())] < 0)
            columns[std::size_t(known - kMacroColumns.begin())] = static_cast<int>(i);
    }
    if (columns[1] < 0) {
        result.error = "not a macro file: the header names no COMMAND column";
        return result;
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c] < 0)
            result.warnings.push_back("no " + kMacroColumns[c] + " column: every row takes " +
                                      (c == 0 ? "an empty one" : "0"));

    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        RowReader cells(columns, csv.records[r], result.warnings);
        MacroRow row;
        row.caption = cells.text(0);
        row.command = cells.text(1);
        row.checked = cells.boolean(2);
        bool tooLong = false;
        row.timeMs = cells.milliseconds(3, tooLong);
        if (tooLong) {
            // One refused row refuses the whole file, so the rows read before it are dropped too.
            // `r` counts from 1 after the header, while the line number comes from the record and
            // can differ from it.
            result.rows.clear();
            result.error = "row " + std::to_string(r) + " (line " +
                           std::to_string(csv.records[r].line) + "): TIME " +
                           std::string(trim(cells.text(3))) + " ms is more than a day (at most " +
                           std::to_string(kMaxMacroTimeMs) + " ms)";
            return result;
        }
        row.param = cells.boolean(4);
        row.condition = cells.boolean(5);
        row.value = cells.number(6);
        result.rows.push_back(std::move(row));
    }
    result.ok = true;
    return result;
}

std::string FormatMacroCsv(const std::vector<MacroRow>& rows) {
    auto flag = [](bool value) { return std::string(value ? "-1" : "0"); };
    // The cells below must stay in the order of kMacroColumns, which supplies the header line.
    std::string text = common::CsvLine(kMacroColumns);
    for (const MacroRow& row : rows)
        text += common::CsvLine({row.caption, row.command, flag(row.checked),
                                 std::to_string(row.timeMs), flag(row.param), flag(row.condition),
                                 formatNumber(row.value)});
    return text;
}

std::string UpgradeMacroCsv(std::string_view text, bool& changed) {
    // Keeps the view with its byte order mark, since `text` is cut below and an unchanged result
    // has to include the mark.
    const std::string_view original = text;
    changed = false;
    std::string out;
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        out += kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    const common::CsvParseResult csv = common::ParseCsv(text);
    if (csv.records.empty() || !isOldMacroHeader(csv.records.front().fields))
        return std::string(original);
    // `copied` is the offset in `text` up to which the output is complete. Each four-cell record
    // copies the text up to its end and then adds its cells, so "A,V,1,500" becomes
    // "A,V,1,500,0,0,". Records of another length are skipped here and go out with the next copy
    // or the final one, line breaks included.
    std::size_t copied = 0;
    for (std::size_t r = 0; r < csv.records.size(); ++r) {
        const common::CsvRecord& record = csv.records[r];
        if (record.fields.size() != 4) continue;
        out.append(text.substr(copied, record.end - copied));
        out += r == 0 ? ",PARAM,CONDITION,VALUE" : ",0,0,";
        copied = record.end;
        changed = true;
    }
    out.append(text.substr(copied));
    // A quote left open at the end would swallow the added cells into its field: such a
    // file stays as it is rather than have its text changed.
    if (changed) {
        const common::CsvParseResult check = common::ParseCsv(out);
        // The new text must have as many records as before, and each former four-cell record must
        // now have seven. A last row ending in an open quote, such as a,b,1,"5, still has four
        // after the addition and fails. Testing `sound` first in the loop keeps `check.records[r]`
        // in range when the counts differ.
        bool sound = check.records.size() == csv.records.size();
        for (std::size_t r = 0; sound && r < csv.records.size(); ++r)
            sound = csv.records[r].fields.size() != 4 || check.records[r].fields.size() == 7;
        if (!sound) {
            changed = false;
            return std::string(original);
        }
    }
    return out;
}

MacroFileResult OpenMacroFile(const std::filesystem::path& path) {
    MacroFileResult result;
    std::string text, error;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        result.error = path.string() + " does not exist";
        return result;
    }
    if (!common::ReadWholeFile(path, text, error, kMacroFileLimitBytes)) {
        result.error = error;
        return result;
    }
    // Only a file that reads as a macro is upgraded, so that a file chosen by mistake is
    // refused untouched.
    const MacroFileResult before = ParseMacroCsv(text);
    if (!before.ok) return before;
    bool changed = false;
    std::string upgraded = UpgradeMacroCsv(text, changed);
    // A failed write, for example in a read-only folder, does not refuse the macro: the rows still
    // come from the upgraded text in memory, `upgraded` stays false and the reason is put ahead of
    // the parser's warnings.
    std::vector<std::string> upgradeWarnings;
    if (changed && !common::WriteFileAtomically(path, upgraded, error))
        upgradeWarnings.push_back("the file could not be upgraded to seven columns: " + error);
    // Parsed again so that an upgraded file no longer brings the warnings about missing columns
    // that `before` holds.
    result = ParseMacroCsv(upgraded);
    result.upgraded = changed && upgradeWarnings.empty();
    result.warnings.insert(result.warnings.begin(), upgradeWarnings.begin(), upgradeWarnings.end());
    return result;
}

// Replaces the entire content, so whoever wants to keep the old rows must read them first and pass
// them in.
bool WriteMacroFile(const std::filesystem::path& path, const std::vector<MacroRow>& rows,
                    std::string& error) {
    return common::WriteFileAtomically(path, FormatMacroCsv(rows), error);
}

MacroConversionResult ConvertOldCommandFile(const std::filesystem::path& iniPath,
                                            const std::filesystem::path& folder) {
    MacroConversionResult result;
    common::IniFile ini;
    if (!ini.Load(iniPath, result.error)) return result;
    if (!ini.HasSection("Send line")) {
        result.error = "This file is not a command.";
        return result;
    }
    // 10 frames are assumed when the key is absent. A count outside the limits is clamped with a
    // warning: -3 becomes 0 and 20000 becomes 10000.
    long frameCount = ini.ReadInteger("General", "FrameCount", 10);
    if (frameCount < 0 || frameCount > kMaxConvertedRows) {
        result.warnings.push_back("FrameCount " + std::to_string(frameCount) + " taken as " +
                                  std::to_string(std::clamp(frameCount, 0L, kMaxConvertedRows)));
        frameCount = std::clamp(frameCount, 0L, kMaxConvertedRows);
    }

    result.csvPath = folder.empty() ? iniPath : folder / iniPath.filename();
    result.csvPath.replace_extension(".csv");
    std::vector<MacroRow> rows;
    if (std::filesystem::exists(result.csvPath)) {
        MacroFileResult existing = OpenMacroFile(result.csvPath);
        // Going on here would overwrite the unreadable file with the converted rows alone.
        if (!existing.ok) {
            result.error =
                result.csvPath.string() + " exists and cannot be read: " + existing.error;
            return result;
        }
        rows = std::move(existing.rows);
    }
    // The keys count from 1. A missing key gives an empty text, yet its row is still added, which
    // is why `rowsAdded` equals the frame count. Converting the same file twice appends its rows
    // twice.
    for (long n = 1; n <= frameCount; ++n) {
        MacroRow row;
        row.command = ini.ReadString("Send line", "Edit" + std::to_string(n), "");
        row.caption = ini.ReadString("Send line", "Edit_Comm" + std::to_string(n), "");
        rows.push_back(std::move(row));
    }
    if (!WriteMacroFile(result.csvPath, rows, result.error)) return result;
    result.rowsAdded = static_cast<std::size_t>(frameCount);
    result.ok = true;
    return result;
}

// A folder that cannot be opened gives an empty list, and an error on the way ends the list with
// the names found so far. The extension matches in any case, and a directory named like a macro is
// left out. Sorting is by character code, so "B.csv" comes before "a.csv".
std::vector<std::string> ListMacroFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& file = it->path();
        std::error_code ignored;
        if (upper(file.extension().string()) == ".CSV" && it->is_regular_file(ignored))
            names.push_back(file.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path MacroFileInFolder(const std::filesystem::path& folder,
                                        const std::string& name, std::string& error) {
    const std::string bare(trim(name));
    const std::filesystem::path file(bare);
    // Backslashes are searched for explicitly because std::filesystem treats them as ordinary
    // characters on systems other than Windows, where has_parent_path would miss them.
    if (bare.empty() || bare == "." || bare == ".." || file.has_parent_path() ||
        file.is_absolute() || bare.find_first_of("/\\") != std::string::npos) {
        error = "\"" + name + "\" is no file name: give a name without a folder";
        return {};
    }
    std::filesystem::path path = folder / file;
    // `+=` appends to the name itself, where `/` would start a new path element: " test " gives
    // test.csv in the folder, and "a.txt" keeps its extension.
    if (!file.has_extension()) path += ".csv";
    return path;
}

// A file that exists but is refused is returned with its error and not written. After a failed
// write `ok` is false, although `rows` already contains the new row.
MacroFileResult AppendEmptyMacroRow(const std::filesystem::path& path) {
    MacroFileResult result;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) {
        result = OpenMacroFile(path);
        if (!result.ok) return result;
    } else {
        result.ok = true;
    }
    result.rows.push_back(MacroRow{});
    if (!WriteMacroFile(path, result.rows, result.error)) result.ok = false;
    return result;
}

} // namespace kt::terminal
