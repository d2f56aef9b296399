#pragma once
// What a program does over time: the walk the controller takes from line 0 of a program,
// line by line and along the "next program / next line" jumps into other programs, with
// the setpoint or output voltage in force on each line. The walk ends where the program
// stops, where it would repeat (a cycle: the program never ends), at a jump that cannot
// be followed (an empty line, no such line, a program marked not valid) or where the
// lines are not known (a program not read).

#include "regulation/program_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt::regulation {

// Where the lines and marks come from: a line, or null when that program is not known;
// a program's mark, or nothing when not known.
struct ProgramSource {
    std::function<const ProgramRow*(int program, int line)> line;
    std::function<std::optional<bool>(int program)> valid;
};

struct ProfileStep {
    int program = 0;
    int line = 0;
    double startS = 0;    // [s] from the start of the walk
    double durationS = 0; // [s]
    int mode = 0;         // the line's mode
    std::optional<double> setpointK; // [K] while temperature regulation is in force
    std::optional<double> voltage;   // [V] while constant voltage is in force
};

struct BrokenJump {
    int program = 0, line = 0;     // the line that jumps
    int toProgram = 0, toLine = 0; // where to
    std::string reason;
};

enum class ProfileEnd {
    Stop,    // a line stops the program
    Cycle,   // the walk returns to a line it ran: the program never ends
    Broken,  // a jump that cannot be followed
    Unknown, // the walk reached a program that is not known
    Empty,   // line 0 of the start program is empty
};

struct ProgramProfile {
    std::vector<ProfileStep> steps;
    double durationS = 0; // [s] to the end, or through one pass of everything before the repeat
    ProfileEnd end = ProfileEnd::Empty;
    std::optional<std::size_t> cycleStep; // the step the cycle returns to
    double cycleS = 0;                    // [s] length of one round of the cycle
    // Jumps that cannot be followed, in every program the walk runs through.
    std::vector<BrokenJump> broken;
    std::string endText; // "stops at program 3, line 7", ...
};

// The jump of a non-empty line that cannot be followed, with the reason; nothing when it can
// (or the target program is not known).
std::optional<BrokenJump> CheckJump(const ProgramSource& source, const ProgramRow& row);

ProgramProfile ComputeProfile(const ProgramSource& source, int startProgram);

// A source over one program's rows (a file, a grid): other programs are not known.
ProgramSource SingleProgramSource(const std::vector<ProgramRow>& rows, int program);

// "1:02:03" for seconds.
std::string DurationText(double seconds);
// The profile in a few lines for people: duration, cycle, broken jumps, the end.
std::vector<std::string> ProfileSummary(const ProgramProfile& profile);

} // namespace kt::regulation
