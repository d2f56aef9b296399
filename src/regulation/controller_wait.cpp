/*
 * Runs a wait as a loop of probes on a worker thread, with a pause between them that Stop can cut
 * short. The mutex guards the stop flag and is released during a probe, so Stop does not block on
 * an exchange. At the end the worker ends the long operation, publishes the outcome and then calls
 * the callback, in that order.
 */
#include "regulation/controller_wait.h"

namespace kt::regulation {

using std::chrono::steady_clock;

ControllerWait::ControllerWait(protocol::CKt7200Device& device, std::string operation,
                               Probe probe, OnFinished finished, std::chrono::milliseconds limit,
                               std::chrono::milliseconds pause)
    : device_(device), operation_(std::move(operation)), probe_(std::move(probe)),
      finished_(std::move(finished)), limit_(limit), pause_(pause) {
    // The worker names the operation before its first probe; holding the lock until the
    // thread object is complete keeps it from running ahead of its own construction.
    std::unique_lock lock(mutex_);
    worker_ = std::thread([this] { run(); });
    device_.BeginLongOperation(operation_, worker_.get_id());
}

ControllerWait::~ControllerWait() {
    Join();
}

void ControllerWait::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void ControllerWait::Join() {
    Stop();
    // The joinable test lets Join be called again, as the destructor does after an explicit Join.
    // The finish callback must not call it: the worker would be joining itself.
    if (worker_.joinable()) worker_.join();
}

long ControllerWait::ElapsedSeconds() const {
    return long(std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - start_)
                    .count());
}

void ControllerWait::run() {
    WaitOutcome outcome = WaitOutcome::TimedOut;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        lock.unlock();
        const bool answered = probe_();
        const bool lost = !answered && device_.PortLost();
        lock.lock();
        if (answered) {
            outcome = WaitOutcome::Answered;
            break;
        }
        if (lost) {
            outcome = WaitOutcome::LineLost;
            break;
        }
        // Tested after the probe, so the wait can overrun the limit by about one pause and one
        // probe.
        if (steady_clock::now() - start_ > limit_) break;
        wake_.wait_for(lock, pause_, [this] { return stop_; });
    }
    // An answer or a lost line found by the last probe outranks a stop asked for meanwhile.
    if (stop_ && outcome == WaitOutcome::TimedOut) outcome = WaitOutcome::Stopped;
    lock.unlock();
    device_.EndLongOperation();
    // Published only now, so whoever sees Finished() finds the long operation ended; the callback
    // may still be running.
    outcome_.store(outcome);
    if (finished_) finished_(outcome);
}

ControllerWait::Probe ProbeUntilAnswer(protocol::CKt7200Device& device) {
    return [&device] { return device.ProbeDevice(); };
}

ControllerWait::Probe ProbeDeviceInfo(protocol::TKT7200Adv& device) {
    return [&device] {
        protocol::ReplyBuffer buffer{};
        device.ReadDeviceInfo(buffer);
        return buffer[0] != 0;
    };
}

const char* WaitOutcomeText(WaitOutcome outcome) {
    switch (outcome) {
    case WaitOutcome::Running: return "waiting for the controller";
    case WaitOutcome::Answered: return "the controller answers again";
    case WaitOutcome::TimedOut: return "the controller did not answer in time";
    case WaitOutcome::Stopped: return "the wait was abandoned";
    case WaitOutcome::LineLost: return "the line to the controller was lost";
    }
    return "";
}

} // namespace kt::regulation
