/*
 * Runs the command port on a thread of its own. serve() waits for client bytes, passes them to a
 * running raw transfer or to the frame parser, and gives each finished frame to answer(), which
 * tries to start a transfer, or else asks the bus and applies the configured faults. Output goes
 * through send(), which models line speed and pacing, to writeAll(). The thread starts after the
 * other members are built and is joined before they are destroyed.
 */
#include "sim_server.h"

#include "line_speed.h"
#include "protocol/baud_code.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace kt::sim {

// Members are built in the order the class declares them: realTime_ has to precede wireClock_,
// which may bind to it, and runner_ comes after the bus, port and clock it is given.
SimServer::SimServer(SimOptions options, FaultOptions faults,
                     std::vector<std::uint8_t> busAddresses)
    : bus_(options, busAddresses), faults_(faults),
      wireClock_(faults.wireClock ? *faults.wireClock : realTime_), random_(faults.seed),
      runner_(bus_.controllers(), freeRun_, options.speed,
              faults.wireTime ? &wireClock_ : nullptr) {
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    thread_ = std::thread([this] { serve(); });
}

SimServer::~SimServer() {
    // The byte is never read out, so the pipe stays readable and both serve() and stopRequested()
    // see it, even during a paced send. The descriptors close only after the join because the
    // thread polls one of them.
    char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void SimServer::serve() {
    wake::FrameParser parser;
    std::uint8_t buffer[1024];
    for (;;) {
        pollfd fds[2] = {{command_.master(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t got = ::read(command_.master(), buffer, sizeof buffer);
        if (got <= 0) continue;
        const std::vector<std::uint8_t> heard = heardFromClient(std::span(buffer, std::size_t(got)));
        for (std::uint8_t byte : heard) {
            if (transfer_.Active()) {
                const FlashTransfer::Step step = transfer_.Feed(*transferring_, byte);
                send(step.reply, ownBaud());
                // A byte the transfer does not consume goes on to the frame parser instead of
                // being lost.
                if (step.consumed) continue;
            }
            auto frame = parser.feed(byte);
            broken_.store(parser.brokenFrames());
            if (!frame) continue;
            ++served_;
            answer(*frame);
        }
    }
}

void SimServer::answer(const wake::Frame& request) {
    // A settings write changes the UART after its reply has gone out.
    const unsigned replyBaud = ownBaud();
    // The first controller that takes the request as the start of a transfer keeps it, and the bus
    // is not asked about that frame.
    for (const auto& controller : bus_.controllers()) {
        if (controller->Restarting() || !transfer_.Begin(*controller, request)) continue;
        transferring_ = controller.get();
        return;
    }
    auto reply = bus_.Answer(request);
    if (!reply) return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // The command has already been carried out; only its reply is lost. chance stays below 1, so a
    // probability of 1 loses each reply.
    if (faults_.dropProbability > 0 && chance(random_) < faults_.dropProbability) return;

    std::vector<std::uint8_t> bytes;
    std::uniform_int_distribution<int> noise(0, 0xBF); // never FEND
    for (unsigned i = 0; i < faults_.noiseBytes; ++i)
        bytes.push_back(std::uint8_t(noise(random_)));
    std::vector<std::uint8_t>& frame = *reply;
    if (faults_.corruptProbability > 0 && chance(random_) < faults_.corruptProbability)
        frame.back() ^= 0x01;
    bytes.insert(bytes.end(), frame.begin(), frame.end());

    if (faults_.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(faults_.delayMs));
    send(bytes, replyBaud);
}

std::vector<std::uint8_t> SimServer::heardFromClient(std::span<const std::uint8_t> bytes) const {
    if (!faults_.lineSpeed) return {bytes.begin(), bytes.end()};
    return HeardAtSpeed(bytes, command_.baudRate(), ownBaud());
}

// Looked up at each call, so a changed baud code counts from the next use.
unsigned SimServer::ownBaud() const {
    return protocol::BaudRateOfCode(bus_.primary().options().baudCode);
}

void SimServer::send(const std::vector<std::uint8_t>& sent, unsigned sentBaud) {
    const unsigned clientBaud = command_.baudRate();
    const std::vector<std::uint8_t> bytes =
        faults_.lineSpeed ? HeardAtSpeed(sent, sentBaud, clientBaud) : sent;
    if (!faults_.wireTime) {
        writeAll(bytes);
        return;
    }
    SendAtWireTime(
        bytes, clientBaud, wireClock_,
        [this](std::span<const std::uint8_t> due) { writeAll(due); },
        [this] { return stopRequested(); });
}

bool SimServer::stopRequested() const {
    pollfd stop{stopPipe_[0], POLLIN, 0};
    return poll(&stop, 1, 0) > 0;
}

void SimServer::writeAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(command_.master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full port is waited on for up to a second at a time, and done marks where the next
        // write resumes.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{command_.master(), POLLOUT, 0};
            if (poll(&out, 1, 1000) <= 0) return; // nobody reads the port: drop the rest
            continue;
        }
        return;
    }
}

} // namespace kt::sim
