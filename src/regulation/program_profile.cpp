#include "regulation/program_profile.h"

#include "regulation/program_editor.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace kt::regulation {
namespace {

// Modes of a line, as the controller runs them.
constexpr int kIdle = 0;
constexpr int kTRegulation = 2;
constexpr int kPid = 3;
constexpr int kConstantVoltage = 4;
constexpr int kSetTRegVoltage = 5;
constexpr int kChangeSetpoint = 6;
constexpr int kStop = 7;

std::string at(int program, int line) {
    return "program " + std::to_string(program) + ", line " + std::to_string(line);
}

// What regulates while the walk runs.
struct Regulation {
    int mode = kIdle; // kIdle, kTRegulation, kPid or kConstantVoltage
    double setpointK = 0;
    double voltage = 0;
};

void enter(Regulation& r, const ProgramRow& row) {
    switch (row.Mode) {
    case kIdle:
        r.mode = kIdle;
        break;
    case kTRegulation:
    case kPid:
        r.mode = row.Mode;
        r.setpointK = row.Val;
        break;
    case kConstantVoltage:
        r.mode = kConstantVoltage;
        r.voltage = row.Val;
        break;
    // The mode stays as it was: after a PID line at 80 K, a change to 90 K continues as PID at 90
    // K. Under constant voltage the new setpoint is kept but not shown in the step.
    case kChangeSetpoint:
        r.setpointK = row.Val;
        break;
    default: // the T-regulation voltage and the stop line leave the values shown alone
        break;
    }
}

void checkProgram(const ProgramSource& source, int program, std::vector<BrokenJump>& broken) {
    for (int l = 0; l <= kLastLine; ++l) {
        const ProgramRow* row = source.line(program, l);
        // Lines not read or empty have no jump to judge, and a stop line does not follow its jump.
        if (!row || IsEmptyLine(*row) || row->Mode == kStop) continue;
        if (auto jump = CheckJump(source, *row)) broken.push_back(*jump);
    }
}

} // namespace

// The order of the tests matters: the range is settled before the source is asked, so its
// callbacks get existing numbers from here. A target that is not read is not called broken, as
// nothing is known about it.
std::optional<BrokenJump> CheckJump(const ProgramSource& source, const ProgramRow& row) {
    BrokenJump jump{row.ProgramNum, row.LineNum, row.NextProgNum, row.NextProgLine, {}};
    if (!IsProgramMode(row.Mode))
        jump.reason = "the line holds no mode of a program";
    else if (row.NextProgNum < 0 || row.NextProgNum > kLastProgram || row.NextProgLine < 0 ||
             row.NextProgLine > kLastLine)
        jump.reason = "jumps to " + at(row.NextProgNum, row.NextProgLine) + ", which does not exist";
    else if (row.NextProgNum != row.ProgramNum && source.valid(row.NextProgNum) == false)
        jump.reason = "jumps to program " + std::to_string(row.NextProgNum) +
                      ", which is marked not valid";
    else if (const ProgramRow* target = source.line(row.NextProgNum, row.NextProgLine);
             target && IsEmptyLine(*target))
        jump.reason = "jumps to " + at(row.NextProgNum, row.NextProgLine) + ", which is empty";
    if (jump.reason.empty()) return std::nullopt;
    return jump;
}

