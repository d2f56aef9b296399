#include "journal/write_source.h"

#include <mutex>
#include <utility>

namespace kt::journal {
namespace {

std::mutex processSourceMutex;
std::string processSource; // guarded by processSourceMutex
thread_local std::string threadSource;

} // namespace

void SetWriteSource(std::string source) {
    std::lock_guard lock(processSourceMutex);
    processSource = std::move(source);
}

std::string CurrentWriteSource() {
    if (!threadSource.empty()) return threadSource;
    std::lock_guard lock(processSourceMutex);
    return processSource;
}

ScopedWriteSource::ScopedWriteSource(std::string source)
    : previous_(std::exchange(threadSource, std::move(source))) {}

ScopedWriteSource::~ScopedWriteSource() {
    threadSource = std::move(previous_);
}

} // namespace kt::journal
