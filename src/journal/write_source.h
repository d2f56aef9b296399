#pragma once
// Where the writes sent now come from ("PID page", "kt7200 set"), for the journal. The
// desktop program names the page in front and the command-line tool its verb, once for
// the process; work that knows better on its own thread (a macro played from the
// terminal) names itself for as long as it runs. Reading it is cheap: it is asked only
// when a write is recorded.

#include <string>
#include <string_view>

namespace kt::journal {

void SetWriteSource(std::string source);

// The source a menu action of the desktop program names: its text without the numbering
// and the accelerator ("9. &PID Tuning" is "PID Tuning"), "page" added when it opens one.
std::string ActionWriteSource(std::string_view menuText, bool opensPage);

// The name a scope of this thread gave, else the process's.
std::string CurrentWriteSource();

// Names the writes this thread sends while the object lives.
class ScopedWriteSource {
public:
    explicit ScopedWriteSource(std::string source);
    ~ScopedWriteSource();
    ScopedWriteSource(const ScopedWriteSource&) = delete;
    ScopedWriteSource& operator=(const ScopedWriteSource&) = delete;

private:
    std::string previous_;
};

} // namespace kt::journal
