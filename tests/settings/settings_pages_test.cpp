// The settings pages' logic against the virtual controller: the limits' unit conversion and
// read-back, the auto-start record and its checks, failures in words, and the DAC tuning
// on its worker.

#include "protocol/dac_tuning.h"
#include "settings/auto_start.h"
#include "settings/channel_pair.h"
#include "settings/dac_tuning_run.h"
#include "settings/temperature_limits.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <mutex>

namespace kt::settings {
namespace {

// Runs the logic behind the settings pages, mostly against a virtual controller: temperature
// limits, the auto-start record, writes to a pair of channels and the DAC tuning. Field values are
// turned into Kelvin by subtracting an offset, kCelsius for Celsius and 0 for Kelvin, before they
// are written. Tests then compare the outcome and text a page would show with the controller's
// state, which channel() copies out. The tuning test steers a worker through its own wait function
// and collects the worker's lines in a log guarded by a mutex.
constexpr double kCelsius = -273.15;

sim::ChannelState channel(testing::SimConnection& sim, int ch) {
    // The state is copied while the lock is held and returned by value, so a caller can use it
    // after the firmware has moved on.
    std::lock_guard lock(sim.server.firmware().stateLock());
    return sim.server.firmware().device().channels[ch];
}

TEST(TemperatureLimitsTest, ReadBackMatchesWithinAThousandthOfAKelvin) {
    struct Case {
        std::vector<double> readBack;
        bool match;
    };
    const std::vector<double> written = {223.15, 363.15, 10};
    // A limit may be off by 0.001 in either direction, but 0.002 is too much: 363.152 against
    // 363.15 fails. For the time, 11 against 10 is already a mismatch.
    const Case cases[] = {
        {{223.15, 363.15, 10}, true},   {{223.151, 363.149, 10}, true},
        {{223.15, 363.152, 10}, false}, {{223.148, 363.15, 10}, false},
        {{223.15, 363.15, 11}, false},  {{-1, -1, 0}, false}, // a read that failed
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitsMatch(written, c.readBack), c.match)
            << c.readBack[0] << " " << c.readBack[1] << " " << c.readBack[2];
}

TEST(TemperatureLimitsTest, CelsiusFieldsAreWrittenInKelvinAndConfirmed) {
    testing::SimConnection sim;
    // -50 - (-273.15) gives 223.15 K and 90 gives 363.15 K. The result counts as saved although
    // 10.7 was entered and 10 is held, so the dropped fraction is not taken for a difference.
    const LimitFields fields{-50.00, 90.00, 10.7};
    const LimitsApplyResult result = ApplyTemperatureLimits(sim.device, {fields, fields}, kCelsius);
    EXPECT_TRUE(result.saved) << result.failure;
    EXPECT_EQ(result.Text(), kLimitsSaved);
    for (int ch : {0, 1}) {
        EXPECT_FLOAT_EQ(channel(sim, ch).limitMin, 223.15f);
        EXPECT_FLOAT_EQ(channel(sim, ch).limitMax, 363.15f);
        EXPECT_EQ(channel(sim, ch).limitTime, 10); // the fraction dropped
    }
    ChannelPairValues read;
    ASSERT_TRUE(ReadChannelPair(sim.device, "limits", read).AllOk());
    const LimitFields shown = LimitFieldsFromKelvin(read[1], kCelsius);
    // The controller holds floats, and near these values rounding to a float shifts a number by
    // less than 2e-5, well inside the tolerance of 1e-4.
    EXPECT_NEAR(shown.minimum, -50.0, 1e-4);
    EXPECT_NEAR(shown.maximum, 90.0, 1e-4);
}

TEST(TemperatureLimitsTest, ARefusedChannelIsNamedWithTheReason) {
    testing::SimConnection sim;
    const LimitFields good{250, 350, 200};
    const LimitFields inverted{350, 250, 10}; // the controller wants min below max
    const LimitsApplyResult result = ApplyTemperatureLimits(sim.device, {good, inverted}, 0);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.Text(), "Channel #2: writing failed: the controller refused it (Error in "
                             "parameters or command format)");
    EXPECT_EQ(channel(sim, 0).limitTime, 200); // channel 1 was written all the same
}

TEST(TemperatureLimitsTest, AReadBackOffByTwoThousandthsIsNamedAndNotCalledSaved) {
    testing::SimConnection sim;
    // A controller that stores the maximum a little off what it was sent.
    sim.server.firmware().AddCommand(0x3D, [](sim::SimFirmware& f, protocol::ByteReader& in) {
        // The reply gives the channel index, minimum, maximum and time, with only the maximum
        // shifted. The write itself goes through, so the difference of 0.002 K, twice what is
        // allowed, can be noticed only by reading back.
        const std::uint8_t index = in.get8();
        // ch refers into the firmware's shared state, so the lock has to last until the reply has
        // been built from it.
        std::lock_guard lock(f.stateLock());
        const sim::ChannelState& ch = f.device().channels[index];
        return sim::Reply{}
            .put8(index)
            .putFloat(ch.limitMin)
            .putFloat(ch.limitMax + 0.002f)
            .put8(ch.limitTime);
    });
    const LimitFields fields{-50, 90, 10};
    const LimitsApplyResult result = ApplyTemperatureLimits(sim.device, {fields, fields}, kCelsius);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.Text(), "Channel #1: the controller holds other values than were written "
                             "(shown above)\nChannel #2: the controller holds other values than "
                             "were written (shown above)");
}

