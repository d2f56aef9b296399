/*
 * Holds the name recorded as the origin of a write, at two levels: one for the process, behind a
 * mutex, and one per thread, which needs no lock. A thread's own name wins while it is set.
 */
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
    // An empty thread name counts as none, so the process's name shows through.
    if (!threadSource.empty()) return threadSource;
    std::lock_guard lock(processSourceMutex);
    return processSource;
}

std::string ActionWriteSource(std::string_view menuText, bool opensPage) {
    std::size_t digits = 0;
    // Digits are dropped only when ". " follows: "10. Scan" becomes "Scan", while "3D view" stays
    // whole.
    while (digits < menuText.size() && menuText[digits] >= '0' && menuText[digits] <= '9')
        ++digits;
    if (digits > 0 && menuText.substr(digits, 2) == ". ") menuText.remove_prefix(digits + 2);
    std::string source;
    for (const char c : menuText)
        if (c != '&') source += c;
    if (opensPage) source += " page";
    return source;
}

// Keeps the name it replaces, so scopes nest. They must end in reverse order, on the thread that
// made them.
ScopedWriteSource::ScopedWriteSource(std::string source)
    : previous_(std::exchange(threadSource, std::move(source))) {}

ScopedWriteSource::~ScopedWriteSource() {
    threadSource = std::move(previous_);
}

} // namespace kt::journal
