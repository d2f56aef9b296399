#pragma once
// The virtual controller's own clock: a thread that moves the firmware model forward with
// real time (times the speed factor) and writes its free-running lines to the second
// interface's pseudo-terminal.

#include "firmware.h"
#include "pty_pair.h"
#include "wire_time.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kt::sim {

class ModelRunner {
public:
    // Lines go to the free-running pseudo-terminal, paced by `wireClock` at the baud rate
    // the client set on it when one is given.
    ModelRunner(SimFirmware& firmware, const PtyPair& freeRun, double speed, WireClock* wireClock);
    ~ModelRunner();
    ModelRunner(const ModelRunner&) = delete;
    ModelRunner& operator=(const ModelRunner&) = delete;

private:
    void run();
    void writeLine(const std::string& line);
    void writeBytes(std::span<const std::uint8_t> bytes);

    SimFirmware& firmware_;
    const PtyPair& freeRun_;
    double speed_;
    WireClock* wireClock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kt::sim
