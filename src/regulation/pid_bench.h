#pragma once
// The PID page's work on the controller, without widgets: the channel and its telemetry
// mask, reading and writing coefficients and setpoint, starting and stopping a PID run
// with its telemetry output held through the shared output, taking the channel's
// temperature at each tick into the newest run, and the runs kept for the chart.

#include "protocol/kt7200_adv.h"
#include "protocol/telemetry_output.h"
#include "protocol/telemetry_taker.h"
#include "regulation/pid_run.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt::regulation {

struct PidCoefficients {
    float kp = 0, ki = 0, kd = 0;
};

// The telemetry mask of `channel` (0, 1): its temperature and setpoint, plus the
// free-running bit when the telemetry comes from the free-running line.
std::uint16_t PidTelemetryMask(int channel, bool freeRunning);

struct PidStart {
    enum class Result { Started, OutOfLimits, Refused };
    Result result = Result::Refused;
    float tminK = 0, tmaxK = 0; // the channel's limits, for OutOfLimits
    std::string reason;         // for Refused: what failed, in words
};

class PidBench {
public:
    PidBench(protocol::TKT7200Adv& device, protocol::TelemetryOutputShare& output)
        : device_(device), output_(output) {}

    int Channel() const { return channel_; }
    void SelectChannel(int channel) { channel_ = channel == 1 ? 1 : 0; }
    std::uint16_t TelemetryMask() const {
        return PidTelemetryMask(channel_, device_.FreeRunMode());
    }
    void SetPresence(bool channel1, bool channel2) { present_ = {channel1, channel2}; }
    bool ChannelPresent() const { return present_[std::size_t(channel_)]; }

    // The channel's setpoint [K] and coefficients; false, with `reason`, when a read failed.
    bool ReadChannel(PidCoefficients& k, float& setpointK, std::string& reason);
    bool WriteCoefficients(const PidCoefficients& k, std::string& reason);
    bool WriteSetpoint(float setpointK, std::string& reason);

    // Reads the channel presence, writes the coefficients, holds the telemetry output at
    // `period` [0.01 s], checks the setpoint against the channel's limits and starts PID
    // regulation; a new run is kept only when regulation started.
    PidStart Start(const PidCoefficients& k, float setpointK, int period);
    // Idle mode for the channel; the output is let go.
    void Stop();
    bool Running() const { return running_; }
    // The page goes out of view: the output is let go (it stays on while the monitor
    // acquires) and ticks stop until Resume.
    void Leave();
    // Back in view during a run: the output is held again.
    void Resume();
    // The page comes into view: telemetry is taken from the line the connection has.
    void Enter() { output_.FollowLine(); }

    // One tick: true when the channel's temperature was taken; `NewestKelvin` then holds
    // it and a running run has gained a point.
    bool Tick();
    std::optional<double> NewestKelvin() const { return newest_; }

    std::vector<PidRun>& Runs() { return runs_; }
    const std::vector<PidRun>& Runs() const { return runs_; }
    // "Clear disabled series".
    void ClearInactive();

private:
    bool takeRecord(protocol::TelemetryRecord& record);
    bool holdOutput();

    protocol::TKT7200Adv& device_;
    protocol::TelemetryOutputShare& output_;
    int channel_ = 0;
    int period_ = 10;
    std::array<bool, 2> present_{true, true};
    bool running_ = false;
    protocol::TelemetryRecord record_;
    // The newest line, not every one: the monitor takes every line from the same reader
    // and must not lose them to this page.
    protocol::TelemetryTaker taker_{device_, protocol::RecordRule::Newest};
    double timeBase_ = 0; // [s] added to the counter's time once it started afresh
    std::optional<double> newest_;
    std::vector<PidRun> runs_;
};

} // namespace kt::regulation
