#pragma once
// "software.txt", the version file on the update host. Only its first two lines count:
//   [1.0.0.53]                      the available version, shown as it stands
//   FILENAME=kt7200-ostra_1.0.0.53_amd64.deb
// The key is matched without regard to case; the name keeps its case and may hold blanks.

#include <string>
#include <string_view>

namespace kt::about {

// The longest installer name taken from the host [characters].
constexpr std::size_t kMaxInstallerNameLength = 128;

struct VersionFile {
    std::string availableVersion; // line 1, trimmed
    std::string installerName;    // empty: no "FILENAME=" line, or a name refused below
    std::string warning;          // why a given name was refused; empty when none was
};

VersionFile ParseVersionFile(std::string_view text);

// The host chooses the installer's name, and the name becomes a file in the update folder:
// it must stay a plain name there. False with `why` for names with a path separator, "..",
// control characters or more than kMaxInstallerNameLength characters.
bool IsSafeInstallerName(std::string_view name, std::string& why);

} // namespace kt::about
