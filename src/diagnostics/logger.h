#pragma once
// The one diagnostic logging facility of the program. The core reports through it; the
// desktop program and the tools decide where it goes (a log file, stderr, nowhere).

#include <functional>
#include <string_view>

namespace kt::diagnostics {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink; an empty sink discards messages (the default).
void SetLogSink(LogSink sink);
void Log(LogLevel level, std::string_view message);

} // namespace kt::diagnostics
