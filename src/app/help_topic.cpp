#include "app/help_topic.h"

#include <cctype>

namespace kt::app {
namespace {

// Whether `html` has an attribute id or name whose value is exactly `anchor`.
bool hasAnchor(std::string_view html, std::string_view anchor) {
    for (std::string_view attribute : {"id=", "name="}) {
        for (char quote : {'"', '\''}) {
            const std::string pattern =
                std::string(attribute) + quote + std::string(anchor) + quote;
            for (std::size_t at = html.find(pattern); at != std::string_view::npos;
                 at = html.find(pattern, at + 1)) {
                // "grid=" or "data-id=" end in the same letters but are other attributes.
                if (at > 0 && std::isspace(static_cast<unsigned char>(html[at - 1]))) return true;
            }
        }
    }
    return false;
}

} // namespace

HelpPlace FindHelpTopic(std::string_view helpHtml, std::string_view topic) {
    if (topic.empty())
        return {{}, "This page has no help topic of its own: the help opens at its start."};
    if (!hasAnchor(helpHtml, topic))
        return {{},
                "The help has no section \"" + std::string(topic) +
                    "\" yet: it opens at its start."};
    return {std::string(topic), {}};
}

} // namespace kt::app
