#pragma once
// The sixteen programs as the program page holds them: each program's 50 lines once read,
// which lines carry edits not yet written, why the last write of a line failed, and whether
// the controller marks the program valid. No I/O here (program_device.h talks to the
// controller); the page and its tests drive this model.

#include "regulation/program_file.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kt::regulation {

constexpr int kProgramCount = 16;
constexpr int kLastProgram = 15;
constexpr int kLastLine = 49;

// The columns of a program's grid, in order.
enum class ProgramColumn { ProgramNum, LineNum, Val, Time, Mode, NextProgNum, NextProgLine };
constexpr int kProgramColumnCount = 7;

struct ProgramMode {
    int key;
    const char* text;
};
// The modes a line may hold, in the order of the drop-down list.
const std::vector<ProgramMode>& ProgramModes();
// The mode's text; "mode N" for a key outside the list (a cleared line holds 15).
std::string ProgramModeText(int key);

// A line as a read returns it when the controller does not answer, and as a cleared
// line's 0xFF bytes decode (VAL then not a number).
ProgramRow FillerRow(int program, int line);
// A cleared line: all its bytes 0xFF.
bool IsEmptyLine(const ProgramRow& row);

// "4" or "4, 7, 12": line numbers as a message lists them.
std::string LineList(const std::vector<int>& lines);

struct ProgramSlot {
    std::vector<ProgramRow> rows;      // empty until the program was read
    std::vector<std::string> failures; // per row: why its last read or write failed
    std::vector<bool> unread;          // per row: no answer yet, the row holds placeholders
    bool loaded = false;               // all 50 lines were read
    std::optional<bool> valid;         // the controller's mark, once asked
};

class ProgramEditor {
public:
    ProgramSlot& Slot(int program) { return slots_.at(std::size_t(program)); }
    const ProgramSlot& Slot(int program) const { return slots_.at(std::size_t(program)); }

    // Sets one cell; a value equal to the stored one changes nothing. The first edit of an
    // empty line makes it an idle step of 0 s to the next line before the cell is set. False with `error`
    // for a value the line cannot hold (the row is then left as it was).
    bool Edit(int program, int line, ProgramColumn column, double value, std::string& error);

    // Lines of `program` (or of all programs) with edits not yet written.
    int Unwritten(int program) const;
    int Unwritten() const;

    // A whole program read: `rows` replace what the program held, `failures` say which
    // lines got no answer.
    void StoreProgram(int program, std::vector<ProgramRow> rows, std::vector<std::string> failures);
    // Lines of `program` whose read got no answer: their rows hold placeholders, not what
    // the controller stores.
    std::vector<int> UnreadLines(int program) const;

    // A line as the controller now stores it (after a write, a clear or a reread).
    void StoreLine(int program, const ProgramRow& stored);
    // The write of a line was refused or not answered: it stays marked, with the reason.
    void MarkFailed(int program, int line, std::string reason);

    // Loads a program file's rows into `program` (see ApplyProgramFile).
    bool LoadFile(int program, const std::vector<ProgramRow>& file, std::string& error);

    // Every program read again on next showing; those with unwritten edits keep them.
    void ForgetUnedited();

private:
    std::array<ProgramSlot, kProgramCount> slots_;
};

} // namespace kt::regulation
