#pragma once
// Ctrl+C (SIGINT) or SIGTERM while a command has left the controller in a state it must
// undo (a streaming output, a tuning half done): the command notices at its next check and
// ends cleanly instead of dying there.

namespace kt::cli {

class InterruptScope {
public:
    InterruptScope();  // catches both signals from now on
    ~InterruptScope(); // gives them back their previous handling
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    // The signal that arrived, 0 while none did.
    static int Received();
};

// The exit code of a command a signal ended: 128 plus the signal, as a shell reports it.
int InterruptedExitCode(int signal);

} // namespace kt::cli
