#pragma once
// A continuous CSV log of every telemetry record the monitor takes, for experiments longer
// than the charts keep. Each line is flushed as it is written, so a crash loses at most the
// line being written; the file grows instead of being rewritten, which is why it is not
// written through a temporary file like the program's other files. Fields the mask does
// not request are left empty.

#include "protocol/telemetry.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace kt::monitor {

class TelemetryLog {
public:
    TelemetryLog() = default;
    ~TelemetryLog() { Close(); }
    TelemetryLog(const TelemetryLog&) = delete;
    TelemetryLog& operator=(const TelemetryLog&) = delete;

    // Opens `path` for appending; a new or empty file gets the header line first. False
    // with `error` set when the file cannot be opened or written.
    bool Open(const std::filesystem::path& path, std::string& error);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }

    // One line: `timestamp`, the counter and the fields of `mask`. False (and the log
    // closed) when the write fails, e.g. on a full disk.
    bool Append(const std::string& timestamp, const protocol::TelemetryRecord& record,
                std::uint16_t mask);

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// The header line of the log (temperatures and setpoints in kelvin).
std::string TelemetryLogHeader();

} // namespace kt::monitor
