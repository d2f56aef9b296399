#pragma once
// Where the program's help opens for a topic: the section of the shipped help file that
// carries the topic as its anchor, or the start of the file with a note saying why.

#include <string>
#include <string_view>

namespace kt::app {

struct HelpPlace {
    std::string anchor; // the section's anchor; empty: the start of the file
    std::string note;   // why the help opens at its start; empty at the topic
};

// `topic` is a page's help topic ("terminal"), empty for a page that has none; `helpHtml`
// is the help file's text, in which a section is marked by id="…" or name="…".
HelpPlace FindHelpTopic(std::string_view helpHtml, std::string_view topic);

} // namespace kt::app
