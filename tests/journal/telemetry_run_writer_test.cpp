// Monitor runs in the journal: what the writer thread stores reads back as it was queued,
// run by run; a store that cannot be used or fails mid-run turns recording off with one
// message; a run becomes overlay points aligned to its start.

#include "journal/monitor_run.h"
#include "journal/telemetry_run_writer.h"
#include "journal_test_support.h"
#include "monitor/chart_parameters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>

namespace kt::journal {
namespace {

using ::testing::HasSubstr;
using testing::ScratchFolder;

// NaN stands for a quantity without a value. It compares unequal even to itself, so the tests look
// for it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Collects what a writer reports. The handler keeps a pointer to this object and may be called
// from the writer's thread, so it locks, all() returns a copy made under the same lock, and the
// object must be declared before the writer to outlive it.
struct Messages {
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return messages;
    }
    TelemetryRunWriter::MessageHandler handler() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex);
            messages.push_back(message);
        };
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

TelemetryRun Header(std::int64_t startMs) {
    return MonitorRunHeader({monitor::kDefaultChart1Entry, monitor::kDefaultChart2Entry}, 1234,
                            startMs, "ana");
}

// Opens a store of its own for the read. A failed open gives an empty list, which the caller's
// size check then reports.
std::vector<TelemetryRun> Runs(const ScratchFolder& folder, std::int32_t serial) {
    std::string error;
    auto store = JournalStore::Open(folder.path().string(), error);
    return store ? store->TelemetryRuns(serial) : std::vector<TelemetryRun>{};
}

std::vector<TelemetrySample> Samples(const ScratchFolder& folder, std::int64_t runId) {
    std::string error;
    auto store = JournalStore::Open(folder.path().string(), error);
    return store ? store->ReadTelemetry(runId) : std::vector<TelemetrySample>{};
}

// The sizes are asserted before anything is indexed. An ASSERT here leaves this helper only; the
// calling test goes on.
void ExpectSameSamples(const std::vector<TelemetrySample>& read,
                       const std::vector<TelemetrySample>& queued) {
    ASSERT_EQ(read.size(), queued.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].timeMs, queued[i].timeMs);
        ASSERT_EQ(read[i].values.size(), queued[i].values.size());
        for (std::size_t v = 0; v < read[i].values.size(); ++v) {
            if (std::isnan(queued[i].values[v]))
                EXPECT_TRUE(std::isnan(read[i].values[v]));
            else
                EXPECT_EQ(read[i].values[v], queued[i].values[v]);
        }
    }
}

TEST(TelemetryRunWriter, StoresEachRunsHeaderAndSamplesAsQueued) {
    ScratchFolder folder("run-writer");
    Messages messages;
    std::vector<TelemetrySample> first, second;
    // 300 samples 10 ms apart, from 1000 to 3990, with NaN in every fiftieth, so missing values
    // are part of the round trip.
    for (int i = 0; i < 300; ++i)
        first.push_back({1000 + 10 * i, {298.15 + i * 0.01, i % 50 == 0 ? kNaN : 1.25}});
    for (int i = 0; i < 5; ++i)
        second.push_back({9000 + 10 * i, {300.5, -2.0 + i}});
    {
        TelemetryRunWriter writer(folder.path().string(), messages.handler());
        writer.Add({1, {1.0, 2.0}}); // before any run: belongs nowhere
        writer.BeginRun(Header(1000));
        for (std::size_t i = 0; i < first.size(); ++i) {
            writer.Add(first[i]);
            // The first 101 samples are flushed here; the other 199 follow later and must join the
            // same run.
            if (i == 100) writer.Flush(); // a run written in several batches
        }
        // Samples of the first run may still be queued at this point, and they must not end up in
        // the second.
        writer.BeginRun(Header(9000));
        for (const TelemetrySample& sample : second)
            writer.Add(sample);
    } // the destructor writes what is still queued

    const auto runs = Runs(folder, 1234);
    // Runs are listed newest first, so the run started at 1000 is at index 1.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].startMs, 1000);
    EXPECT_EQ(runs[1].user, "ana");
    EXPECT_EQ(runs[1].source, "Device Monitor");
    EXPECT_EQ(runs[1].columns, (std::vector<std::string>{"Temperature TEC1", "Voltage TEC1"}));
    ExpectSameSamples(Samples(folder, runs[1].id), first);
    ExpectSameSamples(Samples(folder, runs[0].id), second);
    EXPECT_TRUE(messages.all().empty());
}

