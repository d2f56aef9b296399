// kt7200 program: a stored program as a CSV file (read, write), clearing lines, the valid
// mark, and checking a program file without a controller.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "common/json_text.h"
#include "protocol/exchange_failure.h"
#include "regulation/program_device.h"
#include "regulation/program_editor.h"
#include "regulation/program_file.h"
#include "regulation/program_profile.h"

#include <ostream>

namespace kt::cli {
namespace {

using regulation::ProgramRow;

constexpr const char* kUsage = "program read P | write P FILE | clear P [LINE] | "
                               "valid P yes|no | check FILE";

// The program's 50 lines as the program editor reads them. `unread` names the lines that
// got no answer, and `reason` says why the first of them did not.
struct ReadProgram {
    // Has an entry for every line, also for those in `unread`, so the index equals the line
    // number. Entries of unread lines are not the controller's data; check `unread` before using
    // any.
    std::vector<ProgramRow> rows;
    std::vector<int> unread;
    std::string reason;
};

// Goes on after a failed line, so the message can name every unread line at once and not just the
// first. The price is that a dead connection is tried for each of the lines.
ReadProgram readProgram(protocol::TKT7200Adv& device, int program) {
    ReadProgram read;
    for (int line = 0; line <= regulation::kLastLine; ++line) {
        const regulation::LineResult result = regulation::ReadProgramLine(device, program, line);
        // The row is stored below whether or not the line answered; leaving it out would shift all
        // later rows away from their line numbers.
        if (!result.ok) {
            read.unread.push_back(line);
            if (read.reason.empty()) read.reason = result.reason;
        }
        read.rows.push_back(result.stored);
    }
    return read;
}

// Meant for a reading that has unread lines; with none the list and the reason would be empty.
std::string unreadText(int program, const ReadProgram& read) {
    return "program " + std::to_string(program) + ": lines " + regulation::LineList(read.unread) +
           " were not read (" + read.reason + ")";
}

std::string rowsJson(const std::vector<ProgramRow>& rows) {
    std::string json = "[";
    for (const ProgramRow& row : rows) {
        // The text begins with "[", so a size above 1 means that a row is already there and a
        // comma is due before the next.
        if (json.size() > 1) json += ",";
        json += "{\"line\":" + std::to_string(row.LineNum) +
                ",\"value\":" + JsonNumber(float(row.Val)) +
                ",\"time\":" + std::to_string(row.Time) + ",\"mode\":" + std::to_string(row.Mode) +
                ",\"next_program\":" + std::to_string(row.NextProgNum) +
                ",\"next_line\":" + std::to_string(row.NextProgLine) + "}";
    }
    return json + "]";
}

int readCommand(CliContext& context, protocol::TKT7200Adv& device, int program) {
    ReadProgram read = readProgram(device, program);
    // Placeholders are not what the controller holds: a program with unread lines is not
    // printed, so that it never ends up in a file as if it were.
    if (!read.unread.empty()) {
        // The object goes to the output and the readable message to the error stream, so a script
        // gets the line numbers and a user still sees the reason.
        if (context.options().json)
            context.out() << "{\"ok\":false,\"program\":" << program << ",\"unread\":["
                          << regulation::LineList(read.unread) << "]}\n";
        context.err() << "kt7200: " << unreadText(program, read) << "\n";
        return kExitFailed;
    }
    for (ProgramRow& row : read.rows)
        row.IsChanged = true; // as "Save program as" writes them
    if (context.options().json)
        context.out() << "{\"program\":" << program << ",\"lines\":" << rowsJson(read.rows)
                      << "}\n";
    else
        context.out() << regulation::FormatProgramCsv(read.rows);
    return kExitOk;
}

// Works in the order load, read, merge, write. Everything that can be refused as a whole is
// refused in the first three steps, before the controller's program is changed.
int writeCommand(CliContext& context, protocol::TKT7200Adv& device, int program,
                 const std::string& path) {
    const regulation::ProgramFileResult file = regulation::LoadProgramFile(path);
    if (!file.ok) {
        context.err() << "kt7200: " << path << ": " << file.error << "\n";
        return kExitFailed;
    }
    // The stored lines are the base the file is applied to, and an unread one would put a
    // placeholder into the merge, so a single missing line stops the write.
    ReadProgram read = readProgram(device, program);
    if (!read.unread.empty()) {
        context.err() << "kt7200: " << unreadText(program, read) << "; nothing was written\n";
        return kExitFailed;
    }
    std::vector<ProgramRow>& rows = read.rows;
    std::string error;
    // Changes `rows` in place; the IsChanged marks then choose which lines are sent.
    if (!regulation::ApplyProgramFile(file.rows, rows, error)) {
        context.err() << "kt7200: Bad prg file: " << error << "\n";
        return kExitFailed;
    }
    unsigned written = 0, failed = 0;
    for (const ProgramRow& row : rows) {
        // Unchanged lines are not sent. If none is marked, nothing is written, the mark is left
        // alone and the command succeeds with a count of 0.
        if (!row.IsChanged) continue;
        const regulation::LineResult result = regulation::WriteProgramLine(device, program, row);
        if (result.ok) {
            ++written;
            continue;
        }
        // A failed line does not stop the others, so each one is reported. The lines already
        // written stay in the controller.
        ++failed;
        context.err() << "kt7200: line " << row.LineNum << ": " << result.reason << "\n";
    }
    // The order of the conditions matters: the mark is sent only after at least one line was
    // written and none failed. With 12 written and 1 failed, MarkProgram is not called, so a
    // half-written program is not marked valid here. A missing answer compares unequal to true and
    // counts as not valid.
    const bool valid =
        written > 0 && failed == 0 && regulation::MarkProgram(device, program, true) == true;
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(failed == 0) << ",\"written\":" << written
                      << ",\"failed\":" << failed << ",\"valid\":" << JsonBool(valid) << "}\n";
    else
        context.out() << "wrote " << written << " lines of program " << program
                      << (valid ? "; marked valid\n" : "\n");
    // The exit code follows the failed lines alone; whether the mark was set is told by "valid" in
    // the output.
    if (failed) {
        context.err() << "kt7200: " << failed << " lines were not written\n";
        return kExitFailed;
    }
    return kExitOk;
}

// Clears `first` to `last`, both included. One line is passed as both ends, a whole program as 0
// to the last line.
int clearCommand(CliContext& context, protocol::TKT7200Adv& device, int program, int first,
                 int last) {
    int cleared = 0;
    std::string failed;
    for (int line = first; line <= last; ++line) {
        const regulation::LineResult result = regulation::ClearProgramLine(device, program, line);
        // An answer alone is not enough: the line as stored after the clearing must also be empty,
        // otherwise it counts as failed.
        if (result.ok && regulation::IsEmptyLine(result.stored)) {
            ++cleared;
            continue;
        }
        // Built as a comma list, such as "3,17", because the same text is placed between the
        // brackets of the JSON array. An empty text also serves as the sign that all went well.
        failed += (failed.empty() ? "" : ",") + std::to_string(line);
        context.err() << "kt7200: line " << line << ": "
                      << (result.ok ? "still holds data after clearing" : result.reason) << "\n";
    }
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(failed.empty()) << ",\"program\":" << program
                      << ",\"cleared\":" << cleared << ",\"failed\":[" << failed << "]}\n";
    else
        context.out() << "cleared " << cleared << " lines of program " << program << "\n";
    return failed.empty() ? kExitOk : kExitFailed;
}

int validCommand(CliContext& context, protocol::TKT7200Adv& device, int program, bool valid) {
    const std::optional<bool> mark = regulation::MarkProgram(device, program, valid);
    // `mark` has three states: yes, no and no answer. No answer equals neither value, so it fails
    // for both requests. When yes is asked and the controller reports no, the text says "is not
    // valid" and the command fails.
    const bool ok = mark == valid;
    // An unanswered mark is null in JSON, so it cannot be taken for false.
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(ok) << ",\"program\":" << program
                      << ",\"valid\":" << (mark ? JsonBool(*mark) : "null") << "}\n";
    else if (mark)
        context.out() << "program " << program << (*mark ? " is valid\n" : " is not valid\n");
    if (!mark)
        context.err() << "kt7200: the mark was not set: " << protocol::ExchangeFailureText(device)
                      << "\n";
    return ok ? kExitOk : kExitFailed;
}

const char* endName(regulation::ProfileEnd end) {
    switch (end) {
    case regulation::ProfileEnd::Stop:
        return "stop";
    case regulation::ProfileEnd::Cycle:
        return "cycle";
    case regulation::ProfileEnd::Broken:
        return "broken";
    case regulation::ProfileEnd::Unknown:
        return "unknown";
    // Any end not named above is given as "empty", so a value added to ProfileEnd needs its own
    // case here to be told apart.
    default:
        return "empty";
    }
}

// Takes no device: the program is followed within the file alone.
int checkCommand(CliContext& context, const std::string& path) {
    regulation::ProgramFileResult file = regulation::LoadProgramFile(path);
    // The file must be one that "program write" takes.
    if (file.ok) {
        // Runs only on a file that loaded, since it replaces file.error. The result is folded back
        // into `ok`, so one branch below reports both kinds of problem.
        file.error = regulation::RecordsCountProblem(file.rows.size(), regulation::kProgramLines);
        if (!file.error.empty()) file.error = "Bad prg file: " + file.error;
        file.ok = file.error.empty();
    }
    if (!file.ok) {
        if (context.options().json)
            context.out() << "{\"ok\":false,\"error\":" << common::JsonString(file.error) << "}\n";
        context.err() << "kt7200: " << path << ": " << file.error << "\n";
        return kExitFailed;
    }
    // The number comes from the first row; 0 stands in when there are no rows, because front() on
    // an empty vector is undefined.
    const int program = file.rows.empty() ? 0 : file.rows.front().ProgramNum;
    // The source holds this one program, so the profile is computed without the other programs a
    // jump may name.
    const regulation::ProgramProfile profile =
        regulation::ComputeProfile(regulation::SingleProgramSource(file.rows, program), program);
    // Both signs of trouble are needed: a listed broken jump fails the check whatever the end is.
    // A program that cycles, or whose end is unknown, still passes if no jump is broken.
    const bool sound = profile.broken.empty() && profile.end != regulation::ProfileEnd::Broken;
    if (context.options().json) {
        std::ostream& out = context.out();
        out << "{\"ok\":" << JsonBool(sound) << ",\"program\":" << program
            << ",\"lines\":" << file.rows.size() << ",\"duration_s\":" << profile.durationS
            << ",\"end\":\"" << endName(profile.end) << "\",\"cycle_s\":" << profile.cycleS
            << ",\"end_text\":" << common::JsonString(profile.endText) << ",\"broken\":[";
        for (std::size_t i = 0; i < profile.broken.size(); ++i) {
            const regulation::BrokenJump& jump = profile.broken[i];
            out << (i ? "," : "") << "{\"line\":" << jump.line
                << ",\"to_program\":" << jump.toProgram << ",\"to_line\":" << jump.toLine
                << ",\"reason\":" << common::JsonString(jump.reason) << "}";
        }
        out << "]}\n";
    } else {
        for (const std::string& line : regulation::ProfileSummary(profile))
            context.out() << line << "\n";
    }
    return sound ? kExitOk : kExitFailed;
}

int runProgram(CliContext& context, const std::vector<std::string>& args) {
    const std::string verb = args.empty() ? "" : args[0];
    // Handled before the other verbs because it takes a path where they take a program number, and
    // needs no controller.
    if (verb == "check" && args.size() == 2) return checkCommand(context, args[1]);
    // Fixes the exact number of arguments for each verb, which is what makes the use of args[1]
    // and args[2] below valid.
    const bool known = (verb == "read" && args.size() == 2) ||
                       (verb == "write" && args.size() == 3) ||
                       (verb == "clear" && (args.size() == 2 || args.size() == 3)) ||
                       (verb == "valid" && args.size() == 3);
    if (!known) return context.usageError(kUsage);
    const auto program = ParseUnsigned(args[1], 0, regulation::kLastProgram);
    if (!program) return context.usageError("the program is 0..15: " + args[1]);
    std::optional<unsigned long> line;
    if (verb == "clear" && args.size() == 3) {
        line = ParseUnsigned(args[2], 0, regulation::kLastLine);
        if (!line) return context.usageError("the line is 0..49: " + args[2]);
    }
    if (verb == "valid" && args[2] != "yes" && args[2] != "no")
        return context.usageError("program valid P yes|no");
    // Asked for only after every argument has been checked, so a typing error is reported without
    // a controller.
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    const int p = int(*program);
    if (verb == "read") return readCommand(context, *device, p);
    if (verb == "write") return writeCommand(context, *device, p, args[2]);
    if (verb == "valid") return validCommand(context, *device, p, args[2] == "yes");
    return line ? clearCommand(context, *device, p, int(*line), int(*line))
                : clearCommand(context, *device, p, 0, regulation::kLastLine);
}

const CliCommandRegistration registration{{"program",
                                           "program read P | write P FILE  a stored program as "
                                           "CSV; clear P [LINE]; valid P yes|no; check FILE",
                                           runProgram}};

} // namespace
} // namespace kt::cli
