#pragma once
// Where the writes sent now come from ("PID page", "kt7200 set"), for the journal. The
// desktop program names the page in front and the command-line tool its verb, once for
// the process; work that knows better on its own thread (a macro played from the
// terminal) names itself for as long as it runs. Reading it is cheap: it is asked only
// when a write is recorded.

#include <string>

namespace kt::journal {

void SetWriteSource(std::string source);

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
