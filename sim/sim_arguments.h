#pragma once

#include "sim_server.h"

#include <string>
#include <vector>

namespace kt::sim {

struct SimArguments {
    SimOptions options;
    FaultOptions faults;
    std::string portsFile; // when set, the two port paths are written there, one a line
};

// Reads the virtual controller's start options. False with `error` naming the problem.
bool ParseSimArguments(const std::vector<std::string>& args, SimArguments& out,
                       std::string& error);

extern const char* const kSimUsage;

} // namespace kt::sim
