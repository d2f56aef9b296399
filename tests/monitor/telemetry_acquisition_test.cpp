// Acquisition against the virtual controller: masks and periods per interface, ticks in
// both interfaces, the counter restart rule and switching the output off.

#include "monitor/telemetry_acquisition.h"
#include "pty_peer.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kt::monitor {
namespace {

using testing::WaitUntil;

struct MaskCase {
    TelemetryInterface selected;
    int entry1, entry2;
    std::uint16_t mask;
    int period;
};

TEST(TelemetryAcquisitionTest, MaskFollowsTheInterfaceAndBothCharts) {
    const MaskCase cases[] = {
        {TelemetryInterface::Command, 0, 6, 0x3341, 50},
        {TelemetryInterface::NonCommand, 0, 6, 0xB341, 1},
        {TelemetryInterface::Command, 3, 1, 0x3322, 50},
        {TelemetryInterface::NonCommand, 2, 2, 0xB308, 1}, // one bit for both charts
        {TelemetryInterface::Command, 5, 4, 0x3314, 50},
        {TelemetryInterface::Command, 7, -1, 0x3300, 50}, // no such entries
    };
    protocol::TKT7200Adv device; // no ports: only the mask and the period matter here
    protocol::ManualResetEvent ready;
    for (const MaskCase& c : cases) {
        TelemetryAcquisition acquisition(device, ready);
        acquisition.SetPeriod(200);
        acquisition.SetChartEntry(0, c.entry1);
        acquisition.SetChartEntry(1, c.entry2);
        acquisition.SelectInterface(c.selected);
        EXPECT_EQ(acquisition.Mask(), c.mask) << c.entry1 << " " << c.entry2;
        EXPECT_EQ(acquisition.Period(), c.period) << "the period returns to the minimum";
        acquisition.SetPeriod(7);
        EXPECT_EQ(acquisition.Period(), std::max(7, c.period));
        acquisition.SetPeriod(300);
        EXPECT_EQ(acquisition.Period(), kPeriodMaximum);
    }
}

TEST(TelemetryAcquisitionTest, CommandTicksFetchRecordsAndStopSwitchesTheOutputOff) {
    // The controller's clock moves only when the test says, so a tick sees a new sample
    // exactly when one was taken.
    testing::SimConnection line({.firmware = 340, .speed = 0});
    protocol::ManualResetEvent ready;
    line.device.SetTelemetryReadyEvent(&ready);
    TelemetryAcquisition acquisition(line.device, ready);
    acquisition.SetChartEntry(0, 3);
    acquisition.SetChartEntry(1, 0);
    acquisition.SelectInterface(TelemetryInterface::Command);
    ASSERT_TRUE(acquisition.Start());
    {
        std::lock_guard lock(line.server.firmware().stateLock());
        EXPECT_EQ(line.server.firmware().device().telemetryMask, 0x3321);
        EXPECT_EQ(line.server.firmware().device().telemetryPeriod, 50);
    }
    EXPECT_TRUE(acquisition.Running());

    EXPECT_FALSE(acquisition.Tick()) << "no sample taken yet";
    line.server.firmware().Advance(0.5);
    ASSERT_TRUE(acquisition.Tick());
    EXPECT_FALSE(ready.IsSet()) << "the tick clears the signal for the next one";
    const protocol::TelemetryRecord& record = acquisition.Record();
    EXPECT_GT(record.tec1Temperature, 250.0f);
    EXPECT_GT(record.supplyVoltage, 1.0f);
    EXPECT_TRUE(record.status1 & protocol::kChPresent);
    EXPECT_FLOAT_EQ(record.setpoint1, 298.15f);
    EXPECT_FALSE(acquisition.Tick()) << "no new sample before the next period";
    EXPECT_GE(acquisition.NextTickDelay(true).count(), 300) << "most of the 0.5 s period";

    acquisition.Stop();
    EXPECT_FALSE(acquisition.Running());
    std::lock_guard lock(line.server.firmware().stateLock());
    EXPECT_EQ(line.server.firmware().device().telemetryMask, 0);
    EXPECT_EQ(line.server.firmware().device().telemetryPeriod, kStopPeriod);
}

TEST(TelemetryAcquisitionTest, NonCommandTicksTakeTheVirtualControllersFreeRunningLines) {
    testing::SimConnection line({.firmware = 340});
    protocol::PortSlot freeRun =
        protocol::OpenPortSlot(line.server.freeRunPortPath(), 115200, false);
    line.device.SetPortSlots(nullptr, &freeRun);
    protocol::ManualResetEvent ready;
    TelemetryAcquisition acquisition(line.device, ready);
    acquisition.SetChartEntry(0, 6);
    acquisition.SetChartEntry(1, 4);
    acquisition.SelectInterface(TelemetryInterface::NonCommand);
    acquisition.SetPeriod(5);
    ASSERT_TRUE(acquisition.Start());
    EXPECT_EQ(acquisition.Period(), 5) << "Start keeps the period it sent";
    ASSERT_TRUE(acquisition.SendOutput()) << "as a chart change during the run sends it";
    {
        std::lock_guard lock(line.server.firmware().stateLock());
        EXPECT_EQ(line.server.firmware().device().telemetryPeriod, 5);
    }
    EXPECT_TRUE(line.device.FreeRunMode());

    std::vector<std::int32_t> counters;
    ASSERT_TRUE(WaitUntil([&] {
        if (acquisition.Tick()) counters.push_back(acquisition.Record().counter);
        return counters.size() >= 2;
    }));
    EXPECT_GT(counters[1], counters[0]);
    EXPECT_GT(acquisition.Record().tec2Temperature, 250.0f);
    EXPECT_EQ(acquisition.NextTickDelay(false), kFreeRunLookInterval) << "at display rate";

    acquisition.SelectInterface(TelemetryInterface::Command);
    EXPECT_FALSE(line.device.FreeRunMode());
    EXPECT_TRUE(line.device.ReaderActive() == false);
}

// A controller on a scripted free-running line: the test writes the lines, the virtual
// controller answers the commands.
struct ScriptedFreeRunning {
    ScriptedFreeRunning() {
        protocol::PortSlot freeRun = protocol::OpenPortSlot(peer.portPath(), 115200, false);
        line.device.SetPortSlots(nullptr, &freeRun);
        acquisition.SetChartEntry(0, 0);
        // The output is set before the reader starts: the reader drops the first line after
        // a change of the output it is reading, as one of the old output.
        line.device.SetTelemetryOutput(255, acquisition.Mask()); // the reader decodes by it
        acquisition.SelectInterface(TelemetryInterface::NonCommand);
    }
    void send(const std::string& text) { peer.send({text.begin(), text.end()}); }

