/*
 * Appends text to a log through a raw descriptor and keeps that descriptor matched to the file now
 * standing at the path. StartRecord reopens or rotates; the WriteLine calls after it just append.
 * One mutex guards the descriptor, and a negative value, left by a failed open, makes both do
 * nothing from then on.
 */
#include "diagnostics/log_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt::diagnostics {

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        // A write may take a part: with 10 bytes to go and 4 written, the next round starts 4
        // bytes on with 6 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string RotatedLogPath(const std::string& path) {
    return path + ".1";
}

LogFile::LogFile(std::string path, std::uint64_t rotationBytes)
    : path_(std::move(path)), rotationBytes_(rotationBytes) {
    open();
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Takes no lock, since StartRecord calls it with the mutex already held.
void LogFile::open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

bool LogFile::isOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

void LogFile::StartRecord() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    // Another writer (the crash handler, a second instance) may have rotated the file
    // under us: the path, not our descriptor, is the log.
    struct stat atPath {}, ours {};
    if (::stat(path_.c_str(), &atPath) != 0 || ::fstat(fd_, &ours) != 0 ||
        atPath.st_ino != ours.st_ino || atPath.st_dev != ours.st_dev) {
        ::close(fd_);
        open();
        return;
    }
    if (static_cast<std::uint64_t>(atPath.st_size) < rotationBytes_) return;
    ::close(fd_);
    std::rename(path_.c_str(), RotatedLogPath(path_).c_str());
    open();
}

void LogFile::WriteLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) WriteAll(fd_, text.data(), text.size());
}

} // namespace kt::diagnostics
