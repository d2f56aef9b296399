#pragma once
// The program operations on the controller: reading and writing a line, clearing it, and
// the program's valid mark. Each call is one short exchange (a clear is nine), so a caller
// can keep its window live and offer Cancel between lines.

#include "protocol/kt7200_adv.h"
#include "regulation/program_file.h"

#include <optional>
#include <string>

namespace kt::regulation {

struct LineResult {
    bool ok = false;
    ProgramRow stored;  // the line as the controller answered (filler values when it did not)
    std::string reason; // why it failed, in words
};

// The line as stored; without an answer, or with answers only for other lines, the row
// keeps the filler values.
LineResult ReadProgramLine(protocol::TKT7200Adv& device, int program, int line);

// Why `row` cannot be sent (a field the wire cannot carry); empty when it can.
std::string LineWireProblem(const ProgramRow& row);

// Writes the row's fields into line `row.LineNum` of `program`. Succeeds when the controller
// accepted it and its reply confirms the stored line.
LineResult WriteProgramLine(protocol::TKT7200Adv& device, int program, const ProgramRow& row);

// Erases the line in the parameter memory (0xFF in its 8 bytes) and reads it back.
LineResult ClearProgramLine(protocol::TKT7200Adv& device, int program, int line);

// The program's mark: true valid (finished), false not valid, nothing without an answer.
std::optional<bool> QueryProgramValid(protocol::TKT7200Adv& device, int program);
std::optional<bool> MarkProgram(protocol::TKT7200Adv& device, int program, bool valid);

} // namespace kt::regulation
