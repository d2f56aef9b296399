#pragma once
// Playback of a macro file: each checked row's command goes through the terminal's send
// operation, then the player waits the row's TIME or until the wait condition's event
// says the live chart value crossed the row's threshold. The send operation and the clock
// are parameters, so the desktop page passes ones that keep the window responsive and
// tests pass ones that need no port and no real time.

#include "protocol/manual_reset_event.h"
#include "terminal/macro_file.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kt::terminal {

using protocol::ManualResetEvent;

// Shared between the player, which sets it per row, and the monitor window, which offers
// every newly plotted chart value and so sets the event when the condition is met.
struct MacroWaitCondition {
    std::atomic<int> chart{0};          // 0 chart 1, 1 chart 2
    std::atomic<int> condition{0};      // 0 value below the threshold, 1 above
    std::atomic<float> threshold{0.0f}; // 0: no condition
    ManualResetEvent event;

    // Sets the event when `value`, just plotted on chart `chartIndex`, meets the condition.
    void OfferValue(int chartIndex, float value);
};

// What the stop button and the cycle toggle of the page change while a playback runs,
// and which row the player is at, for the page to show.
struct MacroPlaybackControl {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> cycle{false};
    std::atomic<std::size_t> currentRow{0}; // index into the rows of the row sent last
};

class MacroClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~MacroClock() = default;
    virtual TimePoint Now() = 0;
    // Waits until `deadline`, or until `event` is set when one is given; true when the
    // event ended the wait.
    virtual bool WaitUntil(TimePoint deadline, const ManualResetEvent* event) = 0;
};

// Whether the line to the controller is gone (the port hung up): nothing sent after that
// can arrive, so no row is worth waiting for.
using MacroLineLost = std::function<bool()>;

// Real time, blocking the calling thread. With `lineLost` given, a wait also ends soon
// after the line is lost, as nothing the controller could still do will come.
class SteadyMacroClock : public MacroClock {
public:
    explicit SteadyMacroClock(MacroLineLost lineLost = {}) : lineLost_(std::move(lineLost)) {}
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    bool WaitUntil(TimePoint deadline, const ManualResetEvent* event) override;

private:
    MacroLineLost lineLost_;
};

using MacroSend = std::function<void(const std::string& commandLine)>;

struct MacroRowOutcome {
    std::size_t row = 0;       // index into the played rows
    bool conditionMet = false; // the event ended the wait, not the time
};

struct MacroPlaybackReport {
    std::vector<MacroRowOutcome> played;
    int passes = 0;
    bool stopped = false;  // a stop request ended the playback
    bool lineLost = false; // the line to the controller was lost: the playback ended there
};

// Plays the rows once, then again while `control.cycle` stays set (at most `maxPasses`
// passes in all, 0 meaning no limit). The stop request is looked at before each row and
// after each wait: it is cleared, the cycle released and the playback ends there. A clock
// that ends its wait on a stop request therefore stops the playback mid-wait. A pass that
// plays no row ends the cycle, since repeating it would only spin. A lost line, asked of
// `lineLost` after each send and each wait, ends the playback as a stop does.
MacroPlaybackReport PlayMacro(const std::vector<MacroRow>& rows, MacroPlaybackControl& control,
                              MacroWaitCondition& wait, MacroClock& clock, const MacroSend& send,
                              int maxPasses = 0, const MacroLineLost& lineLost = {});

} // namespace kt::terminal