TEST(TelemetryRunWriter, AStoreThatCannotOpenTurnsRecordingOffWithOneMessage) {
    ScratchFolder folder("run-writer-damaged");
    // A file of 4096 x characters lacks the header SQLite expects, so it is refused as a database.
    std::ofstream(folder.path() / kJournalFileName) << std::string(4096, 'x');
    Messages messages;
    TelemetryRunWriter writer(folder.path().string(), messages.handler());
    writer.BeginRun(Header(1000));
    writer.Add({1000, {298.0, 1.0}});
    // Flush lets the writer thread get through the queue, so on() and the messages can be checked
    // without a race.
    writer.Flush();
    EXPECT_FALSE(writer.on());
    // A new run must neither turn recording back on nor report the failure again.
    writer.BeginRun(Header(2000));
    writer.Add({2000, {298.0, 1.0}});
    writer.Flush();
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_THAT(messages.all()[0], HasSubstr("journal.sqlite"));
    EXPECT_THAT(messages.all()[0], HasSubstr("monitor runs are no longer recorded"));
}

TEST(TelemetryRunWriter, AStoreFailingMidRunTurnsRecordingOffWithOneMessage) {
    ScratchFolder folder("run-writer-fails");
    Messages messages;
    TelemetryRunWriter writer(folder.path().string(), messages.handler());
    writer.BeginRun(Header(1000));
    writer.Add({1000, {298.0, 1.0}});
    // Gets the store open and the run begun before the table goes, so that the failure falls in
    // the middle of a run.
    writer.Flush();
    ASSERT_TRUE(writer.on());
    sqlite3* db = nullptr;
    sqlite3_open((folder.path() / kJournalFileName).c_str(), &db);
    // Dropped through a second connection while the writer keeps its own store open.
    sqlite3_exec(db, "DROP TABLE telemetry_samples", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Several samples after the failure, to show that the message is not repeated for each.
    for (int i = 0; i < 3; ++i) {
        writer.Add({1010 + i, {298.0, 1.0}});
        writer.Flush();
    }
    EXPECT_FALSE(writer.on());
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_THAT(messages.all()[0], HasSubstr("telemetry_samples"));
}

TEST(MonitorRun, ColumnsAreTheChartedQuantitiesOnceAndSamplesHoldKelvin) {
    // A quantity charted twice is recorded once, a negative entry is left out, and the order of
    // the charts is kept.
    EXPECT_EQ(MonitorRunEntries({3, 3}), std::vector<int>{3});
    EXPECT_EQ(MonitorRunEntries({-1, 1}), std::vector<int>{1});
    EXPECT_EQ(MonitorRunEntries({6, 0}), (std::vector<int>{6, 0}));

    protocol::TelemetryRecord record;
    record.tec1Temperature = 298.15f;
    record.tec2Temperature = 301.5f;
    record.supplyVoltage = 12.0f;
    const TelemetrySample sample = MonitorRunSample({3, 6, 0}, record, {true, false}, 77);
    EXPECT_EQ(sample.timeMs, 77);
    ASSERT_EQ(sample.values.size(), 3u);
    // Widening 298.15f to double would give about 298.149994, which fails this exact comparison;
    // the value has to go through the float's shortest decimal form.
    EXPECT_EQ(sample.values[0], 298.15); // the float's own digits, as the chart plots it
    EXPECT_TRUE(std::isnan(sample.values[1])) << "channel 2 is absent";
    EXPECT_EQ(sample.values[2], 12.0) << "the supply needs no channel";
}

TEST(MonitorRun, TheClockFollowsTheControllersCounterAcrossItsRestart) {
    // The first counter value maps to the start time and each count adds 10 ms: 703 is 3 past 700,
    // so 50030. When the counter falls from 704 to 2, time moves on by one count to 50050 and 3
    // gives 50060, so the times never run backwards.
    RunClock clock(50000);
    std::vector<std::int64_t> times;
    for (std::int32_t counter : {700, 701, 703, 704, 2, 3})
        times.push_back(clock.TimeOf(counter));
    EXPECT_EQ(times, (std::vector<std::int64_t>{50000, 50010, 50030, 50040, 50050, 50060}));
}

TEST(MonitorRun, OverlayPointsCountIntervalsFromTheRunsStartInTheDisplayUnit) {
    const TelemetryRun run = Header(5000);
    const std::vector<TelemetrySample> samples = {
        {5000, {300.0, 1.0}}, {5100, {kNaN, 2.0}}, {5250, {301.0, 3.0}}};
    // The last two arguments are the interval in ms and the offset added to temperatures. The NaN
    // sample gives no point, so two of three remain, and the last lies at (5250 - 5000) / 100 =
    // 2.5 intervals.
    const auto temperature = OverlayPoints(run, samples, 3, 100, -273.15);
    ASSERT_EQ(temperature.size(), 2u);
    EXPECT_DOUBLE_EQ(temperature[0].x, 0);
    EXPECT_DOUBLE_EQ(temperature[0].y, 300.0 - 273.15);
    EXPECT_DOUBLE_EQ(temperature[1].x, 2.5);
    const auto voltage = OverlayPoints(run, samples, 1, 100, -273.15);
    ASSERT_EQ(voltage.size(), 3u);
    EXPECT_DOUBLE_EQ(voltage[2].y, 3.0) << "only temperatures change with the unit";
    EXPECT_TRUE(OverlayPoints(run, samples, 2, 100, 0).empty()) << "a quantity not recorded";
}

} // namespace
} // namespace kt::journal
