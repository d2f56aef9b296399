#pragma once
// The last words of a process killed by SIGSEGV, SIGABRT, SIGFPE or SIGBUS: a short crash
// report (signal, thread, time, fault address, backtrace) appended to the crash log. The
// handler runs on an alternate stack, so a stack overflow is reported too, uses only
// async-signal-safe calls, and then lets the signal's default action end the process
// (a core dump still happens where the system makes one).

#include "diagnostics/log_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt::diagnostics {

// Installs the handler for the calling process; the alternate stack serves the calling
// thread (call it from the main thread, early). An empty `logPath` writes the report to
// stderr; a log that cannot be opened at the time of the crash does too. `version` is the
// report's "Version". Installing again replaces the path and version. False when the
// handler could not be installed.
bool InstallFatalSignalHandler(const std::string& logPath, const std::string& version,
                               std::uint64_t rotationBytes = kLogRotationBytes);

// Beside the log: left by a fatal crash (holding the log's path), so that the next start
// can say a report was written and where.
std::string CrashMarkerPath(const std::string& logPath);

// The report's path when the last run died of a fatal signal; the marker is removed, so
// the news is given once.
std::optional<std::string> TakeCrashMarker(const std::string& logPath);

} // namespace kt::diagnostics