    testing::SimConnection line{{.firmware = 340}};
    testing::PtyPeer peer;
    protocol::ManualResetEvent ready;
    TelemetryAcquisition acquisition{line.device, ready};
};

TEST(TelemetryAcquisitionTest, ACounterAboutToOverflowConfiguresTheOutputAgainUntilItRestarts) {
    ScriptedFreeRunning f;
    const auto framesBefore = f.line.server.framesServed();
    f.send("\n999001 24.5 70 10 298.15 298.15;");
    ASSERT_TRUE(WaitUntil([&] { return f.acquisition.Tick(); }));
    EXPECT_EQ(f.acquisition.Record().counter, 999001);
    EXPECT_FLOAT_EQ(f.acquisition.Record().supplyVoltage, 24.5f);
    EXPECT_EQ(f.line.server.framesServed(), framesBefore + 1) << "the output command again";
    EXPECT_TRUE(f.acquisition.Tick()) << "the same record once more";
    EXPECT_EQ(f.acquisition.Record().counter, 999001);
    EXPECT_EQ(f.line.server.framesServed(), framesBefore + 2);

    f.send("\n999000 24.0 70 10 298.15 298.15;");
    ASSERT_TRUE(WaitUntil(
        [&] { return f.acquisition.Tick() && f.acquisition.Record().counter == 999000; }));
    const auto framesAfter = f.line.server.framesServed();
    EXPECT_FALSE(f.line.device.FreeRunDataReady().IsSet());
    EXPECT_FALSE(f.acquisition.Tick());
    EXPECT_EQ(f.line.server.framesServed(), framesAfter);
}

// A taker sleeping between free-running records is woken by the next record, once per
// arming; it is never armed while a record waits or one past the counter's restart is
// handed out at every tick.
TEST(TelemetryAcquisitionTest, ASleepingTakerIsWokenOnceByTheNextRecord) {
    ScriptedFreeRunning f;
    std::atomic<int> woken{0};
    f.acquisition.SetRecordListener([&] { ++woken; });
    ASSERT_TRUE(f.acquisition.SleepUntilRecord());
    f.send("\n1 24.5 70 10 298.15 298.15;\n2 24.5 70 10 298.15 298.15;");
    ASSERT_TRUE(WaitUntil([&] { return f.line.device.FreeRunRecord().counter == 2; }));
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(f.acquisition.SleepUntilRecord()) << "two records wait";
    ASSERT_TRUE(f.acquisition.Tick());
    ASSERT_TRUE(f.acquisition.Tick());
    EXPECT_EQ(f.acquisition.Record().counter, 2);

    ASSERT_TRUE(f.acquisition.SleepUntilRecord());
    f.send("\n999001 24.5 70 10 298.15 298.15;");
    ASSERT_TRUE(WaitUntil([&] { return woken.load() == 2; }));
    ASSERT_TRUE(f.acquisition.Tick());
    EXPECT_FALSE(f.acquisition.SleepUntilRecord()) << "the record is handed out again";
}

} // namespace
} // namespace kt::monitor
