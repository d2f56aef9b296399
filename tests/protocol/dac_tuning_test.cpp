// The automatic DAC tuning against the virtual controller's output stage, with the waits
// skipped.

#include "diagnostics/logger.h"
#include "protocol/dac_tuning.h"
#include "protocol/kt7200_adv.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kt::protocol {
namespace {

// Connects a device object to a virtual controller and records what a tuning run does: the pauses
// it asks for are added up instead of slept, and its log lines are collected. Both callbacks hold
// this object's address, so an instance has to stay where it was built.
struct TuningRun {
    explicit TuningRun(sim::SimOptions options) : sim(options) {
        // Returning true tells the tuning to go on; the cancel test below returns false from the
        // same hook to stop it.
        sim.device.SetTuningWait([this](std::chrono::milliseconds ms) {
            waited += ms;
            return true;
        });
        diagnostics::SetLogSink(
            [this](diagnostics::LogLevel, std::string_view line) { log.emplace_back(line); });
    }
    // The log sink is set through a free function and would outlive this object, so it is emptied
    // here, before the log vector it writes to is destroyed.
    ~TuningRun() { diagnostics::SetLogSink({}); }

    // Asks the controller over the line for the slope it has stored, rather than trusting the
    // device object's own dacB. A failed read is recorded as a test failure and does not stop the
    // test.
    float slope(std::uint8_t ch) {
        float a = 0, b = 0, vmax = 0;
        EXPECT_TRUE(sim.device.ReadDacParameters(ch, a, b, vmax));
        return b;
    }
    // Hands back a copy made under the firmware's state lock, so the caller can look at it without
    // holding the lock.
    sim::ChannelState channel(std::uint8_t ch) {
        std::lock_guard lock(sim.server.firmware().stateLock());
        return sim.server.firmware().device().channels[ch];
    }

