#pragma once
// The virtual controller's own clock: a thread that moves the firmware model forward with
// real time (times the speed factor) and writes its free-running lines to the second
// interface's pseudo-terminal.

#include "firmware.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kt::sim {

class ModelRunner {
public:
    // `freeRunFd` is the master side of the free-running pseudo-terminal (non-blocking).
    ModelRunner(SimFirmware& firmware, int freeRunFd, double speed);
    ~ModelRunner();
    ModelRunner(const ModelRunner&) = delete;
    ModelRunner& operator=(const ModelRunner&) = delete;

private:
    void run();
    void writeLine(const std::string& line);

    SimFirmware& firmware_;
    int freeRunFd_;
    double speed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kt::sim
