#pragma once
// Fetching telemetry for the monitor: which interface delivers records, the content mask
// that asks only for the charted quantities, start and stop of the controller's output,
// and the tick that brings one record in. Ticks run on the caller's thread (the window's);
// `NextTickDelay` paces them so that waiting for the next record costs no processor time.

#include "protocol/kt7200_adv.h"
#include "protocol/telemetry_output.h"
#include "protocol/telemetry_taker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace kt::monitor {

enum class TelemetryInterface { Command = 0, NonCommand = 1 };

// High bytes of the mask: both status bytes and both setpoints, plus the free-running
// bit in the non-command interface.
constexpr std::uint8_t kCommandInterfaceByte = 0x33;
constexpr std::uint8_t kNonCommandInterfaceByte = 0xB3;
constexpr int kCommandPeriodMinimum = 50; // [0.01 s]
constexpr int kNonCommandPeriodMinimum = 1;
constexpr int kPeriodMaximum = 255;
// The output command and mask that switch the controller's telemetry off.
constexpr std::uint8_t kStopPeriod = 10;
// How often the free-running reader's records are looked for: the display's rate. Looking
// more often only wakes the window for records that are drawn no sooner; the reader keeps
// seconds of records at the fastest output, and each look takes all that wait.
constexpr std::chrono::milliseconds kFreeRunLookInterval{100};

struct TelemetryMask {
    std::uint8_t interfaceByte = kNonCommandInterfaceByte;
    std::uint16_t chartBit[2] = {0, 0};
    std::uint16_t Value() const {
        return std::uint16_t(interfaceByte << 8 | chartBit[0] | chartBit[1]);
    }
};

class TelemetryAcquisition {
public:
    // `telemetryReady` is the application's telemetry-arrived event.
    TelemetryAcquisition(protocol::TKT7200Adv& device, protocol::ManualResetEvent& telemetryReady)
        : device_(device), ready_(telemetryReady) {}
    ~TelemetryAcquisition() { device_.SetFreeRunListener({}); }
    TelemetryAcquisition(const TelemetryAcquisition&) = delete;
    TelemetryAcquisition& operator=(const TelemetryAcquisition&) = delete;

    // With a share, the output is held and let go through it, beside the PID page's.
    void SetOutputShare(protocol::TelemetryOutputShare* share) { share_ = share; }

    // Switches the reader and the mask's interface byte and resets the period to the
    // interface's minimum.
    void SelectInterface(TelemetryInterface selected);
    TelemetryInterface Interface() const { return interface_; }

    int Period() const { return period_; }
    int PeriodMinimum() const;
    // Clamped to the interface's minimum .. 255.
    void SetPeriod(int period);

    // The mask bit of chart `chart` (0, 1) for parameter entry `entry`.
    void SetChartEntry(int chart, int entry);
    std::uint16_t Mask() const { return mask_.Value(); }

    bool Running() const { return running_; }
    // Sends the period and mask, applies the interface again and runs; the result is the
    // output command's.
    bool Start();
    // Stops ticking and switches the controller's output off.
    void Stop();
    // Stops ticking without a word to the controller: its line is gone.
    void Abandon() {
        running_ = false;
        if (share_) share_->Forget(protocol::TelemetryUser::Monitor);
    }
    // Sends the current period and mask.
    bool SendOutput();

    // One tick: true when a fresh record is in `Record()` for the chart update.
    bool Tick();
    // Takes the oldest record the free-running reader has waiting, if any.
    void FetchFreeRunningRecord();
    const protocol::TelemetryRecord& Record() const { return record_; }

    // When the next tick should run after one that brought a record (`fresh`) or not.
    std::chrono::milliseconds NextTickDelay(bool fresh) const;
    // Instead of a timed tick, the free-running interface can wake its taker: `listener`
    // runs on the reader's thread (it may only hand the news on) when a record arrives
    // after `SleepUntilRecord`, which is false, arming nothing, while one is waiting or a
    // record past the counter's restart is handed out at every tick.
    void SetRecordListener(std::function<void()> listener) {
        device_.SetFreeRunListener(std::move(listener));
    }
    bool SleepUntilRecord();

private:
    protocol::TKT7200Adv& device_;
    protocol::TelemetryTaker taker_{device_, protocol::RecordRule::Every};
    protocol::ManualResetEvent& ready_;
    protocol::TelemetryOutputShare* share_ = nullptr;
    TelemetryInterface interface_ = TelemetryInterface::NonCommand;
    int period_ = kNonCommandPeriodMinimum;
    TelemetryMask mask_;
    bool running_ = false;
    bool retake_ = false; // a record past the counter's restart is handed out once more
    protocol::TelemetryRecord record_;
};

} // namespace kt::monitor
