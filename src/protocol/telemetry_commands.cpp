// Telemetry output configuration (0x40) and telemetry records (0x46 or the free-running
// reader's latest line).

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::SetTelemetryOutput(std::uint8_t period, std::uint16_t mask) {
    // Lines keep their meaning while the mask stays. The monitor repeats the command at every
    // tick until the controller's counter has restarted: dropping lines then would drop the
    // very line it waits for, and it would repeat the command for ever.
    const bool reconfigured = mask != GetTelemetryMask();
    SetTelemetryMask(mask);
    if (reconfigured) DiscardFreeRunRecords();
    CommandFrame frame(0x40);
    BeginRequest(frame);
    frame.writer.put8(period);
    frame.writer.put8(static_cast<std::uint8_t>(mask >> 8));
    frame.writer.put8(static_cast<std::uint8_t>(mask));
    const bool answered = Exchange(frame, 0).decode;
    // Lines the reader took while the controller was switching belong to the old output.
    if (reconfigured) DiscardFreeRunRecords();
    return answered;
}

bool TKT7200Adv::ReadTelemetry(TelemetryRecord& record) {
    if (FreeRunMode()) {
        // A caller asking now wants the controller's state now; a caller that must chart
        // every line drains them with TakeFreeRunRecord instead.
        if (!dataReady_.WaitFor(std::chrono::milliseconds(10)) || !TakeNewestFreeRunRecord(record))
            return false;
        if (telemetryReady_) telemetryReady_->Set();
        return true;
    }

    const std::uint16_t mask = GetTelemetryMask();
    CommandFrame frame(0x46);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, TelemetryReplySize(mask), kTelemetryErrorMask);
    if (decode && !(GetLastStatus() & kStatusNoTelemetry)) {
        record.counter = frame.reader.getI32();
        for (const TelemetryField& field : kTelemetryWireOrder) {
            if (!(mask & field.bit)) continue;
            if (field.kind == TelemetryKind::Float)
                record.*field.real = frame.reader.getFloat();
            else if (field.kind == TelemetryKind::StatusByte)
                record.*field.status = frame.reader.get8();
        }
        if (telemetryReady_) telemetryReady_->Set();
    }
    record.flags = GetLastStatus();
    return ok;
}

} // namespace kt::protocol
