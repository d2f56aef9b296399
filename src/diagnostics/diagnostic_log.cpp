/*
 * Formats log messages as time-stamped lines and installs or removes the sink that writes them to
 * a file.
 */
#include "diagnostics/diagnostic_log.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace kt::diagnostics {
namespace {

const char* levelText(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "?";
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::string DiagnosticLine(long long nowMs, LogLevel level, std::string_view message) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm local {};
    // The reentrant form is needed because messages may come from several threads, and localtime
    // shares one buffer.
    localtime_r(&seconds, &local);
    char stamp[40];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The three digits are written singly to keep leading zeros: 7 gives 007.
    const int millis = static_cast<int>(nowMs % 1000);
    std::string line(stamp, length);
    line += '.';
    line += static_cast<char>('0' + millis / 100);
    line += static_cast<char>('0' + millis / 10 % 10);
    line += static_cast<char>('0' + millis % 10);
    line += " [";
    line += levelText(level);
    line += "] ";
    line += message;
    return line;
}

bool StartDiagnosticLog(const std::string& path, std::uint64_t rotationBytes) {
    auto file = std::make_shared<LogFile>(path, rotationBytes);
    if (!file->isOpen()) {
        // A failed start also removes any sink set earlier.
        SetLogSink({});
        return false;
    }
    // The sink shares ownership of the file and keeps it alive after this function returns.
    SetLogSink([file](LogLevel level, std::string_view message) {
        file->StartRecord();
        file->WriteLine(DiagnosticLine(nowMs(), level, message));
    });
    return true;
}

void StopDiagnosticLog() {
    SetLogSink({});
}

} // namespace kt::diagnostics
