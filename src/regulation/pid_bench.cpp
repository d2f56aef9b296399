/*
 * Runs PID regulation on one controller channel and collects its temperature curve. Start sets up
 * the controller step by step and appends a run; each Tick then takes a telemetry record and adds
 * a point to that newest run until Stop. The shared telemetry output is claimed while a run needs
 * it and released on Stop, on Leave and when Start gives up after claiming it. Failures of the
 * device come back as text from ExchangeFailureText.
 */
#include "regulation/pid_bench.h"

#include "protocol/device_status.h"
#include "protocol/exchange_failure.h"

namespace kt::regulation {

std::uint16_t PidTelemetryMask(int channel, bool freeRunning) {
    const std::uint16_t fields = channel == 1
                                     ? protocol::kTelTec2Temperature | protocol::kTelSetpoint2
                                     : protocol::kTelTec1Temperature | protocol::kTelSetpoint1;
    return std::uint16_t(fields | (freeRunning ? protocol::kTelFreeRunning : 0));
}

bool PidBench::ReadChannel(PidCoefficients& k, float& setpointK, std::string& reason) {
    const auto ch = std::uint8_t(channel_);
    float dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    // The coefficients are read only once the setpoint read has succeeded, so the reason describes
    // the first read that failed.
    if (!device_.ReadSetpoint(ch, setpointK, dtset, d1, d2) ||
        !device_.ReadPidCoefficients(ch, k.kp, k.ki, k.kd)) {
        reason = protocol::ExchangeFailureText(device_);
        return false;
    }
    return true;
}

bool PidBench::WriteCoefficients(const PidCoefficients& k, std::string& reason) {
    if (device_.WritePidCoefficients(std::uint8_t(channel_), k.kp, k.ki, k.kd)) return true;
    reason = protocol::ExchangeFailureText(device_);
    return false;
}

bool PidBench::WriteSetpoint(float setpointK, std::string& reason) {
    float tset = setpointK, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    if (device_.WriteSetpoint(std::uint8_t(channel_), tset, dtset, d1, d2)) return true;
    reason = protocol::ExchangeFailureText(device_);
    return false;
}

PidStart PidBench::Start(const PidCoefficients& k, float setpointK, int period) {
    PidStart start;
    const auto ch = std::uint8_t(channel_);
    // Result keeps its default, Refused, so only the reason has to be filled in here.
    auto refuse = [&](const std::string& what) {
        start.reason = what + ": " + protocol::ExchangeFailureText(device_);
        return start;
    };
    protocol::BusStatus bus;
    protocol::ChannelStatus status[2];
    // If this read fails, the presence known before stays in force and the start goes on.
    if (device_.ReadDeviceStatus(bus, status[0], status[1]))
        present_ = {status[0].ChlPresent, status[1].ChlPresent};
    if (!device_.WritePidCoefficients(ch, k.kp, k.ki, k.kd))
        return refuse("writing the coefficients");
    // Must be set before holdOutput, which claims the output with this period; Tick uses it too
    // when the counter starts afresh.
    period_ = period;
    if (!holdOutput()) {
        output_.Release(protocol::TelemetryUser::PidPage);
        return refuse("switching the telemetry output on");
    }
    float tset = 0, band = 0;
    std::uint8_t d1 = 0, d2 = 0;
    device_.ReadSetpoint(ch, tset, band, d1, d2);
    std::uint8_t time = 0;
    if (!device_.ReadTemperatureLimits(ch, start.tminK, start.tmaxK, time)) {
        output_.Release(protocol::TelemetryUser::PidPage);
        return refuse("reading the temperature limits");
    }
    // Both limits themselves are allowed. The limits are already in the result, so the caller can
    // show them with OutOfLimits.
    if (setpointK < start.tminK || setpointK > start.tmaxK) {
        output_.Release(protocol::TelemetryUser::PidPage);
        start.result = PidStart::Result::OutOfLimits;
        return start;
    }
    if (!device_.SetRegulationMode(ch, protocol::kModePid, setpointK, 2)) {
        output_.Release(protocol::TelemetryUser::PidPage);
        return refuse("starting PID regulation");
    }
    PidRun run;
    run.channel = channel_;
    run.kp = k.kp;
    run.ki = k.ki;
    run.kd = k.kd;
    run.setpointK = setpointK;
    run.bandK = band;
    // Added only after regulation was accepted, so a refused start leaves no empty run behind.
    // From here Tick finds its target at the back of the list.
    runs_.push_back(run);
    running_ = true;
    // The lines the reader parsed so far came before this run's output: they are not the run's.
    taker_.SkipParsed();
    timeBase_ = 0;
    start.result = PidStart::Result::Started;
    return start;
}

void PidBench::Stop() {
    device_.SetRegulationMode(std::uint8_t(channel_), protocol::kModeIdle, 0, 2);
    output_.Release(protocol::TelemetryUser::PidPage);
    running_ = false;
}

// running_ stays set, which is how Resume knows that the output has to be claimed again.
void PidBench::Leave() {
    output_.Release(protocol::TelemetryUser::PidPage);
}

void PidBench::Resume() {
    if (running_) holdOutput();
}

bool PidBench::holdOutput() {
    return output_.Claim(protocol::TelemetryUser::PidPage,
                         {std::uint8_t(period_), TelemetryMask()});
}

bool PidBench::takeRecord(protocol::TelemetryRecord& record) {
    if (!taker_.Take(record)) return false;
    // In free-running mode a record whose counter is close to overflowing is dropped and the
    // output claimed again, so Tick gets no point from it.
    if (device_.FreeRunMode() && protocol::CounterAboutToOverflow(record.counter)) {
        holdOutput();
        return false;
    }
    return true;
}

bool PidBench::Tick() {
    if (!takeRecord(record_)) return false;
    if (!ChannelPresent()) return false;
    const double kelvin = channel_ == 1 ? record_.tec2Temperature : record_.tec1Temperature;
    // Updated without a run as well, so the newest temperature is known before Start and after
    // Stop.
    newest_ = kelvin;
    if (!running_ || runs_.empty()) return true;
    std::vector<PidSample>& samples = runs_.back().samples;
    double seconds = record_.counter / 100.0 + timeBase_;
    // A counter that started afresh (its restart, or the monitor configuring the output
    // again) carries the run's time on from its last point.
    if (!samples.empty() && seconds < samples.back().seconds) {
        // Moves the new point one period past the last one. With a period of 10, a last point at
        // 12.30 s and a counter back at 0, the base grows by 12.30 - 0 + 0.10 and the point lands
        // at 12.40 s; the base then stays for the points that follow.
        timeBase_ += samples.back().seconds - seconds + period_ / 100.0;
        seconds = record_.counter / 100.0 + timeBase_;
    }
    samples.push_back({seconds, kelvin});
    return true;
}

void PidBench::ClearInactive() {
    // The run that is still taking points stays, hidden or not.
    const PidRun* taking = running_ && !runs_.empty() ? &runs_.back() : nullptr;
    // With three hidden runs and the last one taking points, the first two go. When nothing is
    // running the pointer is null and every hidden run goes.
    std::erase_if(runs_, [taking](const PidRun& run) { return !run.active && &run != taking; });
}

} // namespace kt::regulation
