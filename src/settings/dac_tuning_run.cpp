/*
 * Runs the device's DAC tuning on a worker thread: the constructor hooks waits and step lines into
 * the device, then starts the thread, which stores the outcome.
 */
#include "settings/dac_tuning_run.h"

#include "protocol/long_operation_thread.h"

namespace kt::settings {

DacTuningRun::DacTuningRun(protocol::TKT7200Adv& device, std::uint8_t ch, StepHandler onStep,
                           FinishedHandler onFinished, Wait wait)
    : device_(device) {
    if (!wait)
        wait = [](const protocol::ManualResetEvent& cancel, std::chrono::milliseconds duration) {
            // WaitFor is true once the event is set, while a Wait reports true for a full wait,
            // hence the negation.
            return !cancel.WaitFor(duration);
        };
    device_.SetTuningWait(
        [this, wait](std::chrono::milliseconds duration) { return wait(cancel_, duration); });
    device_.SetTuningObserver(
        [onStep](int step, std::string_view line) { onStep(step, std::string(line)); });
    worker_ = protocol::StartLongOperationThread(
        device_, "DAC tuning",
        [this, ch] {
            kept_ = device_.TuneDac(ch);
            message_ = device_.tuningMessage;
            lineLost_ = device_.tuningLineLost;
            // The wait hook captures this object, so the device must drop it before the object
            // goes away.
            device_.SetTuningWait({});
            device_.SetTuningObserver({});
        },
        [this, onFinished] {
            finished_.store(true);
            if (onFinished) onFinished();
        });
}

DacTuningRun::~DacTuningRun() {
    CancelAndWait();
}

void DacTuningRun::CancelAndWait() {
    Cancel();
    // After a first join the thread is no longer joinable, so the destructor may follow an
    // explicit CancelAndWait.
    if (worker_.joinable()) worker_.join();
}

} // namespace kt::settings
