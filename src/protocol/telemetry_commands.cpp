// Telemetry output configuration (0x40) and telemetry records by command (0x46).

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::SetTelemetryOutput(std::uint8_t period, std::uint16_t mask) {
    // Another layout makes every line already received unreadable. The same layout again
    // (the monitor repeats it until the controller restarts its counter) keeps them.
    const bool newLayout = mask != GetTelemetryMask();
    SetTelemetryMask(mask);
    if (newLayout) DiscardFreeRunRecords();
    const bool answered = Call<Cmd::SetTelemetryOutput>(*this, Send(period, mask)).decode;
    // Lines that came while the controller was switching still had the old layout.
    if (newLayout) DiscardFreeRunRecords();
    return answered;
}

bool TKT7200Adv::ReadTelemetry(TelemetryRecord& record) {
    const std::uint16_t mask = GetTelemetryMask();
    // The reply's fields follow the mask in force, so the table cannot spell them out.
    constexpr const CommandLayout& layout = Layout(Cmd::ReadTelemetry);
    CommandFrame frame(layout.code);
    BeginRequest(frame);
    auto [ok, decode] = ExchangeCommand(*this, frame, layout.attempts, TelemetryReplySize(mask),
                                        kTelemetryErrorMask);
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
