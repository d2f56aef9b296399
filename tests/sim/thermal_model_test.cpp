// The virtual controller's thermal model and regulation, stepped on the model's clock.

#include "sim/firmware.h"
#include "sim/regulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kt::sim {
namespace {

// Model time passes just through Advance, so hundreds of simulated seconds run as fast as the host
// can compute and give the same result on a slow machine.
SimOptions manualClock() {
    SimOptions options;
    options.speed = 0;
    return options;
}

// Starts `mode` on channel 1 and runs the model for `seconds`, recording the span of channel 1's
// temperature over the last `window` seconds.
struct Span {
    // The limits start the wrong way round so that the first reading replaces both. If no step
    // falls in the window they stay so, and the span means nothing.
    double minimum = 1e9, maximum = -1e9, last = 0;
};

// The lock covers the start of the mode and then each reading, but is released around Advance.
// Successive calls on one firmware continue from the temperature the last one reached.
Span runMode(SimFirmware& firmware, std::uint8_t mode, float value, double seconds, double window) {
    {
        std::lock_guard lock(firmware.stateLock());
        EXPECT_TRUE(
            StartMode(firmware.device().channels[0], firmware.device().parameters, mode, value));
    }
    Span run;
    for (double t = 0; t < seconds; t += 0.5) {
        firmware.Advance(0.5);
        // t is the start of a step. With 300 s and a window of 60, steps before t = 240 are
        // skipped and 120 readings are kept, so the approach to the setpoint does not widen the
        // span.
        if (t < seconds - window) continue;
        std::lock_guard lock(firmware.stateLock());
        const double kelvin = firmware.device().channels[0].plant.loadTemperature();
        run.minimum = std::min(run.minimum, kelvin);
        run.maximum = std::max(run.maximum, kelvin);
        run.last = kelvin;
    }
    return run;
}

TEST(ThermalModelTest, PidSettlesNearItsSetpointFromBothSides) {
    for (float setpoint : {300.0f, 280.0f, 315.0f}) {
        SimFirmware firmware(manualClock());
        const Span run = runMode(firmware, protocol::kModePid, setpoint, 300, 60);
        EXPECT_NEAR(run.minimum, setpoint, 0.05) << setpoint;
        EXPECT_NEAR(run.maximum, setpoint, 0.05) << setpoint;
        std::lock_guard lock(firmware.stateLock());
        const std::uint8_t status = ChannelStatusByte(firmware.device().channels[0]);
        // The heating bit is masked out because it depends on the setpoint; the other bits have to
        // match exactly, so an unexpected error bit fails too.
        EXPECT_EQ(status & ~protocol::kChHeating, (3 << protocol::kChModeShift) |
                                                      protocol::kChPresent | protocol::kChRunning |
                                                      protocol::kChTempInRange);
        // Holding a load above ambient takes heating and holding it below takes cooling, so the
        // bit is expected for 315 K and not for 280 K.
        EXPECT_EQ((status & protocol::kChHeating) != 0, setpoint > kAmbientK) << setpoint;
    }
}

TEST(ThermalModelTest, RelayRegulationOscillatesAroundItsSetpoint) {
    SimFirmware firmware(manualClock());
    const Span run = runMode(firmware, protocol::kModeTRegulation, 290.0f, 200, 60);
    // The span must reach to both sides of 290 K, which a controller that settles beside it would
    // fail, and stay under 1.5 K in width.
    EXPECT_LT(run.minimum, 290.0);
    EXPECT_GT(run.maximum, 290.0);
    EXPECT_LT(run.maximum - run.minimum, 1.5);
}

TEST(ThermalModelTest, ConstantVoltageCoolsOrHeatsAndIdleReturnsToAmbient) {
    SimFirmware firmware(manualClock());
    // The three runs share one firmware, so their order counts: 3 V cools the load first, -1 V
    // then has to warm it from there, and idle starts from the warm end. Positive voltage cools,
    // negative heats.
    EXPECT_LT(runMode(firmware, protocol::kModeConstantVoltage, 3.0f, 120, 1).last, 280.0);
    EXPECT_GT(runMode(firmware, protocol::kModeConstantVoltage, -1.0f, 120, 1).last, 305.0);
    EXPECT_NEAR(runMode(firmware, protocol::kModeIdle, 0, 300, 1).last, kAmbientK, 0.1);
}

TEST(ThermalModelTest, SetpointOutsideTheLimitsIsRefusedAndLeavingThemStopsRegulation) {
    SimFirmware firmware(manualClock());
    std::lock_guard lock(firmware.stateLock());
    ChannelState& ch = firmware.device().channels[0];
    EXPECT_FALSE(StartMode(ch, firmware.device().parameters, protocol::kModePid, 400.0f));
    EXPECT_FALSE(StartMode(ch, firmware.device().parameters, protocol::kModeConstantVoltage, 7.0f));
    EXPECT_FALSE(StartMode(ch, firmware.device().parameters, 5, 0));
    // A refused start leaves the mode as it was, which is idle here.
    EXPECT_EQ(ch.mode, protocol::kModeIdle);

    // The upper limit is set at 299 K so that heating with -2 V soon crosses it, and 60 s leaves
    // ample time for the regulation to stop.
    ch.limitMax = 299.0f;
    ch.limitTime = 2;
    ASSERT_TRUE(StartMode(ch, firmware.device().parameters, protocol::kModeConstantVoltage, -2.0f));
    // Advance runs with the lock released, as in runMode. The guard will still unlock at the end
    // of the test, so the lock has to be taken again before that, and before ch is read.
    firmware.stateLock().unlock();
    firmware.Advance(60);
    firmware.stateLock().lock();
    EXPECT_TRUE(ch.limitError);
    EXPECT_EQ(ch.mode, protocol::kModeIdle);
    EXPECT_EQ(firmware.SnapshotLocked().flags, kFlagLimitError1);
}

TEST(ThermalModelTest, SensorResistanceFollowsTheConversionFunction) {
    SensorFunction platinum; // the default Pt1000 polynomial
    const double ohms = platinum.ResistanceAt(300.0);
    // Converting to ohms and back must return the starting temperature, which ties the two
    // directions together without a table of expected resistances.
    EXPECT_NEAR(platinum.TemperatureAt(ohms), 300.0, 1e-6);
    EXPECT_GT(ohms, 1000.0);
    EXPECT_LT(ohms, 1200.0);

    SensorFunction ntc; // about 10 kOhm at 298 K
    ntc.function = 3;
    ntc.coefficients = {1.125e-3f, 2.347e-4f, 8.566e-8f, 0, 0, 0};
    // The resistance of this sensor falls as it warms, the opposite of platinum, so the conversion
    // to ohms has to work for both slopes.
    const double warm = ntc.ResistanceAt(320.0), cold = ntc.ResistanceAt(280.0);
    EXPECT_GT(cold, warm);
    EXPECT_NEAR(ntc.TemperatureAt(warm), 320.0, 1e-6);
    EXPECT_EQ(ntc.ResistanceAt(5.0), 0.0); // never reached between 1 Ohm and 10 MOhm
}

} // namespace
} // namespace kt::sim
