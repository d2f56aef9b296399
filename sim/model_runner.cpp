/*
 * Drives the model from a thread of its own: each pass advances the controllers by the real time
 * gone by, scaled by the speed, and sends at most one free-running line. The thread runs from
 * construction until the destructor has set stop_ and joined it.
 */
#include "model_runner.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace kt::sim {

namespace {
constexpr auto kPass = std::chrono::milliseconds(5);
}

// thread_ starts run() during initialization, so the members run() uses must be declared before
// it.
ModelRunner::ModelRunner(const std::vector<std::unique_ptr<SimFirmware>>& controllers,
                         const PtyPair& freeRun, double speed, WireClock* wireClock)
    : controllers_(controllers), freeRun_(freeRun), speed_(speed), wireClock_(wireClock),
      thread_([this] { run(); }) {}

ModelRunner::~ModelRunner() {
    {
        // Set under the mutex, so the notification cannot fall between the thread's test of stop_
        // and its wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ModelRunner::run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kPass, [this] { return stop_; })) {
        const auto now = Clock::now();
        // Measured rather than taken as kPass, so a late pass loses no model time: 8 ms at speed
        // 10 advance it by 0.08 s.
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        if (speed_ > 0)
            for (const auto& controller : controllers_) controller->Advance(elapsed * speed_);
        if (auto line = controllers_.front()->TakeFreeRunLine()) writeLine(*line);
    }
}

void ModelRunner::writeLine(const std::string& line) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()),
                                              line.size());
    if (!wireClock_) {
        writeBytes(bytes);
        return;
    }
    // A line takes its time on the wire; the destructor waits for it to end.
    SendAtWireTime(bytes, freeRun_.baudRate(), *wireClock_,
                   [this](std::span<const std::uint8_t> due) { writeBytes(due); });
}

// Nobody may be reading the free-running port; what does not fit is dropped, as on a line
// without a listener.
void ModelRunner::writeBytes(std::span<const std::uint8_t> line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(freeRun_.master(), line.data() + done, line.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        // An interrupted write is repeated; another failure or a count of zero drops the rest.
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

} // namespace kt::sim
