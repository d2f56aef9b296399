#include "monitor/telemetry_acquisition.h"

#include "monitor/chart_parameters.h"

#include <algorithm>

namespace kt::monitor {

using std::chrono::milliseconds;

void TelemetryAcquisition::SelectInterface(TelemetryInterface selected) {
    interface_ = selected;
    if (selected == TelemetryInterface::Command) {
        mask_.interfaceByte = kCommandInterfaceByte;
        device_.StopFreeRunReader(false);
    } else {
        mask_.interfaceByte = kNonCommandInterfaceByte;
        device_.StartFreeRunReader();
    }
    period_ = PeriodMinimum();
}

int TelemetryAcquisition::PeriodMinimum() const {
    return interface_ == TelemetryInterface::Command ? kCommandPeriodMinimum
                                                     : kNonCommandPeriodMinimum;
}

void TelemetryAcquisition::SetPeriod(int period) {
    period_ = std::clamp(period, PeriodMinimum(), kPeriodMaximum);
}

void TelemetryAcquisition::SetChartEntry(int chart, int entry) {
    mask_.chartBit[chart] = MaskBit(entry);
}

bool TelemetryAcquisition::Start() {
    retake_ = false;
    const bool sent = SendOutput();
    // The interface is applied again (its reader started or stopped), but the period stays
    // the one just sent: a retake or a chart change sends it again, and the interface's
    // minimum that the selection puts back is a period nobody asked for.
    const int sentPeriod = period_;
    SelectInterface(interface_);
    period_ = sentPeriod;
    running_ = true;
    return sent;
}

void TelemetryAcquisition::Stop() {
    running_ = false;
    if (share_)
        share_->Release(protocol::TelemetryUser::Monitor);
    else
        device_.SetTelemetryOutput(kStopPeriod, 0);
}

bool TelemetryAcquisition::SendOutput() {
    if (share_)
        return share_->Claim(protocol::TelemetryUser::Monitor,
                             {std::uint8_t(period_), mask_.Value()});
    return device_.SetTelemetryOutput(std::uint8_t(period_), mask_.Value());
}

bool TelemetryAcquisition::Tick() {
    if (interface_ == TelemetryInterface::Command) {
        if (!taker_.Take(record_)) return false;
    } else {
        FetchFreeRunningRecord();
    }
    if (!ready_.IsSet()) return false;
    ready_.Reset();
    return true;
}

void TelemetryAcquisition::FetchFreeRunningRecord() {
    if (taker_.TakeFreeRunning(record_))
        retake_ = false;
    else if (!retake_)
        return;
    ready_.Set();
    // Past the restart mark the output is configured again, and the record is handed out
    // again at every tick until the controller's restarted counter arrives.
    if (protocol::CounterAboutToOverflow(record_.counter)) {
        SendOutput();
        retake_ = true;
    }
}

milliseconds TelemetryAcquisition::NextTickDelay(bool fresh) const {
    if (interface_ == TelemetryInterface::NonCommand) return kFreeRunLookInterval;
    const milliseconds period(period_ * 10);
    // Each look is an exchange on the line: after a record, wait most of a period, then
    // ask a few times per period until the next one is there.
    if (fresh) return period * 8 / 10;
    return std::clamp(period / 10, milliseconds(5), milliseconds(50));
}

bool TelemetryAcquisition::SleepUntilRecord() {
    return interface_ == TelemetryInterface::NonCommand && !retake_ && device_.ArmFreeRunListener();
}

} // namespace kt::monitor
