// kt7200 program read P | program write P FILE: a stored program as a CSV file.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "regulation/program_file.h"

#include <cmath>
#include <ostream>

namespace kt::cli {
namespace {

using protocol::ProgramLineRecord;
using regulation::ProgramRow;

// Reads the program's 50 lines the way the program editor does: a line that gets no
// answer keeps the placeholders. Counts the lines that were not answered.
std::vector<ProgramRow> readProgram(protocol::TKT7200Adv& device, std::uint8_t program,
                                    unsigned& unanswered) {
    std::vector<ProgramRow> rows;
    unanswered = 0;
    for (unsigned line = 0; line < regulation::kProgramLines; ++line) {
        ProgramLineRecord record{
            protocol::kProgramReadLine, program, std::uint8_t(line), -1.0f, 0xFFFF, 0xFF, 0xFF};
        if (!device.ProgramLine(record)) ++unanswered;
        ProgramRow row;
        row.ProgramNum = program;
        row.LineNum = int(line);
        row.Val = record.value;
        row.Time = record.time;
        row.Mode = record.modeNext >> 4;
        row.NextProgNum = record.modeNext & 0x0F;
        row.NextProgLine = record.nextLine;
        row.StateImage = regulation::TargetStateImage(row, 15);
        rows.push_back(row);
    }
    return rows;
}

std::string rowsJson(const std::vector<ProgramRow>& rows) {
    std::string json = "[";
    for (const ProgramRow& row : rows) {
        if (json.size() > 1) json += ",";
        json += "{\"line\":" + std::to_string(row.LineNum) +
                ",\"value\":" + JsonNumber(float(row.Val)) +
                ",\"time\":" + std::to_string(row.Time) + ",\"mode\":" + std::to_string(row.Mode) +
                ",\"next_program\":" + std::to_string(row.NextProgNum) +
                ",\"next_line\":" + std::to_string(row.NextProgLine) + "}";
    }
    return json + "]";
}

int readCommand(CliContext& context, protocol::TKT7200Adv& device, std::uint8_t program) {
    unsigned unanswered = 0;
    std::vector<ProgramRow> rows = readProgram(device, program, unanswered);
    for (ProgramRow& row : rows)
        row.IsChanged = true; // as "Save program as" writes them
    if (context.options().json)
        context.out() << "{\"program\":" << unsigned(program) << ",\"lines\":" << rowsJson(rows)
                      << "}\n";
    else
        context.out() << regulation::FormatProgramCsv(rows);
    if (unanswered) {
        context.err() << "kt7200: " << unanswered << " lines were not answered\n";
        return kExitFailed;
    }
    return kExitOk;
}

// A loaded row that does not fit the wire's fields is refused before anything is sent.
bool fitsTheWire(const ProgramRow& row) {
    return row.Mode >= 0 && row.Mode <= 15 && row.NextProgNum >= 0 && row.NextProgNum <= 15 &&
           row.NextProgLine >= 0 && row.NextProgLine <= 255 && row.Time <= 0xFFFF;
}

int writeCommand(CliContext& context, protocol::TKT7200Adv& device, std::uint8_t program,
                 const std::string& path) {
    const regulation::ProgramFileResult file = regulation::LoadProgramFile(path);
    if (!file.ok) {
        context.err() << "kt7200: " << path << ": " << file.error << "\n";
        return kExitFailed;
    }
    unsigned unanswered = 0;
    std::vector<ProgramRow> rows = readProgram(device, program, unanswered);
    if (unanswered) {
        context.err() << "kt7200: program " << unsigned(program) << " could not be read\n";
        return kExitFailed;
    }
    std::string error;
    if (!regulation::ApplyProgramFile(file.rows, rows, error)) {
        context.err() << "kt7200: Bad prg file: " << error << "\n";
        return kExitFailed;
    }
    for (const ProgramRow& row : rows)
        if (row.IsChanged && !fitsTheWire(row)) {
            context.err() << "kt7200: " << path << ": line " << row.LineNum
                          << " has a mode, time or jump out of range\n";
            return kExitFailed;
        }

    unsigned written = 0, failed = 0;
    for (const ProgramRow& row : rows) {
        if (!row.IsChanged) continue;
        ProgramLineRecord record{
            protocol::kProgramWriteLine,   program,
            std::uint8_t(row.LineNum),     float(row.Val),
            std::uint16_t(row.Time),       std::uint8_t(16 * row.Mode + row.NextProgNum),
            std::uint8_t(row.NextProgLine)};
        if (device.ProgramLine(record))
            ++written;
        else
            ++failed;
    }
    ProgramLineRecord mark{protocol::kProgramMark, program, protocol::kProgramValid, 0, 0, 0, 0};
    const bool valid =
        written > 0 && device.ProgramLine(mark) && mark.line == protocol::kProgramValid;
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(failed == 0) << ",\"written\":" << written
                      << ",\"failed\":" << failed << ",\"valid\":" << JsonBool(valid) << "}\n";
    else
        context.out() << "wrote " << written << " lines of program " << unsigned(program)
                      << (valid ? "; marked valid\n" : "\n");
    if (failed) {
        context.err() << "kt7200: " << failed << " lines were not written\n";
        return kExitFailed;
    }
    return kExitOk;
}

int runProgram(CliContext& context, const std::vector<std::string>& args) {
    const bool read = args.size() == 2 && args[0] == "read";
    const bool write = args.size() == 3 && args[0] == "write";
    if (!read && !write) return context.usageError("program read P | program write P FILE");
    const auto program = ParseUnsigned(args[1], 0, 15);
    if (!program) return context.usageError("the program is 0..15: " + args[1]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    if (read) return readCommand(context, *device, std::uint8_t(*program));
    return writeCommand(context, *device, std::uint8_t(*program), args[2]);
}

const CliCommandRegistration registration{
    {"program", "program read P | program write P FILE  a stored program as CSV", runProgram}};

} // namespace
} // namespace kt::cli
