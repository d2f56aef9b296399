/*
 * Parses the text of the version file and sets the flag by comparing its version with the running
 * one.
 */
#include "about/update_offer.h"

#include "about/dotted_version.h"

namespace kt::about {

UpdateOffer ReadUpdateOffer(std::string_view currentVersion, std::string_view versionFileText) {
    UpdateOffer offer;
    offer.file = ParseVersionFile(versionFileText);
    offer.newer = IsNewerVersion(currentVersion, offer.file.availableVersion);
    return offer;
}

} // namespace kt::about