// The walk ends because a repeated line stops it and the jumps it follows stay within 16 programs
// of 50 lines. The row pointers the source returns must stay valid during the call.
ProgramProfile ComputeProfile(const ProgramSource& source, int startProgram) {
    ProgramProfile profile;
    std::set<std::pair<int, int>> visited;
    std::set<int> programs;
    Regulation regulation;
    int program = startProgram, line = 0;
    double now = 0;
    const ProgramRow* row = source.line(program, line);
    if (!row) {
        profile.end = ProfileEnd::Unknown;
        profile.endText = "program " + std::to_string(program) + " is not read";
        return profile;
    }
    if (IsEmptyLine(*row)) {
        profile.end = ProfileEnd::Empty;
        profile.endText = "line 0 of program " + std::to_string(program) + " is empty";
        return profile;
    }
    for (;;) {
        // The line is recorded before its jump is examined, so a line that jumps to itself is
        // found as a cycle of one step.
        visited.insert({program, line});
        // The insertion succeeds just on the first visit, which keeps a program's broken jumps
        // from being listed again when the walk returns to it.
        if (programs.insert(program).second) checkProgram(source, program, profile.broken);
        // The row takes effect before the step is filled in, so the step shows the regulation that
        // holds during its own time.
        enter(regulation, *row);
        ProfileStep step;
        step.program = program;
        step.line = line;
        step.startS = now;
        step.mode = row->Mode;
        if (regulation.mode == kTRegulation || regulation.mode == kPid)
            step.setpointK = regulation.setpointK;
        if (regulation.mode == kConstantVoltage) step.voltage = regulation.voltage;
        // A stop line adds a step but no time; its Time field is not used.
        if (row->Mode == kStop) {
            profile.steps.push_back(step);
            profile.end = ProfileEnd::Stop;
            profile.endText = "stops at " + at(program, line);
            break;
        }
        step.durationS = row->Time;
        now += row->Time;
        // The step is added before the jump is checked, so a line with a broken jump still counts
        // its own duration.
        profile.steps.push_back(step);
        if (auto jump = CheckJump(source, *row)) {
            profile.end = ProfileEnd::Broken;
            profile.endText = at(program, line) + " " + jump->reason;
            break;
        }
        const int nextProgram = row->NextProgNum, nextLine = row->NextProgLine;
        if (visited.count({nextProgram, nextLine})) {
            for (std::size_t i = 0; i < profile.steps.size(); ++i)
                if (profile.steps[i].program == nextProgram && profile.steps[i].line == nextLine) {
                    profile.cycleStep = i;
                    // With lines of 10, 20 and 30 s and the last one jumping back to the second,
                    // now is 60 and that step began at 10. The cycle is 50 s and cycleStep is 1.
                    profile.cycleS = now - profile.steps[i].startS;
                }
            profile.end = ProfileEnd::Cycle;
            profile.endText = "cycles: " + at(program, line) + " jumps back to " +
                              at(nextProgram, nextLine) + "; the program never ends";
            break;
        }
        const ProgramRow* next = source.line(nextProgram, nextLine);
        if (!next) {
            profile.end = ProfileEnd::Unknown;
            profile.endText = "continues in program " + std::to_string(nextProgram) +
                              ", line " + std::to_string(nextLine) + ", which is not read";
            break;
        }
        program = nextProgram;
        line = nextLine;
        row = next;
    }
    // For a walk that ends in an unread line this is the time of the known part; for a cycle it
    // includes one pass through the loop.
    profile.durationS = now;
    return profile;
}

// The rows are held by reference, so the vector must outlive the source. Other programs read as
// unknown and have no valid mark, so a jump into one ends the walk as not read, not as broken.
ProgramSource SingleProgramSource(const std::vector<ProgramRow>& rows, int program) {
    return {[&rows, program](int p, int l) -> const ProgramRow* {
                if (p != program || l < 0 || std::size_t(l) >= rows.size()) return nullptr;
                return &rows[std::size_t(l)];
            },
            [](int) -> std::optional<bool> { return std::nullopt; }};
}

// Rounding comes before the split, so 59.6 gives 0:01:00 and not a seconds field of 60. Hours are
// not wrapped into days: 90000 s gives 25:00:00.
std::string DurationText(double seconds) {
    const long total = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// The first line is the duration and the second is how the walk ended. A broken jump that ended
// the walk appears again in the list after them, because the scan of its program finds it too.
std::vector<std::string> ProfileSummary(const ProgramProfile& profile) {
    std::vector<std::string> lines;
    if (profile.end == ProfileEnd::Cycle)
        lines.push_back("duration: " + DurationText(profile.durationS) +
                        " to the first repeat, then a cycle of " + DurationText(profile.cycleS));
    else
        lines.push_back("duration: " + DurationText(profile.durationS));
    lines.push_back(profile.endText);
    for (const BrokenJump& jump : profile.broken)
        lines.push_back("broken jump: " + at(jump.program, jump.line) + " " + jump.reason);
    return lines;
}

} // namespace kt::regulation
