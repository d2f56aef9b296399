// Waiting for a silent controller against the virtual controller: a Z measurement waited
// out, the refusal of every other exchange meanwhile, a stop mid-wait, a lost line and the
// limit.

#include "regulation/controller_wait.h"
#include "protocol/exchange_failure.h"
#include "regulation/zmeter.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kt::regulation {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

// Each wait below runs against a set length of silence: 600 s stands for a controller that will
// not answer within the test, while 1 and 1.5 s give waits that end by themselves well inside the
// 10 s polling limit.
sim::SimOptions silentFor(double seconds) {
    sim::SimOptions options;
    options.zmeterSeconds = seconds;
    return options;
}

TEST(ControllerWaitTest, ZMeasurementIsWaitedOutWhileOtherExchangesAreRefused) {
    testing::SimConnection sim(silentFor(1.5));
    ASSERT_TRUE(sim.device.StartZMeasurement(0, kZParameter, kKindZ));
    // The callback writes these while the test thread polls, so both are atomic. They are declared
    // before the wait because it captures them by reference: locals go in reverse order, so the
    // wait is gone before they are.
    std::atomic<int> finishedCalls{0};
    std::atomic<WaitOutcome> reported{WaitOutcome::Running};
    ControllerWait wait(sim.device, kZOperationName, ProbeUntilAnswer(sim.device),
                        [&](WaitOutcome outcome) {
                            reported = outcome;
                            ++finishedCalls;
                        });

    EXPECT_EQ(sim.device.LongOperation(), "Z measurement");
    float kp = 0, ki = 0, kd = 0;
    // The 1.5 s silence is still running here, so an ordinary read must be turned away. The flag
    // and the failure text are checked as well, because a plain false could also come from a
    // broken line.
    EXPECT_FALSE(sim.device.ReadPidCoefficients(0, kp, ki, kd));
    EXPECT_TRUE(sim.device.GetFlags() & protocol::kFlagLongOperation);
    EXPECT_NE(protocol::ExchangeFailureText(sim.device).find("Measurement running"), std::string::npos);

    ASSERT_TRUE(WaitUntil([&] { return wait.Finished(); }, 10s));
    // Join comes before the outcome and the call count are read. Once the thread has ended nothing
    // can call back again, so a count of 1 is final and not just the count so far.
    wait.Join();
    EXPECT_EQ(wait.Outcome(), WaitOutcome::Answered);
    EXPECT_EQ(reported.load(), WaitOutcome::Answered);
    EXPECT_EQ(finishedCalls.load(), 1);
    EXPECT_TRUE(sim.device.LongOperation().empty());

    // The result can be fetched only now that the line is free. Its channel must be the 0 given to
    // StartZMeasurement.
    const auto result = ReadResult(sim.device);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->channel, 0);
    EXPECT_GT(result->resistance, 0);
    EXPECT_GT(result->z, 0);
    EXPECT_GT(result->tau, 0);
}

TEST(ControllerWaitTest, StopEndsTheWaitAndFreesTheLine) {
    testing::SimConnection sim(silentFor(600));
    ASSERT_TRUE(sim.device.StartZMeasurement(1, kZParameter, kKindR));
    {
        ControllerWait wait(sim.device, kZOperationName, ProbeUntilAnswer(sim.device), {});
        ASSERT_TRUE(WaitUntil([&] { return wait.ElapsedSeconds() >= 0; }));
        wait.Stop();
        // Stop asks and Join waits for the thread to end. With 600 s of silence and no limit given
        // here, an answer cannot be what ends the wait.
        wait.Join();
        EXPECT_EQ(wait.Outcome(), WaitOutcome::Stopped);
    }
    EXPECT_TRUE(sim.device.LongOperation().empty());
}

TEST(ControllerWaitTest, DestroyingAWaitMidProbeLeavesNoThread) {
    testing::SimConnection sim(silentFor(600));
    ASSERT_TRUE(sim.device.StartZMeasurement(0, kZParameter, kKindZ));
    auto wait = std::make_unique<ControllerWait>(sim.device, kZOperationName,
                                                 ProbeUntilAnswer(sim.device), [](WaitOutcome) {});
    // Neither Stop nor Join is called first, so the destructor has to end the probing itself. If
    // it waited for the controller's answer, the test would hang for the 600 s of silence.
    wait.reset(); // joins
    EXPECT_TRUE(sim.device.LongOperation().empty());
}

TEST(ControllerWaitTest, LostLineEndsTheWait) {
    // The server sits behind a pointer so that it can be destroyed in the middle of the test,
    // while the device and the wait stay alive.
    auto server = std::make_unique<sim::SimServer>(silentFor(600));
    protocol::TKT7200Adv device;
    protocol::PortSlot slot = protocol::OpenPortSlot(server->commandPortPath(), 19200, true);
    ASSERT_TRUE(slot.handle);
    // The device gets the slot's address, not the slot, so the slot has to stay in place while the
    // port is in use. It is destroyed before the device, being declared later, which is why the
    // ports are closed at the end of the test body.
    device.SetPortSlots(&slot, nullptr);
    ASSERT_TRUE(device.StartZMeasurement(0, kZParameter, kKindZ));
    ControllerWait wait(device, kZOperationName, ProbeUntilAnswer(device), {});
    server.reset(); // the controller vanishes: its port hangs up
    ASSERT_TRUE(WaitUntil([&] { return wait.Finished(); }, 10s));
    EXPECT_EQ(wait.Outcome(), WaitOutcome::LineLost);
    device.CloseAllPorts();
}

TEST(ControllerWaitTest, SilenceBeyondTheLimitTimesOut) {
    testing::SimConnection sim(silentFor(600));
    ASSERT_TRUE(sim.device.StartZMeasurement(0, kZParameter, kKindZ));
    // The limit of 300 ms is far below the 600 s of silence, so the limit ends the wait. The port
    // stays open, which keeps this outcome apart from LineLost.
    ControllerWait wait(sim.device, kZOperationName, ProbeUntilAnswer(sim.device), {}, 300ms);
    ASSERT_TRUE(WaitUntil([&] { return wait.Finished(); }, 10s));
    EXPECT_EQ(wait.Outcome(), WaitOutcome::TimedOut);
}

TEST(ControllerWaitTest, AutoPidIsWaitedOutAndGivesNewCoefficients) {
    testing::SimConnection sim(silentFor(1));
    float before[3] = {};
    // The old coefficients are read before the tuning starts, since such a read is refused while a
    // long operation runs.
    ASSERT_TRUE(sim.device.ReadPidCoefficients(0, before[0], before[1], before[2]));
    ASSERT_TRUE(sim.device.StartAutoPid(0));
    // This operation leaves no Z result to ask for, so the wait probes with the device information
    // instead.
    ControllerWait wait(sim.device, kAutoPidOperationName, ProbeDeviceInfo(sim.device), {});
    ASSERT_TRUE(WaitUntil([&] { return wait.Finished(); }, 10s));
    EXPECT_EQ(wait.Outcome(), WaitOutcome::Answered);
    float after[3] = {};
    ASSERT_TRUE(sim.device.ReadPidCoefficients(0, after[0], after[1], after[2]));
    EXPECT_NE(after[0], before[0]);
    EXPECT_GT(after[0], 0);
}

} // namespace
} // namespace kt::regulation
