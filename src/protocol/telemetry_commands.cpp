// Telemetry output configuration (0x40) and telemetry records (0x46 or the free-running
// reader's latest line).

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::SetTelemetryOutput(std::uint8_t period, std::uint16_t mask) {
    SetTelemetryMask(mask);
    CommandFrame frame(0x40);
    BeginRequest(frame);
    frame.writer.put8(period);
    frame.writer.put8(static_cast<std::uint8_t>(mask >> 8));
    frame.writer.put8(static_cast<std::uint8_t>(mask));
    return Exchange(frame, 0).decode;
}

bool TKT7200Adv::ReadTelemetry(TelemetryRecord& record) {
    if (FreeRunMode()) {
        // Records are handed out oldest first, so a caller that ticks slower than the
        // lines come still gets every one.
        if (!dataReady_.WaitFor(std::chrono::milliseconds(10)) || !TakeFreeRunRecord(record))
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
