#pragma once
// Macro files: lists of terminal command lines, each with whether it is played, how long
// to wait after it and an optional condition on a live chart value that ends the wait.
//
// CSV (csv.h), one header line, then one row per line:
//
//   CAPTION    text     free comment
//   COMMAND    text     a terminal command line
//   CHECKED    boolean  the row is played
//   TIME       integer  [ms] longest wait after sending, at most a day
//   PARAM      boolean  chart of the condition: false chart 1, true chart 2
//   CONDITION  boolean  comparison: false "<", true ">"
//   VALUE      float    threshold; 0 means no condition
//
// Booleans are written -1 / 0 and any non-zero integer reads as true; numbers are written
// with "." and read with "." or ",". Older files carry only the first four columns and are
// upgraded in place when opened; no other file is ever changed by opening it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kt::terminal {

struct MacroRow {
    std::string caption;
    std::string command;
    bool checked = false;
    int timeMs = 0;         // [ms]
    bool param = false;     // false chart 1, true chart 2
    bool condition = false; // false "<", true ">"
    double value = 0;       // threshold; 0: no condition
};

// A longer wait is a slip (seconds typed as milliseconds twice over), never a plan.
constexpr int kMaxMacroTimeMs = 24 * 60 * 60 * 1000;

inline const std::vector<std::string> kMacroColumns = {"CAPTION", "COMMAND",   "CHECKED", "TIME",
                                                       "PARAM",   "CONDITION", "VALUE"};

struct MacroFileResult {
    bool ok = false;
    std::string error; // why nothing could be read (ok false)
    std::vector<MacroRow> rows;
    std::vector<std::string> warnings; // what was read with a guess
    bool upgraded = false;             // the file was rewritten with seven columns
};

// Reads the rows of a macro file's text; columns are found by their header names.
MacroFileResult ParseMacroCsv(std::string_view text);
std::string FormatMacroCsv(const std::vector<MacroRow>& rows);

// Adds the three condition columns to every four-column record of a text whose header is
// the old macro header (CAPTION, COMMAND, CHECKED, TIME): the header gets their names, the
// other records "0", "0" and an empty VALUE. Everything else stays byte for byte, and any
// other text is returned as it is. `changed` tells whether anything was added.
std::string UpgradeMacroCsv(std::string_view text, bool& changed);

// Opening a file as the terminal page does: upgrades an old macro file in place, then
// reads it. A missing file, one above the size any macro reaches and one that is no macro
// file give ok false, and the file is left as it was.
MacroFileResult OpenMacroFile(const std::filesystem::path& path);
// Written through a temporary file; false with `error` set when it failed.
bool WriteMacroFile(const std::filesystem::path& path, const std::vector<MacroRow>& rows,
                    std::string& error);

struct MacroConversionResult {
    bool ok = false;
    std::string error; // "This file is not a command." for an ini file without "Send line"
    std::filesystem::path csvPath;
    std::size_t rowsAdded = 0;
    std::vector<std::string> warnings;
};

// Converts an old ini command file (section "General" key "FrameCount", section "Send
// line" keys "Edit<n>" and "Edit_Comm<n>") to a macro file of unchecked rows named like it
// with the extension ".csv", in `folder` (empty: beside the ini file). Rows already in
// that file are kept.
MacroConversionResult ConvertOldCommandFile(const std::filesystem::path& iniPath,
                                            const std::filesystem::path& folder = {});

// The macro folder's files "*.csv" (file names only), sorted.
std::vector<std::string> ListMacroFiles(const std::filesystem::path& folder);

// The path of a new macro file typed by the user: a bare file name inside `folder`, with
// ".csv" added when it has no extension. Empty with `error` set for a name that would
// leave the folder or names nothing.
std::filesystem::path MacroFileInFolder(const std::filesystem::path& folder,
                                        const std::string& name, std::string& error);

// Opens `path` (created when missing) and appends one unchecked empty row, as "Create
// empty file" does. An existing file keeps its rows.
MacroFileResult AppendEmptyMacroRow(const std::filesystem::path& path);

} // namespace kt::terminal
