#pragma once
// One run of the automatic DAC tuning on a worker thread, so that the window that started
// it stays live through its seconds of waits. Until the run has finished it is the
// controller object's long operation "DAC tuning": an exchange from any other thread is
// refused at once, and the pages and the monitor ask for it before they talk.

#include "protocol/kt7200_adv.h"
#include "protocol/manual_reset_event.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kt::settings {

class DacTuningRun {
public:
    // Both handlers are called on the worker thread: `onStep` with each line of the step
    // log in English and its step (1..kTuningSteps), `onFinished` once at the end.
    using StepHandler = std::function<void(int step, const std::string& line)>;
    using FinishedHandler = std::function<void()>;
    // A wait of the procedure: false when `cancel` was set before it ended. Replaced by
    // tests that need no real seconds.
    using Wait = std::function<bool(const protocol::ManualResetEvent& cancel,
                                    std::chrono::milliseconds duration)>;

    DacTuningRun(protocol::TKT7200Adv& device, std::uint8_t ch, StepHandler onStep,
                 FinishedHandler onFinished, Wait wait = {});
    // Cancels a run still going and waits for it to end.
    ~DacTuningRun();
    DacTuningRun(const DacTuningRun&) = delete;
    DacTuningRun& operator=(const DacTuningRun&) = delete;

    // Ends the run at its next wait; the DAC coefficients stay as they were.
    void Cancel() { cancel_.Set(); }
    // Cancels the run and waits for its end, after which the outcome below is final.
    void CancelAndWait();
    bool Finished() const { return finished_.load(); }
    // Once finished: whether the new slope was kept, and why not. After a failed exchange
    // the message says which slope the controller may now hold; LineLost tells that the
    // line hung up, when the message is all that can be said of the controller.
    bool Kept() const { return kept_; }
    const std::string& Message() const { return message_; }
    bool LineLost() const { return lineLost_; }

private:
    protocol::TKT7200Adv& device_;
    protocol::ManualResetEvent cancel_;
    std::atomic<bool> finished_{false};
    bool kept_ = false;
    bool lineLost_ = false;
    std::string message_;
    std::thread worker_;
};

} // namespace kt::settings
