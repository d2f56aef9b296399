// A program that installs the fatal-signal handler and then fails the way its argument
// says: crash_child LOG_PATH segv|raise-segv|abort|overflow|raise-bus|raise-fpe [LIMIT].

#include "diagnostics/fatal_signal.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int* volatile nowhere = nullptr;

// The sanitizers would report the null store themselves instead of letting it fault.
__attribute__((no_sanitize("address", "undefined"))) void writeThroughNull() {
    *nowhere = 1;
}

// Deep enough to overflow any stack; the volatile buffer keeps each frame real.
__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth > 0 ? recurse(depth + 1) + frame[0] : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: crash_child LOG_PATH MODE [LIMIT]\n";
        return 2;
    }
    const std::string mode = argv[2];
    const std::uint64_t limit = argc > 3 ? std::stoull(argv[3]) : kt::diagnostics::kLogRotationBytes;
    if (!kt::diagnostics::InstallFatalSignalHandler(argv[1], "9.8.7", limit)) return 3;
    if (mode == "segv") writeThroughNull();
    if (mode == "raise-segv") std::raise(SIGSEGV);
    if (mode == "abort") std::abort();
    if (mode == "overflow") return recurse(1);
    if (mode == "raise-bus") std::raise(SIGBUS);
    if (mode == "raise-fpe") std::raise(SIGFPE);
    return 4;
}
