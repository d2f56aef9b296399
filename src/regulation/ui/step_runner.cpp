/*
 * Runs queued steps from a zero-interval single-shot timer, which next restarts only after a step
 * that asked for more. Every ending, complete or not, goes through finish.
 */
#include "regulation/ui/step_runner.h"

namespace kt::ui {

StepRunner::StepRunner(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &StepRunner::next);
}

void StepRunner::Start(std::vector<Step> steps, std::function<void(bool)> done) {
    steps_ = std::move(steps);
    done_ = std::move(done);
    at_ = 0;
    running_ = true;
    emit runningChanged(true);
    emit progress(0, int(steps_.size()));
    timer_.start();
}

void StepRunner::Cancel() {
    if (running_) finish(false);
}

void StepRunner::next() {
    if (!running_) return;
    // Tested before a step is taken, so an empty list also completes, on the first timeout.
    if (at_ == steps_.size()) {
        finish(true);
        return;
    }
    const bool more = steps_[at_++]();
    if (!running_) return; // cancelled from inside the step
    emit progress(int(at_), int(steps_.size()));
    if (!more) {
        finish(false);
        return;
    }
    timer_.start();
}

void StepRunner::finish(bool complete) {
    timer_.stop();
    running_ = false;
    steps_.clear();
    // Moved out before the call, so done may call Start without losing the new callback.
    auto done = std::move(done_);
    done_ = nullptr;
    emit runningChanged(false);
    if (done) done(complete);
}

} // namespace kt::ui
