#pragma once
// Files the program writes go to a temporary file beside the target first and are then
// renamed over it, so a crash or a full disk never leaves a half-written file behind.

#include <filesystem>
#include <string>
#include <string_view>

namespace kt::common {

// False with `error` set when the file could not be written; the old file is then intact.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error);

// The whole file as bytes; false with `error` set when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);

} // namespace kt::common
