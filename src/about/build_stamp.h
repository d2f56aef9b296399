#pragma once
// What the build knows about itself, fixed when the program was compiled.

#include <string>

namespace kt::about {

struct BuildStamp {
    std::string version;        // the project version: "0.2.0"
    std::string date;           // "Feb  8 2019", as the compiler writes it
    std::string time;           // "16:03:27"
    std::string gitDescription; // "v0.2.0-3-g1a2b3c4-dirty"; empty outside a git tree
};

BuildStamp TheBuildStamp();

} // namespace kt::about
