// The update host's version file ("software.txt") on arbitrary contents: a name it takes
// is always a plain file name, and versions order consistently whichever side they stand.

#include "about/dotted_version.h"
#include "about/update_offer.h"
#include "about/version_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kt::about::VersionFile file = kt::about::ParseVersionFile(text);
    std::string why;
    if (!file.installerName.empty() &&
        (!kt::about::IsSafeInstallerName(file.installerName, why) || !file.warning.empty()))
        std::abort();

    const kt::about::UpdateOffer offer = kt::about::ReadUpdateOffer("0.2.0", text);
    if (offer.newer && !kt::about::IsNewerVersion("0.2.0", offer.file.availableVersion))
        std::abort();

    // The first line against the rest of the text as a second version.
    const std::size_t cut = text.find('\n');
    if (cut == std::string::npos) return 0;
    const auto a = kt::about::ParseDottedVersion(file.availableVersion);
    const auto b = kt::about::ParseDottedVersion(std::string_view(text).substr(cut + 1));
    if (!a || !b) return 0;
    if (kt::about::CompareVersions(*a, *b) != -kt::about::CompareVersions(*b, *a) ||
        kt::about::CompareVersions(*a, *a) != 0)
        std::abort();
    return 0;
}
