#pragma once
// The far end of a port for tests that craft the line byte by byte: the code under test
// opens portPath() like any serial port, the test writes what the "controller" sends and
// reads what the code under test sent.

#include "sim/pty_pair.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <termios.h>
#include <vector>

namespace kt::testing {

class PtyPeer {
public:
    const std::string& portPath() const { return pty_.slavePath(); }

    void send(const std::vector<std::uint8_t>& bytes);
    // Everything that arrives until `quiet` passes without a new byte (or `limit` in all).
    std::vector<std::uint8_t>
    receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
            std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Exactly `count` bytes, or fewer when `limit` passes first.
    std::vector<std::uint8_t>
    receiveExactly(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The far end goes away: the port of the code under test hangs up.
    void hangUp() { pty_.hangUp(); }

    // The settings the code under test put on the port.
    bool lineSettings(termios& out) const { return pty_.lineSettings(out); }

private:
    sim::PtyPair pty_;
};

} // namespace kt::testing
