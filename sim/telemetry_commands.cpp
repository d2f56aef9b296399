// Telemetry output (0x40) and telemetry records by command (0x46).

#include "firmware.h"

#include "protocol/device_link.h"

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::Cmd;
using protocol::kStatusNoTelemetry;

} // namespace

// Both handlers share the sample counters in the device state and hold the state lock while they
// use them.
void AddTelemetryCommands(SimFirmware& fw) {
    fw.AddCommand(Cmd::SetTelemetryOutput, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t period = in.get8();
        const std::uint16_t mask = in.get16();
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        d.telemetryPeriod = period;
        d.telemetryMask = mask;
        d.telemetryStart = d.now;
        // A period of 0 counts as 1: the next sample is then due 0.01 after now, and 0.05 after it
        // for a period of 5.
        d.nextSample = d.now + std::max<int>(period, 1) * 0.01;
        // Samples taken before this command count as already delivered, so a read right after it
        // finds no telemetry.
        d.samplesReadByCommand = d.samplesSentFreeRunning = d.samples;
        return Reply{};
    });
    fw.AddCommand(Cmd::ReadTelemetry, [](SimFirmware& f, ByteReader&) {
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        if (d.telemetryMask == 0 || d.samples == d.samplesReadByCommand)
            return Reply::error(kStatusNoTelemetry);
        // Catching up to the newest count means that three samples since the last read give one
        // record, not three.
        d.samplesReadByCommand = d.samples;
        const protocol::TelemetryRecord record = f.SnapshotLocked();
        Reply reply;
        reply.put32(std::uint32_t(record.counter));
        // Fields whose mask bit is clear leave no gap, so a client needs the mask to find the
        // others.
        for (const protocol::TelemetryField& field : protocol::kTelemetryWireOrder) {
            if (!(d.telemetryMask & field.bit)) continue;
            if (field.kind == protocol::TelemetryKind::Float) reply.putFloat(record.*field.real);
            if (field.kind == protocol::TelemetryKind::StatusByte) reply.put8(record.*field.status);
        }
        return reply;
    });
}

} // namespace kt::sim
