#pragma once
// Taking telemetry records by one of two rules. The free-running reader queues the lines it
// parses; by command each take is one exchange (0x46) that gives the controller's sample of
// the moment, whichever the rule.

#include "protocol/kt7200_adv.h"

#include <chrono>
#include <cstdint>

namespace kt::protocol {

enum class RecordRule {
    // Every line once, oldest first, taken off the reader's queue: for the one taker that
    // charts all of them (the monitor).
    Every,
    // The newest line this taker has not had yet; the lines before it are passed over and
    // stay queued for a taker of every line beside this one (the PID page beside the
    // monitor, the command-line tool).
    Newest,
};

class TelemetryTaker {
public:
    TelemetryTaker(TKT7200Adv& device, RecordRule rule) : device_(device), rule_(rule) {}

    // From the free-running reader while it runs, by command otherwise.
    bool Take(TelemetryRecord& record, std::chrono::milliseconds wait = {});
    // From the free-running reader alone: false when no line for this taker came within
    // `wait`.
    bool TakeFreeRunning(TelemetryRecord& record, std::chrono::milliseconds wait = {});
    // The lines parsed so far are not this taker's newest. (A taker of every line takes
    // whatever is queued; the reader's queue drops the lines of an output reconfigured.)
    void SkipParsed() { lastLine_ = device_.FreeRunLinesParsed(); }

private:
    TKT7200Adv& device_;
    RecordRule rule_;
    std::uint64_t lastLine_ = 0; // the reader's number of the line taken last (Newest)
};

} // namespace kt::protocol
