/*
 * Runs the virtual controller: it answers command frames and moves a simulated plant through model
 * time. The constructor registers handlers under their command codes; Handle checks a request,
 * runs its handler and appends the status bytes. Advance steps the plant, regulation, busy jobs
 * and telemetry samples, and TakeFreeRunLine turns pending samples into text. All of them share
 * device_ under mutex_, and methods ending in Locked rely on the caller to hold it.
 */
#include "firmware.h"

#include "free_run_output.h"
#include "kt7207_board.h"
#include "protocol/command_table.h"
#include "protocol/device_link.h"
#include "protocol/device_status.h"
#include "regulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kt::sim {

Reply& Reply::put8(std::uint8_t v) {
    data.push_back(v);
    return *this;
}

// High byte first, so 0x1234 goes out as 0x12, 0x34; put32 and putFloat inherit this order.
Reply& Reply::put16(std::uint16_t v) {
    data.push_back(std::uint8_t(v >> 8));
    data.push_back(std::uint8_t(v));
    return *this;
}

Reply& Reply::put32(std::uint32_t v) {
    put16(std::uint16_t(v >> 16));
    return put16(std::uint16_t(v));
}

// Sends the bit pattern, not a rounded number: 1.0f becomes 3F 80 00 00.
Reply& Reply::putFloat(float v) {
    return put32(std::bit_cast<std::uint32_t>(v));
}

Reply& Reply::putText(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
    return *this;
}

Reply& Reply::putZeros(std::size_t count) {
    data.insert(data.end(), count, 0);
    return *this;
}

// Changes only the status; data already put stays in the reply.
Reply& Reply::refused() {
    status = protocol::kStatusBadParameters;
    return *this;
}

// Pads to the full reply length of the read command, the index byte included. That length must be
// at least 1, or the unsigned count wraps.
Reply NothingAt(protocol::Cmd read, std::uint8_t index) {
    return Reply{}.put8(index).putZeros(protocol::ReplyBytes(read) - 1);
}

Reply BadRequest() {
    return Reply::error(protocol::kStatusBadParameters);
}

// Null stands for both an index out of range and an absent channel, so callers test the result
// before use.
ChannelState* ChannelAt(DeviceState& d, std::uint8_t index) {
    if (index >= d.channels.size() || !d.channels[index].present) return nullptr;
    return &d.channels[index];
}

SimFirmware::SimFirmware(SimOptions options) : options_(options) {
    AddIdentityCommands(*this);
    AddTelemetryCommands(*this);
    AddRegulationCommands(*this);
    AddThermistorCommands(*this);
    AddProgramCommands(*this);
    AddOutputStageCommands(*this);
    device_.kt7207Present = options.kt7207;
    // Bit i of absentChannels removes channel i: the value 2 leaves only channel 0. This must
    // precede ResetLocked, which schedules auto-start for present channels only.
    for (std::size_t i = 0; i < device_.channels.size(); ++i)
        device_.channels[i].present = !(options.absentChannels & (1u << i));
    ResetLocked();
}

// Settings, stored programs and model time survive a reset; only running state is cleared.
void SimFirmware::ResetLocked() {
    device_.telemetryMask = 0;
    device_.serviceAccess = false;
    device_.busy = BusyJob::None;
    for (ChannelState& ch : device_.channels) {
        StartMode(ch, device_.parameters, protocol::kModeIdle, 0);
        ch.startedByProgram = false;
        ch.outputVoltage = 0;
        // The delay applies to program mode alone; other modes become due at once and start at the
        // next regulation tick. -1 means nothing is pending.
        ch.autoStartAt =
            ch.present && ch.autoStartMode != protocol::kModeIdle
                ? device_.now + (ch.autoStartMode == protocol::kModeProgram ? ch.autoStartDelay : 0)
                : -1;
    }
}

void SimFirmware::RestartLocked() {
    ResetLocked();
    // The silence is measured on the real clock, not in model time, so Advance cannot shorten it.
    // The cast turns fractional seconds into the clock's own ticks.
    silentUntil_ = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(options_.restartSeconds));
}

bool SimFirmware::Restarting() const {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() < silentUntil_;
}

double SimFirmware::Now() const {
    std::lock_guard lock(mutex_);
    return device_.now;
}

void SimFirmware::ToggleDigitalInput(unsigned line) {
    std::lock_guard lock(mutex_);
    if (line < device_.inputLevel.size()) SetBoardInput(device_, line, !device_.inputLevel[line]);
}

bool SimFirmware::Busy() const {
    std::lock_guard lock(mutex_);
    return device_.busy != BusyJob::None;
}

