#include "diagnostics/fatal_signal.h"

#include "common/atomic_file.h"
#include "diagnostics/report_layout.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kt::diagnostics {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS};
constexpr std::size_t kPathBytes = 4096;
constexpr int kMaxFrames = 64;

// Everything the handler needs is prepared here at install time: it may not allocate.
char logPath[kPathBytes];
char rotatedPath[kPathBytes + 2];
char markerPath[kPathBytes + 16];
char versionText[128];
std::uint64_t rotationLimit = kLogRotationBytes;
std::atomic<bool> reporting{false};
alignas(16) char alternateStack[256 * 1024];

void copyText(char* to, std::size_t capacity, const std::string& text) {
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

// A small line builder on the stack; text past its end is cut.
struct Line {
    char text[512];
    std::size_t length = 0;

    void add(const char* part) { add(part, std::strlen(part)); }
    void add(const char* part, std::size_t size) {
        for (std::size_t i = 0; i < size && length < sizeof text; ++i)
            text[length++] = part[i];
    }
    void addNumber(std::uint64_t value, unsigned base = 10, unsigned minDigits = 1) {
        char digits[24];
        unsigned count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0 || count < minDigits);
        while (count > 0)
            add(&digits[--count], 1);
    }
};

void writeLine(int fd, Line& line) {
    line.add("\n");
    WriteAll(fd, line.text, line.length);
}

void writeLine(int fd, const char* text) {
    Line line;
    line.add(text);
    writeLine(fd, line);
}

Line entry(const char* label) {
    char field[kLabelWidth];
    FormatLabel(label, field);
    Line line;
    line.add(field, kLabelWidth);
    line.add(": ");
    return line;
}

void writeEntry(int fd, const char* label, const char* value) {
    Line line = entry(label);
    line.add(value);
    writeLine(fd, line);
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    default:
        return "signal";
    }
}

const char* signalText(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "Segmentation fault";
    case SIGABRT:
        return "Aborted";
    case SIGFPE:
        return "Floating point exception";
    case SIGBUS:
        return "Bus error";
    default:
        return "Fatal signal";
    }
}

// "YYYY-MM-DD hh:mm:ss UTC" from the clock, by arithmetic alone (localtime is not safe
// here).
void addUtcTime(Line& line) {
    const std::int64_t seconds = std::time(nullptr);
    std::int64_t days = seconds / 86400;
    const std::int64_t daySeconds = seconds % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    line.addNumber(static_cast<std::uint64_t>(year), 10, 4);
    line.add("-");
    line.addNumber(static_cast<std::uint64_t>(month), 10, 2);
    line.add("-");
    line.addNumber(static_cast<std::uint64_t>(day), 10, 2);
    line.add(" ");
    line.addNumber(static_cast<std::uint64_t>(daySeconds / 3600), 10, 2);
    line.add(":");
    line.addNumber(static_cast<std::uint64_t>(daySeconds / 60 % 60), 10, 2);
    line.add(":");
    line.addNumber(static_cast<std::uint64_t>(daySeconds % 60), 10, 2);
    line.add(" UTC");
}

int openLog() {
    if (logPath[0] == '\0') return STDERR_FILENO;
    struct stat status {};
    if (::stat(logPath, &status) == 0 &&
        static_cast<std::uint64_t>(status.st_size) >= rotationLimit)
        ::rename(logPath, rotatedPath);
    const int fd = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 ? fd : STDERR_FILENO;
}

void writeShortReport(int fd, int signal, const siginfo_t* info) {
    writeLine(fd, "*** FATAL EXCEPTION - Attempting to log system's state ***");
    writeLine(fd, " ");
    writeLine(fd, kTitleError);
    writeEntry(fd, "Handler", "Fatal signal");
    Line error = entry("ERROR");
    error.add(signalName(signal));
    error.add(" - ");
    error.add(signalText(signal));
    writeLine(fd, error);
    writeEntry(fd, "Exception type", signalName(signal));
    writeLine(fd, kTitleErrorDetails);
    // Only a fault the kernel raised has an address; a signal sent by a process has none.
    if (info && info->si_code > 0) {
        Line address = entry("Fault Address");
        address.add("0x");
        address.addNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
        writeLine(fd, address);
    }
    writeEntry(fd, "Backtrace", "");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    writeLine(fd, kTitleApplication);
    writeEntry(fd, "Severity", SeverityText(kSeverityFatal));
    writeEntry(fd, "Version", versionText);
    writeLine(fd, kTitleSystem);
    Line thread = entry("Thread ID");
    thread.addNumber(static_cast<std::uint64_t>(syscall(SYS_gettid)));
    writeLine(fd, thread);
    Line time = entry("Date & Time");
    addUtcTime(time);
    writeLine(fd, time);
}

void leaveMarker() {
    const int fd = ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, logPath, std::strlen(logPath));
    static_cast<void>(written); // nothing more can be done about a short write here
    ::close(fd);
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // A second thread failing meanwhile finds the default action already restored
    // (SA_RESETHAND) and ends the process; one that gets here anyway only re-raises.
    if (!reporting.exchange(true)) {
        const int fd = openLog();
        writeShortReport(fd, signal, info);
        if (fd != STDERR_FILENO) {
            ::close(fd);
            leaveMarker();
        }
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // Pending until the handler returns (the signal is blocked in here), then the default
    // action ends the process with this signal.
    raise(signal);
}

} // namespace

bool InstallFatalSignalHandler(const std::string& logPath_, const std::string& version,
                               std::uint64_t rotationBytes) {
    // A path too long for the buffer is not cut (that would name another file): the
    // report goes to stderr instead.
    const std::string path = logPath_.size() < sizeof logPath ? logPath_ : std::string();
    copyText(logPath, sizeof logPath, path);
    copyText(rotatedPath, sizeof rotatedPath, path.empty() ? "" : RotatedLogPath(path));
    copyText(markerPath, sizeof markerPath, path.empty() ? "" : CrashMarkerPath(path));
    copyText(versionText, sizeof versionText, version);
    rotationLimit = rotationBytes;
    // The first call loads the unwinder library: loading it inside the handler would
    // allocate.
    void* frame[1];
    backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    if (sigaltstack(&stack, nullptr) != 0) return false;
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        if (sigaction(signal, &action, nullptr) != 0) return false;
    return true;
}

std::string CrashMarkerPath(const std::string& logPath) {
    return logPath + ".crashed";
}

std::optional<std::string> TakeCrashMarker(const std::string& logPath) {
    const std::string marker = CrashMarkerPath(logPath);
    std::error_code gone;
    if (!std::filesystem::exists(marker, gone)) return std::nullopt;
    std::string reported, error;
    // The marker holds one path; anything larger is not ours to trust.
    if (!common::ReadWholeFile(marker, reported, error, kPathBytes) || reported.empty())
        reported = logPath;
    std::filesystem::remove(marker, gone);
    return reported;
}

} // namespace kt::diagnostics
