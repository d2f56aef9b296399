/*
 * Turns the host setting into a base address and derives the download addresses from it by joining
 * strings. UpdateBaseAddress comes first: the other functions append to its result unchecked and
 * rely on it having no trailing slash, because the download path brings its own leading one.
 * Nothing here touches the network.
 */
#include "about/update_address.h"

#include <algorithm>
#include <cctype>

namespace kt::about {
namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string UpdateBaseAddress(std::string_view setting, std::string& error) {
    const auto first = setting.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        error = "no update host is set";
        return {};
    }
    std::string base(setting.substr(first, setting.find_last_not_of(" \t") - first + 1));
    const auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) {
        base = "https://" + base;
    } else {
        const std::string scheme = lowerCase(base.substr(0, schemeEnd));
        if (scheme != "https" && scheme != "http") {
            error = "the update host must be an https:// or http:// address: " + base;
            return {};
        }
        base = scheme + base.substr(schemeEnd);
    }
    const std::size_t hostStart = base.find("://") + 3;
    while (base.size() > hostStart && base.back() == '/')
        base.pop_back();
    if (base.size() == hostStart) {
        error = "the update host names no host: " + std::string(setting);
        return {};
    }
    return base;
}

std::string VersionFileAddress(std::string_view base) {
    return std::string(base) + std::string(kDownloadPath) + std::string(kVersionFileName);
}

std::string InstallerAddress(std::string_view base, std::string_view installerName) {
    return std::string(base) + std::string(kDownloadPath) +
           replaceAll(std::string(installerName), " ", "%20");
}

std::string LocalFileName(std::string_view address) {
    const auto slash = address.rfind('/');
    // Without a slash the whole address is taken as the name.
    return replaceAll(std::string(address.substr(slash == std::string_view::npos ? 0 : slash + 1)),
                      "%20", " ");
}

std::string SignatureAddress(std::string_view address) {
    return std::string(address) + ".sig";
}

} // namespace kt::about
