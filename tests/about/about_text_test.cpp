/*
 * Compares the about sheet's HTML and the main window's caption with literal text, without opening
 * a window, both built from one constant set of version strings that the literals have to follow.
 */
#include "about/about_text.h"

#include <gtest/gtest.h>

namespace kt::about {
namespace {

const VersionStrings kStrings =
    ProgramVersionStrings({"1.0.0.52", "Feb  8 2019", "16:03:27", "v1-3-gabc"}, "Norwel");

TEST(AboutText, VersionSheetInItsOrderThenLinksThenTheOffer) {
    const std::string html =
        AboutHtml(kStrings, "Feb  8 2019 16:03:27", AboutSettings{}, "[1.0.0.53]");
    std::size_t at = 0;
    // Each search starts where the previous part was found, so a part that is present but too
    // early fails as well.
    for (const char* part :
         {"Product:", "KT7200 Ostra", "Internal Name:", "Version:", "1.0.0.52",
          "Copyright:", "2019 Norwel", "Company:", "Trademark:", "Description:", "Comments:",
          "Built from v1-3-gabc", "Date:", "Feb  8 2019 16:03:27", "https://www.norwel.example",
          "/products/kt7200", "mailto:support@norwel.example",
          "Available version:", "<a href=\"UPDATE\"><b>[1.0.0.53]</b></a>"}) {
        const auto found = html.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after position " << at << " in\n" << html;
        at = found;
    }
}

TEST(AboutText, NoOfferEndsWithABreakAndHostTextCannotAddMarkup) {
    const std::string plain = AboutHtml(kStrings, "d t", AboutSettings{}, "");
    EXPECT_EQ(plain.find("UPDATE"), std::string::npos);
    EXPECT_EQ(plain.substr(plain.size() - 4), "<br>");

    const std::string hostile =
        AboutHtml(kStrings, "d t", AboutSettings{}, "<a href=\"file:///x\">2.0</a>");
    // The quote and bracket belong to the search: the bare address also occurs in the escaped text
    // checked next.
    EXPECT_EQ(hostile.find("file:///x\">"), std::string::npos);
    EXPECT_NE(hostile.find("&lt;a href=&quot;file:///x&quot;&gt;2.0&lt;/a&gt;"), std::string::npos);
}

TEST(AboutText, MainWindowCaptionCarriesTheFileVersion) {
    EXPECT_EQ(MainWindowCaption(kStrings), "KT7200 Ostra 1.0.0.52");
    // An empty fourth build string leaves the comment empty rather than a bare "Built from".
    EXPECT_EQ(ProgramVersionStrings({"0.1.0", "Feb  8 2019", "16:03:27", ""}, "Norwel").Comments,
              "");
}

} // namespace
} // namespace kt::about
