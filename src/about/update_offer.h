#pragma once
// What the update host offers this program: its version file read and compared with the
// running version.

#include "about/version_file.h"

#include <string_view>

namespace kt::about {

struct UpdateOffer {
    VersionFile file;
    bool newer = false; // the available version is newer than the running one
};

UpdateOffer ReadUpdateOffer(std::string_view currentVersion, std::string_view versionFileText);

} // namespace kt::about
