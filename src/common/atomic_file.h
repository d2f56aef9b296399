#pragma once
// Files the program writes go to a temporary file beside the target first and are then
// renamed over it, so a crash or a full disk never leaves a half-written file behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kt::common {

// False with `error` set when the file could not be written; the old file is then intact.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error);

// No file the programs read comes near this; a larger one is refused before it is read,
// so a wrong file picked by mistake costs neither the memory nor the wait.
inline constexpr std::uintmax_t kDefaultReadLimitBytes = 16u << 20;

// The whole file as bytes; false with `error` set when it cannot be read or is larger than
// `limitBytes` (then nothing of it was read).
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error,
                   std::uintmax_t limitBytes = kDefaultReadLimitBytes);

// "20.0 MB", "512 bytes": a size as a message shows it.
std::string FormatByteSize(std::uintmax_t bytes);

} // namespace kt::common
