/*
 * Keeps one process-wide sink behind a mutex that stays locked while the sink runs, so messages
 * arrive one at a time and a sink must not log itself.
 */
#include "diagnostics/logger.h"

#include <mutex>

namespace kt::diagnostics {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void Log(LogLevel level, std::string_view message) {
    std::lock_guard lock(sinkMutex());
    if (currentSink()) currentSink()(level, message);
}

} // namespace kt::diagnostics
