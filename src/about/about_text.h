#pragma once
// The about box's text: one HTML text for a rich-text label. Labels and values stand in two
// columns, the values bold; the links and the offer of a newer version follow.

#include "about/about_settings.h"
#include "about/version_info.h"

#include <string>

namespace kt::about {

// The anchor of the offer's link; following it starts the download.
constexpr const char* kUpdateAnchor = "UPDATE";

// `offeredVersion` is the available version text when it is newer, else empty. Every text
// is escaped: the offered version comes from the update host.
std::string AboutHtml(const VersionStrings& strings, const std::string& buildDateTime,
                      const AboutSettings& settings, const std::string& offeredVersion);

} // namespace kt::about
