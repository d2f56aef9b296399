#include "settings/dac_tuning_run.h"

namespace kt::settings {

DacTuningRun::DacTuningRun(protocol::TKT7200Adv& device, std::uint8_t ch, StepHandler onStep,
                           FinishedHandler onFinished, Wait wait)
    : device_(device) {
    if (!wait)
        wait = [](const protocol::ManualResetEvent& cancel, std::chrono::milliseconds duration) {
            return !cancel.WaitFor(duration);
        };
    device_.SetTuningWait(
        [this, wait](std::chrono::milliseconds duration) { return wait(cancel_, duration); });
    device_.SetTuningObserver(
        [onStep](int step, std::string_view line) { onStep(step, std::string(line)); });
    worker_ = std::thread([this, ch, onFinished] {
        // Not one exchange before the operation carries this thread's name.
        named_.WaitFor(std::chrono::hours(1));
        kept_ = device_.TuneDac(ch);
        message_ = device_.tuningMessage;
        device_.SetTuningWait({});
        device_.SetTuningObserver({});
        device_.EndLongOperation();
        finished_.store(true);
        if (onFinished) onFinished();
    });
    device_.BeginLongOperation("DAC tuning", worker_.get_id());
    named_.Set();
}

DacTuningRun::~DacTuningRun() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

} // namespace kt::settings
