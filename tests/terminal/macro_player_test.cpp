// Macro playback with a scripted clock: order, skipped rows, stop, cycle and the wait
// condition.

#include "terminal/macro_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kt::terminal {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Time moves only when the player waits; a wait ends at once when its event is set.
class ScriptedClock : public MacroClock {
public:
    TimePoint Now() override { return now; }
    // The requested length is recorded before the event is looked at, so a wait ended early still
    // appears in waits at its full length. Only the timeout path moves time on, and true means the
    // event ended the wait.
    bool WaitUntil(TimePoint deadline, const ManualResetEvent* event) override {
        waits.push_back(std::chrono::duration_cast<Ms>(deadline - now));
        if (event && event->IsSet()) return true;
        now = deadline;
        return false;
    }

    TimePoint now{};
    std::vector<Ms> waits;
};

MacroRow row(const char* command, bool checked, int timeMs, double value = 0, bool chart2 = false,
             bool above = false) {
    // The value is fifth among this helper's parameters but last in the row's aggregate, after the
    // two flags. The caption stays empty because no test here reads it.
    return MacroRow{"", command, checked, timeMs, chart2, above, value};
}

class MacroPlayerTest : public ::testing::Test {
protected:
    // Playback runs on the test's own thread and returns when it is over. With maxPasses 0 there
    // is no limit, so a cycling test must end it through control, lineLost or rows with nothing to
    // play.
    MacroPlaybackReport play(const std::vector<MacroRow>& rows, int maxPasses = 0) {
        return PlayMacro(
            rows, control, wait, clock,
            [&](const std::string& line) {
                sent.push_back(line);
                // The hook runs after the line is recorded, so sent.size() inside it already
                // counts the current line. It stands for whatever happens between a send and its
                // wait.
                if (onSend) onSend(line);
            },
            maxPasses, [&] { return lineLost; });
    }

    MacroPlaybackControl control;
    MacroWaitCondition wait;
    ScriptedClock clock;
    std::vector<std::string> sent;
    std::function<void(const std::string&)> onSend;
    bool lineLost = false;
};

TEST_F(MacroPlayerTest, PlaysCheckedRowsInOrderAndWaitsTheirTime) {
    const auto report = play(
        {row("4B", true, 100), row("04", false, 500), row("", true, 700), row("4A", true, 50)});
    EXPECT_EQ(sent, (std::vector<std::string>{"4B", "4A"}));
    // The skipped rows' 500 ms and 700 ms are missing here: a row that is unchecked, or checked
    // with an empty command, is passed over together with its wait.
    EXPECT_EQ(clock.waits, (std::vector<Ms>{100ms, 50ms}));
    EXPECT_EQ(report.passes, 1);
    EXPECT_FALSE(report.stopped);
}

TEST_F(MacroPlayerTest, CyclesUntilStoppedBeforeTheNextRow) {
    control.cycle = true;
    onSend = [&](const std::string&) {
        // With two rows a pass, sends 1 and 2 are pass 1, sends 3 and 4 pass 2, and send 5 is the
        // first row of pass 3. The pass that was cut short is counted, hence 3 below.
        if (sent.size() == 5) control.stopRequested = true;
    };
    const auto report = play({row("01", true, 10), row("02", true, 10)});
    EXPECT_EQ(sent.size(), 5u) << "the row in progress finishes, the next one is not sent";
    EXPECT_EQ(clock.waits.size(), 5u);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.passes, 3);
    EXPECT_FALSE(control.stopRequested) << "the stop request is cleared once acted on";
    EXPECT_FALSE(control.cycle) << "stopping releases the cycle";
}

