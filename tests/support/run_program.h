#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kt::testing {

struct ProgramResult {
    int exitCode = -1; // -1 when a signal ended the program
    std::string out;
    std::string err;
};

struct ProgramOptions {
    // Runs the program as this user and group instead of the test's own (needs root).
    std::optional<uid_t> user;
};

// Exit code of a program that could not take on `ProgramOptions::user`, or that user may not
// run it.
constexpr int kCannotSwitchUser = 125;

// Runs a program with the given arguments (no shell involved) and collects its output.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

// A program that keeps running while the test reads what it has written so far.
class RunningProgram {
public:
    RunningProgram(const std::string& path, const std::vector<std::string>& args,
                   const ProgramOptions& options = {});
    ~RunningProgram(); // kills the program when it still runs
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Standard output so far; takes what is waiting in the pipe without blocking.
    const std::string& out();
    // Sends `signal` to the program, as a user's Ctrl+C does with SIGINT.
    void Signal(int signal);
    // Waits for the program to end and gives its exit code and all of its output.
    ProgramResult Finish();

private:
    // Reads what the pipes hold, waiting up to `timeoutMs` (-1: until both are closed).
    void drain(int timeoutMs);

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1}; // stdout, stderr
    ProgramResult result_;
};

} // namespace kt::testing
