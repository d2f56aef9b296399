/*
 * Reads the available version and an optional installer name from the first two lines of a text.
 * ParseVersionFile cuts and trims the lines, matches the key and passes the name through
 * IsSafeInstallerName. A refused name leaves installerName empty and gives a warning, while the
 * version is still returned.
 */
#include "about/version_file.h"

#include <algorithm>
#include <cctype>

namespace kt::about {
namespace {

constexpr std::string_view kFileNameKey = "FILENAME=";

// The result is a view into the caller's text and lives only as long as that text.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool startsWithKey(std::string_view line) {
    return line.size() >= kFileNameKey.size() &&
           std::equal(kFileNameKey.begin(), kFileNameKey.end(), line.begin(), [](char key, char c) {
               // Only the line's character is raised to upper case, so the key constant itself
               // must stay in capitals.
               return key == std::toupper(static_cast<unsigned char>(c));
           });
}

} // namespace

// Tests run in order and the first that fails supplies `why`; on success `why` is left untouched.
bool IsSafeInstallerName(std::string_view name, std::string& why) {
    if (name.empty())
        why = "the name is empty";
    else if (name.size() > kMaxInstallerNameLength)
        why = "the name is longer than " + std::to_string(kMaxInstallerNameLength) + " characters";
    else if (name.find_first_of("/\\") != std::string_view::npos)
        why = "the name holds a path separator";
    else if (name.find("..") != std::string_view::npos)
        why = "the name holds \"..\"";
    else if (std::any_of(name.begin(), name.end(), [](char c) {
                 const auto byte = static_cast<unsigned char>(c);
                 // Bytes from 0x80 up pass, so UTF-8 names are accepted; the length limit counts
                 // bytes.
                 return byte < 0x20 || byte == 0x7F;
             }))
        why = "the name holds control characters";
    else
        return true;
    return false;
}

VersionFile ParseVersionFile(std::string_view text) {
    VersionFile file;
    const auto firstEnd = text.find('\n');
    file.availableVersion = std::string(trimmed(text.substr(0, firstEnd)));
    if (firstEnd == std::string_view::npos) return file;
    const std::string_view rest = text.substr(firstEnd + 1);
    // Trimming also removes the "\r" of files with Windows line ends.
    const std::string_view line = trimmed(rest.substr(0, rest.find('\n')));
    if (!startsWithKey(line)) return file;
    const std::string_view name = line.substr(kFileNameKey.size());
    std::string why;
    // A bare "FILENAME=" gets this far with an empty name and is refused with a warning, unlike a
    // missing key, which gives none.
    if (IsSafeInstallerName(name, why))
        file.installerName = std::string(name);
    else
        file.warning = "installer name refused: " + why;
    return file;
}

} // namespace kt::about
