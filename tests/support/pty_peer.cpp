/*
 * Plays the far end through the master side of a pseudo-terminal, with poll() doing the waiting.
 * send() loops until the whole message is written, while the two receive methods share readSome()
 * and differ in what ends them, a silence or a byte count. Both return what they have when time
 * runs out, without an error.
 */
#include "pty_peer.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace kt::testing {

void PtyPeer::send(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(pty_.master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Waits up to 100 ms for room, then the loop tries the write again whatever poll()
            // said.
            pollfd out{pty_.master(), POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            throw std::runtime_error("PtyPeer: write failed");
        }
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there within `wait`; false when nothing came.
bool readSome(int fd, std::vector<std::uint8_t>& out, std::size_t most,
              std::chrono::milliseconds wait) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(wait.count())) <= 0) return false;
    std::uint8_t buffer[4096];
    ssize_t n = ::read(fd, buffer, std::min(most, sizeof buffer));
    if (n <= 0) return false;
    out.insert(out.end(), buffer, buffer + n);
    return true;
}

} // namespace

std::vector<std::uint8_t> PtyPeer::receive(std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> out;
    const auto end = Clock::now() + limit;
    // The limit is checked only between reads: with 100 ms of quiet and a limit of 5 s, the last
    // wait can end at about 5.1 s.
    while (Clock::now() < end && readSome(pty_.master(), out, SIZE_MAX, quiet)) {
    }
    return out;
}

std::vector<std::uint8_t> PtyPeer::receiveExactly(std::size_t count,
                                                  std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> out;
    const auto end = Clock::now() + limit;
    while (out.size() < count && Clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // Asking only for the missing bytes leaves later ones for the next call: with 7 of 10
        // read, at most 3 are taken.
        readSome(pty_.master(), out, count - out.size(), left);
    }
    return out;
}

} // namespace kt::testing
