#pragma once
// The virtual controller on two pseudo-terminals: the command interface, answering WAKE
// frames through the firmware model, and the free-running interface. The line can be made
// unreliable on purpose, for the link's reliability tests.

#include "firmware.h"
#include "flash_transfer.h"
#include "model_runner.h"
#include "sim_bus.h"
#include "pty_pair.h"
#include "wire_time.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

namespace kt::sim {

struct FaultOptions {
    unsigned noiseBytes = 0;        // garbage bytes (never FEND) sent before each reply
    double dropProbability = 0;     // a reply is not sent at all
    double corruptProbability = 0;  // a reply goes out with a broken CRC
    unsigned delayMs = 0;           // [ms] before each reply
    bool wireTime = false;          // pace all output at the baud rate the client set
    WireClock* wireClock = nullptr; // what wire time waits on; null: real time
    // A client at another speed than the baud code hears garbage and is heard as such
    // (line_speed.h), as on a real line. Off only for a test that needs a port at another
    // speed than the controller's on purpose.
    bool lineSpeed = true;
    std::uint32_t seed = 1;
};

class SimServer {
public:
    // `busAddresses`: several controllers on the one command port (see SimBus).
    SimServer(SimOptions options, FaultOptions faults = {},
              std::vector<std::uint8_t> busAddresses = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    const std::string& commandPortPath() const { return command_.slavePath(); }
    const std::string& freeRunPortPath() const { return freeRun_.slavePath(); }
    SimFirmware& firmware() { return bus_.primary(); }
    SimBus& bus() { return bus_; }

    // Frames received so far, broken frames included in the second count.
    std::uint64_t framesServed() const { return served_.load(); }
    std::uint64_t brokenFrames() const { return broken_.load(); }

private:
    void serve();
    void answer(const wake::Frame& request);
    // Replies and raw transfers sent by the controller's UART at `sentBaud`, as the
    // client's port hears them at the speed it set; at wire time when it is on.
    void send(const std::vector<std::uint8_t>& sent, unsigned sentBaud);
    unsigned ownBaud() const; // [baud] of the first controller's baud code now: a bus shares one speed
    std::vector<std::uint8_t> heardFromClient(std::span<const std::uint8_t> bytes) const;
    void writeAll(std::span<const std::uint8_t> bytes);
    bool stopRequested() const;

    SimBus bus_;
    SimFirmware* transferring_ = nullptr; // the controller a raw transfer belongs to
    FaultOptions faults_;
    SteadyWireClock realTime_;
    WireClock& wireClock_;
    FlashTransfer transfer_;
    std::mt19937 random_;
    PtyPair command_;
    PtyPair freeRun_;
    int stopPipe_[2] = {-1, -1};
    std::atomic<std::uint64_t> served_{0};
    std::atomic<std::uint64_t> broken_{0};
    std::thread thread_;
    ModelRunner runner_; // last: stops before the ports it writes to go away
};

} // namespace kt::sim
