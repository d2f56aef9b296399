#pragma once
// Waiting for a controller that went silent on purpose (a Z measurement, its own PID
// tuning) to answer again. A worker thread probes the command port until the controller
// answers, the limit passes, the line is lost or Stop is called; meanwhile the controller
// object names the wait as its long operation, so that every other exchange is refused at
// once instead of running into time-outs. The object owns its thread: its destructor stops
// and joins it, so a page or a program that goes away mid-wait leaves nothing running.

#include "protocol/kt7200_adv.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kt::regulation {

enum class WaitOutcome {
    Running,
    Answered, // the controller answers again
    TimedOut, // it stayed silent past the limit
    Stopped,  // Stop was called
    LineLost, // the port hung up: nothing on it can answer again
};

// "about 300 s": more than 299 whole seconds.
constexpr std::chrono::seconds kZMeterWaitLimit{300};

class ControllerWait {
public:
    // One probe on the worker thread: true once the controller has answered.
    using Probe = std::function<bool()>;
    // Runs once on the worker thread when the wait ends, after the long operation is over.
    using OnFinished = std::function<void(WaitOutcome)>;

    ControllerWait(protocol::CKt7200Device& device, std::string operation, Probe probe,
                   OnFinished finished, std::chrono::milliseconds limit = kZMeterWaitLimit,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(250));
    ~ControllerWait();
    ControllerWait(const ControllerWait&) = delete;
    ControllerWait& operator=(const ControllerWait&) = delete;

    // Asks the worker to end; it does after the probe in progress (at most one reply
    // time-out). Returns at once.
    void Stop();
    // Stops and waits for the worker to end.
    void Join();

    WaitOutcome Outcome() const { return outcome_.load(); }
    bool Finished() const { return Outcome() != WaitOutcome::Running; }
    // Whole seconds since the wait began.
    long ElapsedSeconds() const;

private:
    void run();

    protocol::CKt7200Device& device_;
    std::string operation_;
    Probe probe_;
    OnFinished finished_;
    std::chrono::milliseconds limit_;
    std::chrono::milliseconds pause_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<WaitOutcome> outcome_{WaitOutcome::Running};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false; // guarded by mutex_
    std::thread worker_;
};

// The probe of a Z measurement: one 0x03 that any reply satisfies.
ControllerWait::Probe ProbeUntilAnswer(protocol::CKt7200Device& device);
// The probe of the controller's PID tuning: the device information, into a zero-filled
// buffer, until its first byte is not zero.
ControllerWait::Probe ProbeDeviceInfo(protocol::TKT7200Adv& device);

constexpr const char* kAutoPidOperationName = "PID auto-tuning";

const char* WaitOutcomeText(WaitOutcome outcome);

} // namespace kt::regulation