void SimFirmware::Advance(double seconds) {
    constexpr double kPhysicsStep = 0.01; // [s]
    std::lock_guard lock(mutex_);
    DeviceState& d = device_;
    // Splits the interval into steps of at most 10 ms: 0.025 s runs as 10, 10 and 5 ms. The small
    // bound keeps a rounding remainder from adding another step.
    while (seconds > 1e-9) {
        const double step = std::min(kPhysicsStep, seconds);
        seconds -= step;
        // The plant moves first, under the voltage left by the last regulation tick, which then
        // sees the new temperature.
        for (ChannelState& ch : d.channels)
            if (ch.present) ch.plant.Step(ch.outputVoltage, step);
        d.now += step;

        sinceRegulation_ += step;
        // The tolerance keeps a sum of steps that rounds just below the period from delaying the
        // tick by a whole step.
        if (sinceRegulation_ >= kRegulationPeriod - 1e-9) {
            sinceRegulation_ = 0;
            for (ChannelState& ch : d.channels) {
                if (ch.autoStartAt >= 0 && d.now >= ch.autoStartAt) {
                    // Cleared before starting, so a pending auto-start fires once.
                    ch.autoStartAt = -1;
                    StartMode(ch, d.parameters, ch.autoStartMode, ch.autoStartValue);
                }
                RegulationTick(ch, d.parameters);
            }
            UpdateBoardRelay(d);
        }
        if (d.busy != BusyJob::None && d.now >= d.busyUntil) finishBusyJobLocked();
        // Samples keep their own schedule: counting the period from the step that noticed
        // one would stretch it by up to a step whenever rounding makes a step late.
        if (d.telemetryMask != 0 && d.now >= d.nextSample - 1e-9) {
            ++d.samples;
            // A period setting of 0 counts as 1, giving 0.01 s.
            const double period = std::max<int>(d.telemetryPeriod, 1) * 0.01;
            d.nextSample += period;
            // After a long gap the schedule restarts from now instead of making up missed samples
            // one per step.
            if (d.nextSample < d.now) d.nextSample = d.now + period;
        }
    }
}

// Runs from Advance under its lock once busyUntil has passed. Clearing busy at the end lets Handle
// answer again.
void SimFirmware::finishBusyJobLocked() {
    DeviceState& d = device_;
    ChannelState& ch = d.channels[d.busyChannel];
    using Plant = ThermalPlant;
    if (d.busy == BusyJob::ZMeasurement) {
        ZResult result;
        result.valid = true;
        result.voltageDidNotDrop = d.busyVoltageDidNotDrop;
        result.channel = d.busyChannel;
        result.resistance = float(Plant::kResistance);
        // Only kind 0 yields z and tau; for other kinds they stay 0 and the resistance alone is
        // reported.
        if (d.busyKind == 0) {
            result.z = float(Plant::kSeebeck * Plant::kSeebeck /
                             (Plant::kResistance * Plant::kConductance));
            result.tau =
                float(Plant::kHeatCapacity / (Plant::kConductance + Plant::kLossConductance));
        }
        d.lastZ = result;
    } else {
        // Coefficients from the plant's gain and time constant, then PID at the setpoint.
        const double gain = Plant::kSeebeck * ch.plant.loadTemperature() / Plant::kResistance /
                            (Plant::kConductance + Plant::kLossConductance); // [K/V]
        const double tau =
            Plant::kHeatCapacity / (Plant::kConductance + Plant::kLossConductance); // [s]
        // The integral time is 0.8 tau. With a gain of 20 K/V and tau of 50 s, kp is 0.2 V/K and
        // ki is 0.2 / 40 = 0.005 V/(K s).
        ch.kp = float(4.0 / gain);
        ch.ki = float(ch.kp / (0.8 * tau));
        ch.kd = 0.0f;
        StartMode(ch, d.parameters, protocol::kModePid, ch.setpoint);
    }
    d.busy = BusyJob::None;
}

