#pragma once

#include <string>
#include <termios.h>

namespace kt::sim {

// A pseudo-terminal whose slave side plays the controller's serial port. The pair keeps
// its own slave descriptor open, so a client may open and close the port as often as it
// likes without the master seeing a hang-up. The line starts at a new tty's defaults and
// the pair never configures it again: that is the client's job, as on a real port.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    // Closes the controller's end for good, as an unplugged adapter or an ended process
    // does: the client's port hangs up.
    void hangUp();
    // The line settings a client last set on the port; false when they cannot be read.
    bool lineSettings(termios& out) const;
    // The baud rate a client last set on the port, 0 when unknown.
    unsigned baudRate() const;

private:
    int master_ = -1;
    int heldSlave_ = -1;
    std::string slavePath_;
};

} // namespace kt::sim