TEST(TemperatureLimitsTest, AChannelWithoutFieldsIsNeitherWrittenNorCountedAgainstTheOther) {
    testing::SimConnection sim;
    const LimitFields fields{-50, 90, 10};
    const LimitsApplyResult result =
        ApplyTemperatureLimits(sim.device, {fields, std::nullopt}, kCelsius);
    EXPECT_TRUE(result.saved) << result.failure;
    // With one channel written, the text names that channel instead of using the general
    // kLimitsSaved.
    EXPECT_EQ(result.Text(),
              "Channel #1: the values have been saved into the controller and read back.");
    // A channel without fields is not sent but is still read, so its present values can be shown;
    // 370 is what the controller already held.
    EXPECT_FALSE(result.sent[1]);
    EXPECT_TRUE(result.readOk[1]);
    EXPECT_FLOAT_EQ(channel(sim, 1).limitMax, 370.0f); // as it was
    EXPECT_FLOAT_EQ(float(result.readBack[1][1]), 370.0f);
}

TEST(AutoStartTest, RecordsFollowTheModeAndTheUnitTheFieldsAreShownIn) {
    struct Case {
        AutoStartFields fields;
        double offset;
        std::vector<double> record;
    };
    // Modes 2 and 3 carry a temperature, so 30 °C becomes 303.15 K; the volts of mode 4 stay as
    // they are even with the Celsius offset. The delay survives in mode 1 only: the 20 given with
    // mode 3 becomes 0. Mode 0 drops whatever the other fields hold.
    const Case cases[] = {
        {{.mode = 1, .program = 3, .delay = 20, .tRegulation = 300}, 0, {1, 3, 20}},
        {{.mode = 3, .delay = 20, .pid = 30.0}, kCelsius, {3, 303.15, 0}},
        {{.mode = 2, .tRegulation = 310.5}, 0, {2, 310.5, 0}},
        {{.mode = 4, .volts = -1.25}, kCelsius, {4, -1.25, 0}},
        {{.mode = 0, .program = 7, .volts = 3}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.fields.mode));
        const std::vector<double> record = AutoStartRecord(c.fields, c.offset);
        ASSERT_EQ(record.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(record[i], c.record[i], 1e-9);
        AutoStartFields shown;
        // Fresh fields are filled from the record alone and must give exactly the same record
        // again, so showing a record and applying it unchanged doesn't alter it.
        ShowAutoStartRecord(record, c.offset, shown);
        EXPECT_EQ(AutoStartRecord(shown, c.offset), record);
    }
}

TEST(AutoStartTest, ValuesOutsideTheChannelsLimitsAreRefusedWithTheRunMenusText) {
    const AutoStartBounds bounds{223.15f, 363.15f, 8.0f};
    // 90 °C is the upper limit of 363.15 K itself and is still accepted; 91 in the next check is
    // not.
    EXPECT_EQ(CheckAutoStartFields({.mode = 3, .pid = 90}, bounds, kCelsius), "");
    EXPECT_EQ(CheckAutoStartFields({.mode = 2, .tRegulation = 91}, bounds, kCelsius),
              "You entered an invalid value. \nEnter value between -50[°C] and 90[°C].\nOr "
              "change the temperature limits on the corresponding tab.");
    EXPECT_EQ(CheckAutoStartFields({.mode = 4, .volts = -8.5}, bounds, 0),
              "You entered an invalid value. \nEnter value between -8 [V] and 8 [V].\nOr change "
              "the voltage limits on the corresponding tab.");
    EXPECT_EQ(CheckAutoStartFields({.mode = 1, .program = 16}, bounds, 0),
              "You entered an invalid value. Enter an integer value from 0 to 15.");
    // Mode 0 uses none of the values, so even 1e6 in the pid field is not checked.
    EXPECT_EQ(CheckAutoStartFields({.mode = 0, .pid = 1e6}, bounds, 0), "");
}

