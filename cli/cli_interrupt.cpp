/*
 * Records the last SIGINT or SIGTERM in a file-wide variable for the command to poll; the previous
 * handlings are file-wide too, so scopes must not nest.
 */
#include "cli_interrupt.h"

#include <csignal>

namespace kt::cli {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void onSignal(int signal) {
    received = signal;
}

struct sigaction previousInt, previousTerm;

} // namespace

InterruptScope::InterruptScope() {
    // Cleared before the handlers go in, so a signal arriving right after is kept.
    received = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // reads and writes on the line go on; the loop checks
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptScope::~InterruptScope() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptScope::Received() {
    return received;
}

int InterruptedExitCode(int signal) {
    return 128 + signal;
}

} // namespace kt::cli
