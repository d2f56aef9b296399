/*
 * Holds the programs in memory between the controller and the page, and decides which edits a line
 * may take. Each slot keeps rows, failures and unread flags as parallel vectors, which must stay
 * the same length because they share one index. A program read fills all three, an edit or a file
 * load marks rows changed, and storing a line the controller confirmed clears that mark again. A
 * slot that was never read has no rows, so edits and 50-row files are refused until a read has
 * filled it.
 */
#include "regulation/program_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kt::regulation {

const std::vector<ProgramMode>& ProgramModes() {
    static const std::vector<ProgramMode> modes = {
        {0, "Interdiction of regulation"},
        {2, "T-regulation"},
        {3, "Temperature maintenance (PID)"},
        {4, "Constant voltage"},
        {5, "Set voltage value for T-reg"},
        {6, "Change Setpoint T[K]"},
        {7, "Stop program. Leaving last mode of regulation"},
    };
    return modes;
}

// The search is by key, not by position, because the list has no key 1 and key 2 sits at index 1.
std::string ProgramModeText(int key) {
    for (const ProgramMode& mode : ProgramModes())
        if (mode.key == key) return mode.text;
    return "mode " + std::to_string(key);
}

ProgramRow FillerRow(int program, int line) {
    ProgramRow row;
    row.ProgramNum = program;
    row.LineNum = line;
    row.Val = -1.0;
    row.Time = 0xFFFF;
    row.Mode = 15;
    row.NextProgNum = 15;
    row.NextProgLine = 255;
    row.StateImage = -1;
    return row;
}

// Val is left out on purpose: it is -1 in a filler row but not a number in a cleared line. Both
// therefore count as empty here, and the slot's unread flag is what tells a missing answer from an
// erased line.
bool IsEmptyLine(const ProgramRow& row) {
    return row.Time == 0xFFFF && row.Mode == 15 && row.NextProgNum == 15 &&
           row.NextProgLine == 255;
}

std::string LineList(const std::vector<int>& lines) {
    std::string text;
    for (int line : lines)
        text += (text.empty() ? "" : ", ") + std::to_string(line);
    return text;
}

// All checks work on a copy that replaces the row at the end, so a refused value leaves nothing
// half changed. A program outside 0..15 throws from the slot lookup instead of returning false.
bool ProgramEditor::Edit(int program, int line, ProgramColumn column, double value,
                         std::string& error) {
    ProgramSlot& slot = Slot(program);
    if (line < 0 || std::size_t(line) >= slot.rows.size()) {
        error = "the program has no line " + std::to_string(line);
        return false;
    }
    // Its fields are placeholders: an edit would send them as if the user had typed them.
    if (std::size_t(line) < slot.unread.size() && slot.unread[std::size_t(line)]) {
        error = "line " + std::to_string(line) +
                " was not read from the controller; Refresh reads it again";
        return false;
    }
    // This must be a copy: the comparison further down needs the row as it was before the edit.
    ProgramRow edited = slot.rows[std::size_t(line)];
    // An empty line holds 0xFF filler; its first edit starts it as an idle step that moves on
    // to the next line, so the fields not typed yet are ones the line can hold.
    if (IsEmptyLine(edited)) {
        edited.Val = 0;
        edited.Time = 0;
        edited.Mode = 0;
        edited.NextProgNum = program;
        edited.NextProgLine = std::min(line + 1, kLastLine);
    }
    // Infinity and NaN fail here as well as fractions, so the integer casts in the cases below see
    // whole numbers.
    const bool whole = std::isfinite(value) && value == std::floor(value);
    auto within = [&](double lo, double hi, const char* what) {
        if (whole && value >= lo && value <= hi) return true;
        error = std::string(what) + " must be a whole number from " + std::to_string(int(lo)) +
                " to " + std::to_string(int(hi));
        return false;
    };
    switch (column) {
    case ProgramColumn::Val:
        // The value travels as a 32-bit float.
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            error = "the value must be a number";
            return false;
        }
        edited.Val = value;
        break;
    case ProgramColumn::Time:
        if (!within(0, 65535, "Time")) return false;
        edited.Time = unsigned(value);
        break;
    case ProgramColumn::Mode:
        if (!whole || !IsProgramMode(int(value))) {
            error = "not a mode of a program line";
            return false;
        }
        edited.Mode = int(value);
        break;
    case ProgramColumn::NextProgNum:
        if (!within(0, kLastProgram, "The next program")) return false;
        edited.NextProgNum = int(value);
        break;
    case ProgramColumn::NextProgLine:
        if (!within(0, kLastLine, "The next line")) return false;
        edited.NextProgLine = int(value);
        break;
    default:
        error = "the program and line numbers cannot be changed";
        return false;
    }
    ProgramRow& row = slot.rows[std::size_t(line)];
    // An empty line that just got its idle fields differs from the stored row whatever was typed,
    // since its mode was 15. Typing 0 as its value therefore still marks it for writing.
    if (edited.Val == row.Val && edited.Time == row.Time && edited.Mode == row.Mode &&
        edited.NextProgNum == row.NextProgNum && edited.NextProgLine == row.NextProgLine)
        return true;
    edited.IsChanged = true;
    row = edited;
    return true;
}