TEST(AutoStartTest, GeneralOptionsByteCarriesScreenLowAndUnitHigh) {
    // The unit is shifted up by four bits and the screen added below it: 1 << 4 | 2 = 0x12.
    EXPECT_EQ(GeneralOptionsByte(2, 1), 0x12);
    EXPECT_EQ(BootScreenOf(0x12), 2);
    EXPECT_EQ(UnitOf(0x12), 1);
    EXPECT_EQ(UnitOf(kGeneralOptionsUnread), 3); // no unit of the list
}

TEST(ChannelPairTest, ARefusedCriterionIsAFailureThoughTheCommandSaysTrue) {
    testing::SimConnection sim;
    const ChannelPairOutcome outcome =
        WriteChannelPair(sim.device, "criterion", {{{0.25, 10, 5}, {0.5, 1, 5}}}); // d1 < 2
    EXPECT_TRUE(outcome.ok[0]);
    EXPECT_FALSE(outcome.ok[1]);
    EXPECT_EQ(outcome.failure, "Channel #2: writing failed: the controller refused it (Error in "
                               "parameters or command format)");
    // Without the last argument that the next test passes, both channels are tried and each has
    // its own result, so the refusal on channel 2 doesn't undo what channel 1 was given.
    EXPECT_EQ(channel(sim, 0).inRangeOn, 10);
}

TEST(ChannelPairTest, VoltageLimitsStopAtTheFirstRefusal) {
    testing::SimConnection sim;
    const float before = channel(sim, 1).vMax;
    // The final true ends the run at the first refusal. -1 is refused on channel 1, so the 5 for
    // channel 2 is not sent, and its ok stays false although nothing was wrong with the value.
    const ChannelPairOutcome outcome = WriteChannelPair(sim.device, "vmax", {{{-1}, {5}}}, true);
    EXPECT_FALSE(outcome.ok[0]);
    EXPECT_FALSE(outcome.ok[1]);
    EXPECT_EQ(channel(sim, 1).vMax, before); // not tried
}

// The worker appends to lines while the test may look at them, so both take the mutex. finished is
// atomic because the test polls it without the lock.
struct TuningLog {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
    std::atomic<bool> finished{false};
};

TEST(DacTuningRunTest, ACancelFromAnotherThreadLeavesTheCoefficientsAsTheyWere) {
    testing::SimConnection sim({.loadOhms = 10});
    float a = 0, before = 0, vmax = 0;
    ASSERT_TRUE(sim.device.ReadDacParameters(0, a, before, vmax));
    // log and waits come before run because its callbacks refer to them: locals are destroyed in
    // reverse order, so run goes first.
    TuningLog log;
    std::atomic<int> waits{0};
    // The first waits pass at once; the sixth, after the new slope was stored, holds until
    // the user cancels.
    DacTuningRun run(
        sim.device, 0,
        [&](int step, const std::string& line) {
            std::lock_guard lock(log.mutex);
            log.lines.emplace_back(step, line);
        },
        [&] { log.finished = true; },
        [&](const protocol::ManualResetEvent& cancel, std::chrono::milliseconds) {
            // True lets the tuning go on, and false tells it that the wait was cancelled. The
            // sixth call blocks until the cancel event is set; after 30 seconds it gives up, so a
            // cancel that never comes can't hold the worker for good.
            if (++waits < 6) return true;
            cancel.WaitFor(std::chrono::seconds(30));
            return !cancel.IsSet();
        });
    // The count goes up before the worker blocks, so 6 means it has reached the sixth wait. It
    // stays there until Cancel, which gives the check of the new slope a steady state to look at.
    ASSERT_TRUE(testing::WaitUntil([&] { return waits.load() == 6; }));
    EXPECT_NE(channel(sim, 0).dacB, before); // the new slope is in the controller now
    run.Cancel();
    ASSERT_TRUE(testing::WaitUntil([&] { return log.finished.load(); }));
    EXPECT_TRUE(run.Finished());
    EXPECT_FALSE(run.Kept());
    EXPECT_EQ(run.Message(), protocol::kTuningCancelled);
    // The slope must equal the one read at the start exactly, with no tolerance, and the stage
    // must be off as well.
    EXPECT_EQ(channel(sim, 0).dacB, before);
    EXPECT_FALSE(channel(sim, 0).stage.on);
    std::lock_guard lock(log.mutex);
    ASSERT_FALSE(log.lines.empty());
    // The last line carries the final step number even after a cancel, so a progress display
    // driven by it still reaches its end.
    EXPECT_EQ(log.lines.back().first, protocol::kTuningSteps);
}

} // namespace
} // namespace kt::settings