TEST_F(MacroPlayerTest, CycleEndsWhenReleasedOrAtThePassLimit) {
    control.cycle = true;
    EXPECT_EQ(play({row("01", true, 1)}, 3).passes, 3);
    EXPECT_EQ(sent.size(), 3u);

    // The cycle flag is not set again here: reaching the pass limit leaves it on. Send 4 is the
    // last row of pass 2, so releasing the cycle there ends playback without a third pass.
    sent.clear();
    onSend = [&](const std::string&) {
        if (sent.size() == 4) control.cycle = false;
    };
    EXPECT_EQ(play({row("01", true, 1), row("02", true, 1)}).passes, 2);
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(MacroPlayerTest, AStopDuringTheLastWaitEndsPlaybackAndIsCleared) {
    // A clock that gives up its wait on a stop request, as the page's does.
    onSend = [&](const std::string&) { control.stopRequested = true; };
    // With a single row there is no next row before which the stop could be noticed, so it has to
    // be checked after the last wait as well.
    const auto report = play({row("01", true, 60000)});
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(control.currentRow, 0u);
    EXPECT_FALSE(control.stopRequested) << "no stale request for the next playback";
}

TEST_F(MacroPlayerTest, CycleWithNothingToPlayDoesNotSpin) {
    control.cycle = true;
    // A pass that plays nothing also waits for nothing, so repeating it with no pass limit would
    // loop forever. It counts as one pass and ends the playback, as does an empty list.
    EXPECT_EQ(play({row("04", false, 5), row("", true, 5)}).passes, 1);
    EXPECT_EQ(play({}).passes, 1);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(control.cycle);
}

TEST_F(MacroPlayerTest, ConditionMetOnTheSelectedChartEndsTheWait) {
    // The monitor plots values after each send; only chart 2 above 300 ends the first row.
    onSend = [&](const std::string& line) {
        if (line != "A") return;
        wait.OfferValue(0, 350.0f); // chart 1: not the selected chart
        wait.OfferValue(1, 299.0f); // chart 2, below: condition not met
        EXPECT_FALSE(wait.event.IsSet());
        wait.OfferValue(1, 301.0f);
    };
    // The values arrive inside the send callback, before the wait begins. The player must
    // therefore set chart, direction and threshold before it sends; arming them afterwards would
    // lose the 301 that ends row A's wait.
    const auto report = play({row("A", true, 5000, 300, true, true), row("B", true, 40)});
    ASSERT_EQ(report.played.size(), 2u);
    EXPECT_TRUE(report.played[0].conditionMet);
    EXPECT_FALSE(report.played[1].conditionMet);
    EXPECT_EQ(clock.waits, (std::vector<Ms>{5000ms, 40ms}));
    EXPECT_FALSE(wait.event.IsSet()) << "the event is reset after it ended a wait";
    // Row A had selected chart index 1 and threshold 300; neither may linger after playback, or
    // later monitor values would be compared with a finished row.
    EXPECT_EQ(wait.chart, 0);
    EXPECT_EQ(wait.threshold, 0.0f);
}

TEST_F(MacroPlayerTest, ValueZeroAndStaleEventsWaitTheFullTime) {
    onSend = [&](const std::string&) { wait.event.Set(); }; // however it got set
    // A value of 0 means the row has no condition, so even an event set during its own send does
    // not count as met.
    const auto report = play({row("A", true, 30, 0)});
    EXPECT_FALSE(report.played[0].conditionMet);

    clock.waits.clear();
    wait.event.Set(); // left over from before this row
    onSend = nullptr;
    // This row does have a condition, so its event matters. It has to be cleared before the send,
    // or the leftover signal would end the 20 ms wait at once.
    EXPECT_FALSE(play({row("B", true, 20, 5.0, false, false)}).played[0].conditionMet);
    EXPECT_EQ(clock.waits, (std::vector<Ms>{20ms}));
}

TEST_F(MacroPlayerTest, ALostLineEndsPlaybackAfterTheSendWithoutItsWait) {
    control.cycle = true;
    // Assigned on each send: false for 4B, true for 04. The player asks after the send, so 04 is
    // in sent, its 500 ms wait is not in waits, and 4A is never reached.
    onSend = [&](const std::string& line) { lineLost = line == "04"; };
    const auto report = play({row("4B", true, 100), row("04", true, 500), row("4A", true, 50)});
    EXPECT_EQ(sent, (std::vector<std::string>{"4B", "04"}));
    EXPECT_EQ(clock.waits, (std::vector<Ms>{100ms}));
    EXPECT_TRUE(report.lineLost);
    EXPECT_FALSE(report.stopped);
    EXPECT_FALSE(control.cycle) << "a lost line ends the cycle too";
}

TEST(MacroWaitConditionTest, BelowAndAbove) {
    MacroWaitCondition wait;
    wait.threshold = 10.0f;
    struct Case {
        int condition;
        float value;
        bool met;
    };
    // Condition 0 is below and 1 is above, and both comparisons are strict: exactly 10.0 meets
    // neither.
    for (const Case c : {Case{0, 9.5f, true}, Case{0, 10.0f, false}, Case{1, 10.5f, true},
                         Case{1, 10.0f, false}}) {
        // The event stays set once a value has met the condition, so without this reset the hit of
        // 9.5 would still show in the next case.
        wait.event.Reset();
        wait.condition = c.condition;
        wait.OfferValue(0, c.value);
        EXPECT_EQ(wait.event.IsSet(), c.met) << c.condition << " " << c.value;
    }
}

TEST(ManualResetEventTest, WakesWaitersAndStaysSet) {
    ManualResetEvent event;
    EXPECT_FALSE(event.WaitFor(5ms));
    std::thread setter([&] { event.Set(); });
    // It does not matter whether the setter runs before or after this wait begins, because the
    // event holds its state. The five seconds are only an upper limit for a slow machine.
    EXPECT_TRUE(event.WaitFor(5s));
    setter.join();
    EXPECT_TRUE(event.WaitFor(0ms)) << "stays set until reset";
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(SteadyMacroClockTest, EventEndsTheWaitEarly) {
    SteadyMacroClock clock;
    ManualResetEvent event;
    std::thread setter([&] { event.Set(); });
    // A deadline no test run reaches: only the event can end this wait.
    EXPECT_TRUE(clock.WaitUntil(clock.Now() + 24h, &event));
    setter.join();
    // Without an event only the deadline can end the wait, and that reports false.
    EXPECT_FALSE(clock.WaitUntil(clock.Now() + 1ms, nullptr));
}

TEST(SteadyMacroClockTest, ALineLostDuringTheWaitEndsIt) {
    std::atomic<bool> lost{false};
    // The clock asks this function while it waits. The flag is atomic because another thread sets
    // it.
    SteadyMacroClock clock([&] { return lost.load(); });
    ManualResetEvent event;
    std::thread unplug([&] { lost = true; });
    // Only the lost line can end these waits before the end of the test run.
    EXPECT_FALSE(clock.WaitUntil(clock.Now() + 24h, nullptr));
    // The line is already lost when this wait starts, and the result is still false: true is kept
    // for the event, so a lost line cannot pass for a met condition.
    EXPECT_FALSE(clock.WaitUntil(clock.Now() + 24h, &event));
    unplug.join();
}

} // namespace
} // namespace kt::terminal
