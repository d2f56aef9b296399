/*
 * Picks the source of a record from the connection's mode, then, for free-running lines, the
 * reader access that fits the rule.
 */
#include "protocol/telemetry_taker.h"

namespace kt::protocol {

bool TelemetryTaker::Take(TelemetryRecord& record, std::chrono::milliseconds wait) {
    if (!device_.FreeRunMode()) return device_.ReadTelemetry(record);
    return TakeFreeRunning(record, wait);
}

bool TelemetryTaker::TakeFreeRunning(TelemetryRecord& record, std::chrono::milliseconds wait) {
    if (rule_ == RecordRule::Newest) return device_.PeekFreeRunRecordAfter(lastLine_, record, wait);
    // The result of the wait is dropped because IsSet below decides; a zero wait only polls.
    if (wait.count() > 0) device_.FreeRunDataReady().WaitFor(wait);
    return device_.FreeRunDataReady().IsSet() && device_.TakeFreeRunRecord(record);
}

} // namespace kt::protocol