    testing::SimConnection sim;
    std::vector<std::string> log;
    std::chrono::milliseconds waited{0};
};

// A load of 10 ohms lets the tuning run through; with 0 it reads 0 V at the output and gives up.
sim::SimOptions withLoad(double ohms) {
    sim::SimOptions options;
    options.loadOhms = ohms;
    return options;
}

TEST(DacTuningTest, AResistiveLoadGetsACorrectedSlopeAndTheOutputEndsOff) {
    TuningRun run(withLoad(10));
    const float before = run.slope(1);
    ASSERT_TRUE(run.sim.device.TuneDac(1)) << run.sim.device.tuningMessage;
    EXPECT_TRUE(run.sim.device.tuningMessage.empty());
    const float after = run.slope(1);
    // With the factors below the ratio comes to about 1.0525, which takes the stored 2730.67 to
    // about 2874.
    EXPECT_NE(after, before);
    // Exact equality is right here: the value the device object remembers and the one read back
    // are the same float.
    EXPECT_EQ(after, run.sim.device.dacB);
    // The stage is 4.5 % steeper than the stored slope, the load sees 1 % less and the
    // stage's offset is 14 codes off the 5000-code step.
    EXPECT_NEAR(after / before, 1.045 * 10.1 / 10 * 5000 / 5014, 0.001);
    EXPECT_FALSE(run.channel(1).stage.on);
    EXPECT_EQ(run.channel(1).mode, 0);
    // This works because both channels start with the same slope, so the value read from channel 1
    // also serves for channel 0.
    EXPECT_EQ(run.slope(0), before); // the other channel is untouched
    // Seven waits, 5200 ms together. The cancel and vanish tests below number their waits in this
    // order.
    EXPECT_EQ(run.waited, std::chrono::milliseconds(1000 + 200 + 500 + 1000 + 1000 + 1000 + 500));

    // The beginnings of the expected lines. Several stop where a measured value or a hex reply
    // follows. The code 27768 is the stored offset 32768 less the step of 5000.
    const std::vector<std::string> expected = {
        "Все выключили, ожидаем 0V",
        "ответ на 0х16 команду: hex = ",
        "Установили напряжение, ожидаем 0.5V",
        "ответ на 0х16 команду: hex = ",
        "прочитали и запомнили текущие коэффициенты",
        "ответ на 0х24 команду: ChN = 1, DAC1 = 32768.000000, DAC2 = 2730.669922, DAC3 = 6.000000",
        "Устанавливаем напряжение, команда 0x22 k = 27768",
        "установили новые коэффициенты",
        "0х23 команда: ChN = 1, DAC1 = 32768.000000, DAC2 = ",
        "ПРОВЕРКА. Установили напряжение, ожидаем 0.5V",
        "ответ на 0х16 команду: hex = ",
        "Сравниваем дельту начальную: ",
        "ВСЕ ХОРОШО, ПОЗДРАВЛЯЮ!",
        "Все выключили, конец процедуры!",
    };
    // A fatal check, because the loop below indexes the log by the size of the expected list.
    ASSERT_EQ(run.log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.log[i].rfind(expected[i], 0), 0u) << run.log[i];
}

TEST(DacTuningTest, ASecondRunCannotImproveAndRestoresTheSlope) {
    TuningRun run(withLoad(10));
    ASSERT_TRUE(run.sim.device.TuneDac(0));
    const float tuned = run.slope(0);
    // Drops the lines of the successful first run, so that the positions checked below belong to
    // the second one.
    run.log.clear();
    EXPECT_FALSE(run.sim.device.TuneDac(0));
    EXPECT_EQ(run.sim.device.tuningMessage, kTuningFailed);
    // The old slope has to come back bit for bit, not merely close to it.
    EXPECT_EQ(run.slope(0), tuned);
    // Guards the subtraction below, which would wrap round on a shorter log.
    ASSERT_GE(run.log.size(), 3u);
    EXPECT_EQ(run.log[run.log.size() - 3], "улучшить не удалось, - возвращаем старые коэффициенты");
    EXPECT_FALSE(run.channel(0).stage.on);
}

TEST(DacTuningTest, AnOpenOutputIsNoTec) {
    TuningRun run(withLoad(0));
    const float before = run.slope(0);
    EXPECT_FALSE(run.sim.device.TuneDac(0));
    EXPECT_EQ(run.sim.device.tuningMessage, kTuningNoTec);
    // The run gives up at the 0.5 V check, before the step that stores a new slope, so there is
    // nothing to restore.
    EXPECT_EQ(run.slope(0), before);
    // The refusal is the fifth of six lines; one more follows it, so the run still goes through
    // its ending after giving up.
    ASSERT_EQ(run.log.size(), 6u);
    EXPECT_EQ(run.log[4],
              "Вместо 0.5V получили 0.000000! (f1 < 0.25) продолжение невозможно, - выходим");
}

TEST(DacTuningTest, AWarmTecStopsBeforeTheOutputIsDriven) {
    TuningRun run(withLoad(10));
    {
        std::lock_guard lock(run.sim.server.firmware().stateLock());
        // Two kelvin above ambient is enough for the tuning to refuse. The inner scope releases
        // the lock before the tuning starts to exchange frames with the server.
        run.sim.server.firmware().device().channels[0].plant.setLoadTemperature(sim::kAmbientK + 2);
    }
    // Taken right before the run, with no slope read in between, since such a read would add
    // frames of its own to the difference.
    const std::uint64_t framesBefore = run.sim.server.framesServed();
    EXPECT_FALSE(run.sim.device.TuneDac(0));
    EXPECT_EQ(run.sim.device.tuningMessage, kTuningNotStabilized);
    // Switch-off, the reading, switch-off again: 3 + 1 + 3 frames, nothing driven.
    EXPECT_EQ(run.sim.server.framesServed() - framesBefore, 7u);
    EXPECT_EQ(run.log.size(), 3u);
}

TEST(DacTuningTest, TheSlopeStepIsSentFromTheStoredOffset) {
    TuningRun run(withLoad(10));
    // Moves the stored offset away from the usual 32768, so that a step computed from a fixed
    // 32768 would show up as 27768.
    ASSERT_TRUE(run.sim.device.WriteDacCoefficients(0, 20000.0f, 2730.67f));
    {
        std::lock_guard lock(run.sim.server.firmware().stateLock());
        // The stage's real offset differs from the stored one by 10 codes. The expected step is
        // 20000 - 5000 = 15000; starting from the real offset would give 15010.
        run.sim.server.firmware().device().channels[0].stage.offsetCodes = 20010;
    }
    // The result is left unchecked, as this test is about the code sent on the way and not about
    // how the tuning ends.
    run.sim.device.TuneDac(0);
    ASSERT_GE(run.log.size(), 7u);
    EXPECT_EQ(run.log[6], "Устанавливаем напряжение, команда 0x22 k = 15000");
}

// Repeats the run with the cancel at a later wait each time. By waits 6 and 7 the new slope is
// already stored, so there the tuning has to write the old one back; at the earlier waits it has
// nothing to undo.
TEST(DacTuningTest, ACancelAtAnyWaitLeavesTheCoefficientsAsTheyWere) {
    constexpr int kWaits = 7; // the waits of a complete run
    for (int cancelAt = 1; cancelAt <= kWaits; ++cancelAt) {
        SCOPED_TRACE("cancelled at wait " + std::to_string(cancelAt));
        TuningRun run(withLoad(10));
        int waits = 0;
        // Replaces the adding hook of TuningRun. With cancelAt = 3 the first two waits return true
        // and the third returns false.
        run.sim.device.SetTuningWait([&](std::chrono::milliseconds) { return ++waits < cancelAt; });
        float a = 0, before = 0, vmax = 0;
        ASSERT_TRUE(run.sim.device.ReadDacParameters(1, a, before, vmax));
        std::vector<int> steps;
        run.sim.device.SetTuningObserver(
            [&](int step, std::string_view) { steps.push_back(step); });

        EXPECT_FALSE(run.sim.device.TuneDac(1));
        EXPECT_EQ(run.sim.device.tuningMessage, kTuningCancelled);
        // The count stops at the cancelled wait, so switching off and restoring must not ask for
        // another one.
        EXPECT_EQ(waits, cancelAt);
        EXPECT_EQ(run.slope(1), before);
        EXPECT_FALSE(run.channel(1).stage.on);
        ASSERT_FALSE(run.log.empty());
        EXPECT_EQ(run.log.back(), "Все выключили, конец процедуры!");
        ASSERT_FALSE(steps.empty());
        // A cancelled run also reports the last step, which lets a progress display reach its end.
        EXPECT_EQ(steps.back(), kTuningSteps);
    }
}

TEST(DacTuningTest, TheObserverGetsEveryLogLineInEnglishWithRisingSteps) {
    TuningRun run(withLoad(10));
    std::vector<std::pair<int, std::string>> lines;
    run.sim.device.SetTuningObserver(
        [&](int step, std::string_view line) { lines.emplace_back(step, line); });
    ASSERT_TRUE(run.sim.device.TuneDac(0));
    // One observer line for each log line; this also makes the fixed index 6 below point at the
    // same message as in the log.
    ASSERT_EQ(lines.size(), run.log.size());
    EXPECT_EQ(lines.front().second, "Output switched off, expecting 0 V");
    EXPECT_EQ(lines.back(),
              std::make_pair(kTuningSteps, std::string("Output switched off, end of procedure")));
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].first, lines[i].first) << lines[i].second;
    EXPECT_EQ(lines[6].second, "Driving the output with DAC code 27768 (0x22)");
}

