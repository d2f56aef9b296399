// Where the help opens for a page's topic.

#include "app/help_topic.h"

#include <gtest/gtest.h>

namespace kt::app {
namespace {

constexpr std::string_view kHelp = R"(<h1>KT7200 Ostra</h1>
<h2 id="terminal">Terminal</h2><p>...</p>
<h2 class="x" id='monitor'>Device Monitor</h2>
<p><a name="limits"></a>Limits</p>
<div data-id="hidden" grid="wide"></div>)";

TEST(HelpTopic, OpensAtTheTopicsSectionOrSaysWhyNot) {
    struct Case {
        std::string_view topic;
        std::string anchor;
        std::string noteHas; // empty: no note
    };
    const Case cases[] = {
        {"terminal", "terminal", ""}, {"monitor", "monitor", ""}, {"limits", "limits", ""},
        {"term", "", "\"term\""},     // a prefix of a section is not that section
        {"hidden", "", "\"hidden\""}, // another attribute that ends in "id"
        {"wide", "", "\"wide\""},     {"", "", "no help topic"},
    };
    for (const Case& c : cases) {
        const HelpPlace place = FindHelpTopic(kHelp, c.topic);
        EXPECT_EQ(place.anchor, c.anchor) << c.topic;
        if (c.noteHas.empty())
            EXPECT_EQ(place.note, "") << c.topic;
        else
            EXPECT_NE(place.note.find(c.noteHas), std::string::npos)
                << c.topic << ": " << place.note;
    }
    EXPECT_NE(FindHelpTopic("", "terminal").note, "") << "an empty or unreadable help file";
}

} // namespace
} // namespace kt::app