int ProgramEditor::Unwritten(int program) const {
    int count = 0;
    for (const ProgramRow& row : Slot(program).rows)
        count += row.IsChanged ? 1 : 0;
    return count;
}

int ProgramEditor::Unwritten() const {
    int count = 0;
    for (int p = 0; p < kProgramCount; ++p)
        count += Unwritten(p);
    return count;
}

void ProgramEditor::StoreProgram(int program, std::vector<ProgramRow> rows,
                                 std::vector<std::string> failures) {
    ProgramSlot& slot = Slot(program);
    // Resizing pads a short list with empty reasons and drops surplus ones, so each row has
    // exactly one entry.
    failures.resize(rows.size());
    slot.unread.assign(rows.size(), false);
    // A row counts as unread exactly when it came with a reason. The flags are set before the
    // vectors are moved away below.
    for (std::size_t i = 0; i < failures.size(); ++i)
        slot.unread[i] = !failures[i].empty();
    slot.rows = std::move(rows);
    slot.failures = std::move(failures);
    // This depends on the number of rows alone; lines without an answer are tracked by the unread
    // flags.
    slot.loaded = slot.rows.size() == kProgramLines;
}

void ProgramEditor::StoreLine(int program, const ProgramRow& stored) {
    ProgramSlot& slot = Slot(program);
    // A negative line number becomes a huge unsigned value here, so the single bound check below
    // refuses it too.
    const auto line = std::size_t(stored.LineNum);
    if (line >= slot.rows.size()) return;
    ProgramRow& row = slot.rows[line];
    row = stored;
    row.ProgramNum = program;
    // The row now matches the controller, so it no longer counts as unwritten and its old failure
    // no longer applies.
    row.IsChanged = false;
    row.StateImage = TargetStateImage(row, kLastProgram);
    slot.failures[line].clear();
    slot.unread[line] = false;
}

std::vector<int> ProgramEditor::UnreadLines(int program) const {
    std::vector<int> lines;
    const ProgramSlot& slot = Slot(program);
    for (std::size_t i = 0; i < slot.unread.size(); ++i)
        if (slot.unread[i]) lines.push_back(int(i));
    return lines;
}

// The row, its changed mark and its unread flag stay as they are, so a failed write can be tried
// again with the same values.
void ProgramEditor::MarkFailed(int program, int line, std::string reason) {
    ProgramSlot& slot = Slot(program);
    if (line < 0 || std::size_t(line) >= slot.failures.size()) return;
    slot.failures[std::size_t(line)] = std::move(reason);
}

bool ProgramEditor::LoadFile(int program, const std::vector<ProgramRow>& file, std::string& error) {
    ProgramSlot& slot = Slot(program);
    // The row counts must match, so a slot without rows refuses a full file here and nothing in it
    // changes.
    if (!ApplyProgramFile(file, slot.rows, error)) return false;
    // A loaded row holds the file's values in every field: no placeholder is left in it.
    for (std::size_t i = 0; i < slot.rows.size(); ++i)
        if (slot.rows[i].IsChanged) {
            slot.failures[i].clear();
            slot.unread[i] = false;
        }
    return true;
}

void ProgramEditor::ForgetUnedited() {
    for (int p = 0; p < kProgramCount; ++p) {
        ProgramSlot& slot = Slot(p);
        // The valid mark is dropped even where edits are kept, so it has to be asked for again.
        slot.valid.reset();
        // One unwritten line keeps the whole program, including its unedited rows, since the
        // vectors are cleared together.
        if (Unwritten(p) == 0) {
            slot.rows.clear();
            slot.failures.clear();
            slot.unread.clear();
            slot.loaded = false;
        }
    }
}

} // namespace kt::regulation
