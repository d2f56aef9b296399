/*
 * Plays macro rows in order: PlayMacro publishes a row's condition in the shared
 * MacroWaitCondition, sends the command and lets the clock wait for the deadline or the event.
 * Meanwhile OfferValue, called with the plotted values, compares them with that condition and sets
 * the event. Stop, cycle and current row pass through the atomics of MacroPlaybackControl, so
 * another thread can change or read them during playback.
 */
#include "terminal/macro_player.h"

#include "diagnostics/logger.h"

#include <algorithm>
#include <thread>

namespace kt::terminal {

// Both comparisons are strict: with threshold 5 and condition 1, a value of 5.0 leaves the event
// alone and 5.1 sets it.
void MacroWaitCondition::OfferValue(int chartIndex, float value) {
    const float limit = threshold.load();
    if (limit == 0.0f || chartIndex != chart.load()) return;
    if (condition.load() ? value > limit : value < limit) event.Set();
}

bool SteadyMacroClock::WaitUntil(TimePoint deadline, const ManualResetEvent* event) {
    // A hang-up wakes nobody, so the line is looked at between short slices of the wait.
    constexpr auto kLineCheck = std::chrono::milliseconds(50);
    for (;;) {
        // With a line check, a wait of 120 ms runs in slices ending at about 50, 100 and 120 ms.
        // Without one, a single slice reaches the deadline.
        const TimePoint until = lineLost_ ? std::min(deadline, Now() + kLineCheck) : deadline;
        if (event) {
            if (event->WaitUntil(until)) return true;
        } else {
            std::this_thread::sleep_until(until);
        }
        // The deadline test must come first: without a line check `until` equals the deadline, so
        // the empty function is never called, which would throw.
        if (until >= deadline || lineLost_()) return false;
    }
}

MacroPlaybackReport PlayMacro(const std::vector<MacroRow>& rows, MacroPlaybackControl& control,
                              MacroWaitCondition& wait, MacroClock& clock, const MacroSend& send,
                              int maxPasses, const MacroLineLost& lineLost) {
    using diagnostics::Log;
    using diagnostics::LogLevel;
    MacroPlaybackReport report;
    auto stopRequested = [&] {
        // The exchange reads and clears the request in one step, so a single stop ends a single
        // playback.
        if (!control.stopRequested.exchange(false)) return false;
        control.cycle = false;
        report.stopped = true;
        return true;
    };
    auto lost = [&] {
        if (!lineLost || !lineLost()) return false;
        control.cycle = false;
        report.lineLost = true;
        return true;
    };
    for (;;) {
        ++report.passes;
        const std::size_t playedBefore = report.played.size();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (stopRequested()) return report;
            const MacroRow& row = rows[i];
            if (row.command.empty() || !row.checked) continue;

            wait.chart = row.param ? 1 : 0;
            wait.condition = row.condition ? 1 : 0;
            wait.threshold = static_cast<float>(row.value);
            // A value met under the previous row's condition must not end this row's wait.
            wait.event.Reset();
            Log(LogLevel::Debug, "macro: " + row.command + " chart " +
                                     std::to_string(wait.chart.load()) + " condition " +
                                     std::to_string(wait.condition.load()) + " value " +
                                     std::to_string(row.value));

            control.currentRow = i;
            // Taken before sending, so the time the send needs counts towards the row's TIME: with
            // 500 ms and a send of 120 ms, 380 ms of waiting remain.
            const auto sentAt = clock.Now();
            send(row.command);
            if (lost()) {
                // The row was sent, so it is reported as played, but without a wait.
                report.played.push_back(MacroRowOutcome{i, false});
                return report;
            }
            // Tests the stored float, as OfferValue does. A value too small for a float becomes 0
            // there and so means no condition in both places.
            const bool hasCondition = wait.threshold.load() != 0.0f;
            const bool met = clock.WaitUntil(sentAt + std::chrono::milliseconds(row.timeMs),
                                             hasCondition ? &wait.event : nullptr);
            if (met) wait.event.Reset();
            Log(LogLevel::Debug,
                met ? "macro: the condition ended the wait" : "macro: the time ran out");
            report.played.push_back(MacroRowOutcome{i, met});
            if (lost() || stopRequested()) return report;
        }
        // `played` grows over all passes, so the size before this pass is compared instead of
        // testing for empty.
        const bool playedNothing = report.played.size() == playedBefore;
        if (playedNothing) control.cycle = false;
        // Reaching `maxPasses` leaves `cycle` set, unlike a stop or a lost line.
        if (!control.cycle || (maxPasses > 0 && report.passes >= maxPasses)) return report;
    }
}

} // namespace kt::terminal
