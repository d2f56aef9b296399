#pragma once
// The diagnostic log file: while it is on, every message of the logging facility (logger.h)
// becomes a time-stamped line in a rotated file, from whichever thread it comes.

#include "diagnostics/log_file.h"
#include "diagnostics/logger.h"

#include <string>

namespace kt::diagnostics {

constexpr const char* kDiagnosticLogName = "Diagnostic.log";

// Sends the logging facility's messages to `path` (appended, rotated like the crash log).
// False, with the messages still discarded, when the file cannot be opened.
bool StartDiagnosticLog(const std::string& path, std::uint64_t rotationBytes = kLogRotationBytes);
// Discards the messages again and closes the file.
void StopDiagnosticLog();

// "2026-12-15 15:57:08.123 [Info] message"; `now` in milliseconds since 1970 (local time).
std::string DiagnosticLine(long long nowMs, LogLevel level, std::string_view message);

} // namespace kt::diagnostics
