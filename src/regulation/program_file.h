#pragma once
// One stored program as the program editor holds it, and its CSV file:
//
//   PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED
//
// one line per program line. VAL uses "." and reads "NAN" as 65535, the mark of a row that
// loading leaves alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kt::regulation {

struct ProgramRow {
    int ProgramNum = 0; // 0..15
    int LineNum = 0;    // 0..49
    double Val = 0;     // [K] for modes 2, 3, 6; [V] for modes 4, 5
    unsigned Time = 0;  // [s] 0..65535
    int Mode = 0;
    int NextProgNum = 0;  // 0..15
    int NextProgLine = 0; // 0..49
    int StateImage = -1;  // kStateImageTarget when the jump target is in range
    bool IsChanged = false;
};

constexpr int kStateImageTarget = 117;
constexpr double kSkipRowValue = 65535; // a file row with this VAL leaves its line alone
constexpr std::size_t kProgramLines = 50;
// A file of 50 lines is under 4 KiB; anything past this is not a program file, and is
// refused before it is read.
constexpr std::uintmax_t kProgramFileLimitBytes = 64u << 10;

// 117 when the next program lies in 0..lastProgram and the next line in 0..49, else -1.
int TargetStateImage(const ProgramRow& row, int lastProgram);

// Modes a line may hold: 0 and 2..7.
bool IsProgramMode(int mode);
// Why `row`, the `index`th data row of a file, cannot be loaded; empty when it can. A row
// whose VAL is the skip mark may hold anything else (a cleared line reads as 0xFF bytes).
std::string RowRangeProblem(const ProgramRow& row, std::size_t index);

std::string FormatProgramCsv(const std::vector<ProgramRow>& rows);

struct ProgramFileResult {
    bool ok = false;
    std::vector<ProgramRow> rows;
    std::string error;
};
// Refuses, with the file's line number and the reason, a file whose columns, numbers or
// ranges are wrong, or with more rows than a program has lines; nothing is returned from
// such a file. Numbers are read as typed numbers ("." or "," as the decimal separator).
ProgramFileResult ParseProgramCsv(std::string_view text);

// Written to a temporary file beside `path`, then renamed over it.
bool SaveProgramFile(const std::string& path, const std::vector<ProgramRow>& rows,
                     std::string& error);
ProgramFileResult LoadProgramFile(const std::string& path);

// "records count in file must be equal N." when a file's rows cannot fill a program of
// `programRows` lines; empty when they can.
std::string RecordsCountProblem(std::size_t fileRows, std::size_t programRows);

// Loads file rows into a program's rows, first to last: rows must be as many; a skip row
// leaves its line; a jump within the file's own program follows into this program, any
// other jump becomes program 15. Loaded rows are marked changed and lose their target mark.
bool ApplyProgramFile(const std::vector<ProgramRow>& file, std::vector<ProgramRow>& program,
                      std::string& error);

} // namespace kt::regulation