std::string slopeText(float b) {
    char text[32];
    std::snprintf(text, sizeof text, "b = %.6g", double(b));
    return text;
}

TEST(DacTuningTest, AControllerThatVanishesEndsTheRunWithWhatItMayHold) {
    const std::string notChanged = "connection lost before a new slope was stored: the DAC slope "
                                   "was not changed";
    // The message counts channels from one, so channel index 1 is called channel 2.
    const std::string outputOn = "; the output of channel 2 may still be on";
    struct Case {
        int vanishAt; // the wait during which the controller goes away
        bool newSlope;
        bool outputLeftOn;
    };
    // The new slope is stored between waits 5 and 6, hence newSlope from 6 on. The output is being
    // driven during waits 2, 3, 5 and 7, and those are the cases that warn about it.
    for (const Case& c :
         {Case{1, false, false}, Case{2, false, true}, Case{3, false, true}, Case{4, false, false},
          Case{5, false, true}, Case{6, true, false}, Case{7, true, true}}) {
        SCOPED_TRACE("vanished at wait " + std::to_string(c.vanishAt));
        // Built by hand instead of through TuningRun, because the server has to be destroyed in
        // the middle of the run.
        auto server = std::make_unique<sim::SimServer>(withLoad(10));
        TKT7200Adv device;
        PortSlot slot = OpenPortSlot(server->commandPortPath(), 19200, true);
        ASSERT_TRUE(slot.handle);
        device.SetPortSlots(&slot, nullptr);
        float a = 0, before = 0, vmax = 0;
        ASSERT_TRUE(device.ReadDacParameters(1, a, before, vmax));
        int waits = 0;
        device.SetTuningWait([&](std::chrono::milliseconds) {
            if (++waits == c.vanishAt) server.reset(); // its ports hang up
            return true;
        });
        std::vector<std::string> lines;
        device.SetTuningObserver([&](int, std::string_view line) { lines.emplace_back(line); });

        EXPECT_FALSE(device.TuneDac(1));
        EXPECT_EQ(waits, c.vanishAt) << "no wait after the line was lost";
        EXPECT_TRUE(device.tuningLineLost);
        // The controller can no longer be asked, so the expected text takes the new slope from
        // what the device object remembers.
        const std::string expected =
            (c.newSlope
                 ? "connection lost after the new slope was stored: the controller may "
                   "hold " +
                       slopeText(device.dacB) + " (before the tuning " + slopeText(before) + ")"
                 : notChanged) +
            (c.outputLeftOn ? outputOn : "");
        EXPECT_EQ(device.tuningMessage, expected);
        if (c.newSlope) {
            // Without this, a message naming the same slope twice would also pass.
            EXPECT_NE(device.dacB, before);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Connection lost");
        device.CloseAllPorts();
    }
}

TEST(DacTuningTest, AControllerThatStopsAnsweringEndsTheRunWithWhatItMayHold) {
    TuningRun run(withLoad(10));
    float a = 0, before = 0, vmax = 0;
    ASSERT_TRUE(run.sim.device.ReadDacParameters(1, a, before, vmax));
    int waits = 0;
    run.sim.device.SetTuningWait([&](std::chrono::milliseconds) {
        // Unlike in the test above the port stays open, so the run ends on an unanswered command
        // and not on a lost line. That command may or may not have been carried out, which is why
        // the message names both slopes and warns about the output.
        if (++waits == 6) { // the new slope is stored; the controller falls silent
            std::lock_guard lock(run.sim.server.firmware().stateLock());
            run.sim.server.firmware().device().busy = sim::BusyJob::ZMeasurement;
            // A time so far ahead that the controller stays busy for the rest of the test.
            run.sim.server.firmware().device().busyUntil = 1e12;
        }
        return true;
    });
    EXPECT_FALSE(run.sim.device.TuneDac(1));
    EXPECT_FALSE(run.sim.device.tuningLineLost);
    EXPECT_EQ(run.sim.device.tuningMessage,
              "switching the output (0x30) failed: the controller may hold " +
                  slopeText(run.sim.device.dacB) + " or the old " + slopeText(before) +
                  "; the output of channel 2 may still be on");
}

} // namespace
} // namespace kt::protocol
