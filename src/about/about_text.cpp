/*
 * Builds the about box's HTML from the version strings, the build date, the settings and an
 * optional offer. Small helpers make the table and the links, and the values pass through one
 * escaping function on their way in. The result is a fragment without html or body tags.
 */
#include "about/about_text.h"

#include <utility>
#include <vector>

namespace kt::about {
namespace {

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b"
// becomes "a&lt;b". Call it once per text, as a second call would show the entities themselves.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Label and value rows; the label column is 100 pixels wide, as the value's indent.
std::string rows(const std::vector<std::pair<const char*, std::string>>& pairs) {
    std::string html = "<table cellspacing=\"0\" cellpadding=\"1\">";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Labels go in unescaped and must already be valid HTML; only the values are escaped.
        html += std::string("<tr><td width=\"100\">") + pairs[i].first + "</td><td><b>" +
                escaped(pairs[i].second) + "</b></td></tr>";
        // The values come in pairs, as the paragraphs of a version sheet.
        if (i % 2 == 1 && i + 1 < pairs.size())
            html += "<tr><td colspan=\"2\" height=\"6\"></td></tr>";
    }
    return html + "</table>";
}

// The address needs the quote escaped as well, since it stands inside a quoted attribute and a
// bare quote would end it.
std::string link(const std::string& address, const std::string& text) {
    return "<a href=\"" + escaped(address) + "\">" + escaped(text) + "</a>";
}

} // namespace

std::string AboutHtml(const VersionStrings& strings, const std::string& buildDateTime,
                      const AboutSettings& settings, const std::string& offeredVersion) {
    // The order matters, since the table puts a gap after every second row: these nine rows get
    // one after the second, fourth, sixth and eighth, and the date stands alone.
    std::string html = rows({{"Product:", strings.ProductName},
                             {"Internal Name:", strings.InternalName},
                             {"Version:", strings.FileVersion},
                             {"Copyright:", strings.LegalCopyright},
                             {"Company:", strings.CompanyName},
                             {"Trademark:", strings.LegalTrademarks},
                             {"Description:", strings.FileDescription},
                             {"Comments:", strings.Comments},
                             {"Date:", buildDateTime}});
    html += "<br><br>Web site: " + link(settings.webSite, settings.webSite);
    html += "<br>Product page: " + link(settings.productPage, settings.productPage);
    html += "<br><br>Found a bug? Please write to " +
            link("mailto:" + settings.supportMail, settings.supportMail);
    // No version comparison happens here: any text that is not empty is shown as an offer, so the
    // caller decides whether it is newer.
    if (offeredVersion.empty())
        html += "<br>";
    else
        html +=
            "<br><br><table cellspacing=\"0\" cellpadding=\"1\"><tr><td width=\"100\">Available "
            "version:</td><td><a href=\"" +
            std::string(kUpdateAnchor) + "\"><b>" + escaped(offeredVersion) +
            "</b></a></td></tr></table>";
    return html;
}

} // namespace kt::about
