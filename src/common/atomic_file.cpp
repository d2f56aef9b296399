#include "common/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace kt::common {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure) {
        error = "cannot replace " + path.string() + ": " + failure.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::string FormatByteSize(std::uintmax_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double size = double(bytes) / 1000;
    int unit = 0;
    while (size >= 1000 && unit < 3) {
        size /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error,
                   std::uintmax_t limitBytes) {
    // A folder or a device given for a file: one would fail in the middle of the read,
    // the other may block it for good.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_directory(status)) {
        error = "cannot read " + path.string() + ": it is a folder, not a file";
        return false;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = "cannot read " + path.string() + ": it is not a regular file";
        return false;
    }
    const auto tooLarge = [&](std::uintmax_t size) {
        error = "cannot read " + path.string() + ": it is too large (" + FormatByteSize(size) +
                "; a file of this kind is at most " + FormatByteSize(limitBytes) + ")";
        return false;
    };
    if (std::filesystem::is_regular_file(status)) {
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
        if (!sizeError && size > limitBytes) return tooLarge(size);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // Unformatted reads turn a failing read into the stream's bad state; reading through
    // the stream buffer directly would let the buffer's exception escape instead.
    std::string text;
    char buffer[16384];
    // The size was checked above, but a file may grow while it is read.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limitBytes) return tooLarge(text.size());
    }
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    content = std::move(text);
    return true;
}

} // namespace kt::common