protocol::TelemetryRecord SimFirmware::SnapshotLocked() const {
    const DeviceState& d = device_;
    const ChannelState& c1 = d.channels[0];
    const ChannelState& c2 = d.channels[1];
    auto voltage = [](const ChannelState& ch) {
        return ch.present ? float(ch.outputVoltage) : 0.0f;
    };
    auto current = [](const ChannelState& ch) {
        return ch.present ? float(ch.plant.current()) : 0.0f;
    };
    auto temperature = [](const ChannelState& ch) {
        return ch.present ? float(ch.plant.loadTemperature()) : 0.0f;
    };
    protocol::TelemetryRecord r;
    // Counts hundredths of a second and stops at 999999, reached after 9999.99 s, rather than
    // wrapping.
    r.counter = std::int32_t(std::min(999999.0, std::floor((d.now - d.telemetryStart) * 100.0)));
    // The supply sags 0.05 V per ampere, whatever the current's sign: 2 A and -3 A give 23.75 V.
    r.supplyVoltage = float(24.0 - 0.05 * (std::fabs(current(c1)) + std::fabs(current(c2))));
    r.tec1Voltage = voltage(c1);
    r.tec2Voltage = voltage(c2);
    r.tec1Current = current(c1);
    r.tec2Current = current(c2);
    r.tec1Temperature = temperature(c1);
    r.tec2Temperature = temperature(c2);
    r.setpoint1 = c1.setpoint;
    r.setpoint2 = c2.setpoint;
    r.status1 = ChannelStatusByte(c1);
    r.status2 = ChannelStatusByte(c2);
    r.flags = std::uint16_t((c1.limitError ? kFlagLimitError1 : 0) |
                            (c2.limitError ? kFlagLimitError2 : 0));
    return r;
}

std::optional<std::string> SimFirmware::TakeFreeRunLine() {
    std::lock_guard lock(mutex_);
    DeviceState& d = device_;
    if (d.busy != BusyJob::None || d.telemetryMask == 0 || d.samples == d.samplesSentFreeRunning)
        return std::nullopt;
    // Marks all samples up to now as sent, so three samples since the last call give one line,
    // carrying the present state.
    d.samplesSentFreeRunning = d.samples;
    return FormatFreeRunLine(SnapshotLocked(), d.telemetryMask, options_.firmware);
}

void SimFirmware::AddCommand(std::initializer_list<protocol::Cmd> variants,
                             CommandHandler handler) {
    // Must come first, since the next line dereferences the list's first element.
    if (variants.size() == 0) throw std::logic_error("a handler for no command");
    const std::uint8_t code = protocol::Code(*variants.begin());
    for (const protocol::Cmd variant : variants)
        if (protocol::Code(variant) != code)
            throw std::logic_error("one handler for commands of different codes");
    AddCommand(code, std::move(handler));
}

void SimFirmware::AddCommand(protocol::Cmd command, CommandHandler handler) {
    AddCommand(protocol::Code(command), std::move(handler));
}

// Registering a code again replaces its earlier handler.
void SimFirmware::AddCommand(std::uint8_t code, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[code] = std::move(handler);
}

SimOptions SimFirmware::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

std::string SimFirmware::firmwareText() const {
    return "KT7200 firmware v2." + std::to_string(options().firmware);
}

std::string SimFirmware::deviceInfoText() const {
    return "KT7200 two-channel TEC controller #S" + std::to_string(options().serialNumber) +
           "-2026";
}

// Returns nothing when the controller would stay silent: during a busy job, or for another
// device's address. Other requests get a reply, if only an error status.
std::optional<wake::Frame> SimFirmware::Handle(const wake::Frame& request) {
    std::unique_lock lock(mutex_);
    if (device_.busy != BusyJob::None) return std::nullopt;
    const std::uint8_t address = options_.address;
    const std::uint16_t advAddress = options_.advAddress;
    if (request.address != 0 && request.address != address) return std::nullopt;

    Reply reply;
    protocol::ByteReader reader(request.data.data(), request.data.size());
    const bool prefixed = request.address != 0;
    // An addressed request must begin with the two-byte advAddress; address 0 carries no prefix.
    // Reading it here also moves the reader on, so the length check and the handler see only the
    // command's own data.
    if (prefixed && (request.data.size() < 2 || reader.get16() != advAddress)) {
        reply = BadRequest();
    } else if (auto handler = handlers_.find(request.command); handler == handlers_.end()) {
        reply = Reply::error(protocol::kStatusUnknownCommand);
    } else if (protocol::InCommandTable(request.command) &&
               !protocol::RequestFits(request.command, reader.remaining())) {
        reply = BadRequest();
    } else {
        // The handler is copied and run unlocked, so it can call methods that take the lock, and
        // replacing the map entry meanwhile does not affect it.
        auto run = handler->second;
        lock.unlock();
        reply = run(*this, reader);
        lock.lock();
    }
    // Taken after the handler, so the limit errors reflect what the command has just changed.
    const std::uint16_t flags = SnapshotLocked().flags;

    wake::Frame out;
    out.address = request.address;
    out.command = request.command;
    out.data = std::move(reply.data);
    out.data.push_back(std::uint8_t(flags)); // status high byte: the limit errors
    out.data.push_back(reply.status);
    return out;
}

} // namespace kt::sim
