#pragma once
// A text log that is appended to, written line by line straight to the file (no buffer to
// lose in a crash), and kept to a bounded size: when it has reached its limit, the next
// record first moves it to "<path>.1" (one older generation, replacing the one before).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace kt::diagnostics {

// Size at which a log moves to its older generation [bytes].
constexpr std::uint64_t kLogRotationBytes = 1024 * 1024;

// Writes all of `data` to `fd`, going on after interruptions; stops at an error. Safe in a
// signal handler.
void WriteAll(int fd, const char* data, std::size_t size);

// The older generation's path.
std::string RotatedLogPath(const std::string& path);

class LogFile {
public:
    // Opens `path` for appending, creating the file but no folder. A log that cannot be
    // opened makes every write a silent no-op.
    explicit LogFile(std::string path, std::uint64_t rotationBytes = kLogRotationBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const;
    const std::string& path() const { return path_; }

    // Starts a record of one or more lines: rotates first when the log is full, so that a
    // record is never split across the two generations.
    void StartRecord();
    // Writes `line` and a line feed.
    void WriteLine(std::string_view line);

private:
    void open();

    std::string path_;
    std::uint64_t rotationBytes_;
    mutable std::mutex mutex_;
    int fd_ = -1;
};

} // namespace kt::diagnostics
