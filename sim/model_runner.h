#pragma once
// The virtual controller's own clock: a thread that moves the firmware model forward with
// real time (times the speed factor) and writes its free-running lines to the second
// interface's pseudo-terminal.

#include "firmware.h"
#include "pty_pair.h"
#include "wire_time.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kt::sim {

class ModelRunner {
public:
    // Every controller's model moves; the first controller's lines go to the free-running
    // pseudo-terminal (on a bus the others share the command line only), paced by
    // `wireClock` at the baud rate the client set on it when one is given.
    ModelRunner(const std::vector<std::unique_ptr<SimFirmware>>& controllers,
                const PtyPair& freeRun, double speed, WireClock* wireClock);
    ~ModelRunner();
    ModelRunner(const ModelRunner&) = delete;
    ModelRunner& operator=(const ModelRunner&) = delete;

private:
    void run();
    void writeLine(const std::string& line);
    void writeBytes(std::span<const std::uint8_t> bytes);

    const std::vector<std::unique_ptr<SimFirmware>>& controllers_;
    const PtyPair& freeRun_;
    double speed_;
    WireClock* wireClock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kt::sim
