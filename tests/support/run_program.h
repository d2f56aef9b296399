#pragma once

#include <string>
#include <vector>

namespace kt::testing {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with the given arguments (no shell involved) and collects its output.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args);

} // namespace kt::testing
