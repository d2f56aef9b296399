#pragma once
// An in-memory port for byte-level tests: the code under test opens portPath() like any
// serial port, and the test plays the far end on the caller's thread, with no
// pseudo-terminal and no thread. What the far end sends is queued at once; nothing can
// arrive while the code under test waits, so a read that finds the queue empty times out
// at once instead of after its time-out: a silent far end costs nothing. A reader that
// needs bytes to trickle in while it waits (a free-running reader) belongs on a PtyPeer.

#include "serial/port_io_line.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kt::testing {

class MemoryLine final : public serial::LineDriver {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Hears each write of the code under test, on its thread, and returns the bursts the
    // far end sends back (none to stay silent).
    using Listener = std::function<std::vector<Bytes>(const Bytes& written)>;

    MemoryLine();
    ~MemoryLine() override;
    MemoryLine(const MemoryLine&) = delete;
    MemoryLine& operator=(const MemoryLine&) = delete;

    const std::string& portPath() const { return path_; }

    // Queues one burst, as bytes that arrive together. A driver read takes at most the rest
    // of one burst, so a reader sees the pieces a slow line would give it.
    void send(Bytes burst);
    // Everything the code under test wrote since the last call.
    Bytes received();
    void setListener(Listener listener);
    // The far end goes away, as a pseudo-terminal's or an unplugged adapter's: what was
    // queued is lost, and reads and writes fail from now on.
    void hangUp();
    // Whether the code under test holds the port open.
    bool held() const;
    // The speed the code under test runs the line at [baud]; 0 before it set one.
    DWORD baudRate() const;

    bool claim() override;
    void release() override;
    void configure(const DCB& lineSettings) override;
    std::size_t take(std::uint8_t* out, std::size_t size) override;
    bool transmit(const std::uint8_t* data, std::size_t size) override;
    std::size_t queued() override;
    void clearInput() override;
    bool hungUp() override;

private:
    std::string path_;
    mutable std::mutex mutex_;
    std::deque<Bytes> bursts_;
    Bytes received_;
    Listener listener_;
    bool held_ = false;
    DWORD baudRate_ = 0;
    bool hungUp_ = false;
};

} // namespace kt::testing
