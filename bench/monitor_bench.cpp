// The monitor's chart update fed as fast as records can come (1 kHz and beyond), with the
// window of 200 and of 10000 points; the reduction drawn at display rate; and the whole
// acquisition loop on the virtual controller's fastest free-running output (period 1, 100
// records/s), paced as the window paces it, reporting the processor time it takes.

#include "bench_support.h"

#include "monitor/monitor_model.h"
#include "monitor/telemetry_acquisition.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace kt;

protocol::TelemetryRecord recordAt(int i) {
    protocol::TelemetryRecord record;
    record.counter = i;
    record.tec1Temperature = 298.15f + float(i % 500) * 0.01f;
    record.supplyVoltage = 12.0f + float(i % 7) * 0.001f;
    record.status1 = 0x70;
    record.setpoint1 = 298.15f;
    return record;
}

// A model whose series are already full, as after a long run.
monitor::MonitorModel fullModel(int w, terminal::MacroWaitCondition& wait) {
    monitor::MonitorModel model(&wait);
    model.SetPointsWindow(w);
    model.SetParameter(0, 3);
    model.SetParameter(1, 0);
    model.States().SetAcceptedPresence(0, true);
    for (int i = 0; i < 10 * w + 2; ++i)
        model.UpdateCharts(recordAt(i), "12:00:00 ");
    return model;
}

void BM_ChartUpdatePerRecord(benchmark::State& state) {
    terminal::MacroWaitCondition wait;
    wait.threshold = 1000.0f; // a macro waiting: every value is offered and compared
    monitor::MonitorModel model = fullModel(int(state.range(0)), wait);
    int i = 0;
    for (auto _ : state) {
        monitor::ChartUpdate update = model.UpdateCharts(recordAt(i++), "12:00:00 ");
        benchmark::DoNotOptimize(update);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartUpdatePerRecord)->Arg(200)->Arg(10000);

// What one repaint feeds the series: the points in view reduced to ~800 columns.
void BM_ReducedForDisplay(benchmark::State& state) {
    terminal::MacroWaitCondition wait;
    const int w = int(state.range(0));
    monitor::MonitorModel model = fullModel(w, wait);
    const monitor::MonitorChart& chart = model.Chart(0);
    for (auto _ : state) {
        auto points = chart.series.Reduced(chart.bottom.min, chart.bottom.max, 800);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ReducedForDisplay)->Arg(200)->Arg(10000);

// Processor time [s] of the listed threads of this process, from /proc.
double threadsCpuSeconds(const std::set<std::string>& tids) {
    double ticks = 0;
    for (const std::string& tid : tids) {
        std::ifstream stat("/proc/self/task/" + tid + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field); // utime, stime
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// The acquisition loop at 100 records/s: ticks paced by NextTickDelay, each taking every
// record waiting through the chart update. Counters: records per second and the share of one core
// taken by the monitor's threads (the ticking thread and the controller object's reader; the
// virtual controller's own threads are left out).
void BM_FreeRunningAt100PerSecond(benchmark::State& state) {
    const bench::BenchLine line;
    sim::SimServer server(line.controller({.firmware = 340}));
    const std::set<std::string> before = threadIds();
    protocol::TKT7200Adv device;
    protocol::PortSlot command = line.open(server.commandPortPath(), true);
    protocol::PortSlot freeRunning = line.open(server.freeRunPortPath(), false);
    device.SetPortSlots(&command, &freeRunning);
    device.SetAddress(1, 0x0200);
    protocol::ManualResetEvent ready;
    device.SetTelemetryReadyEvent(&ready);
    monitor::TelemetryAcquisition acquisition(device, ready);
    terminal::MacroWaitCondition wait;
    monitor::MonitorModel model(&wait);
    model.SetParameter(0, 3);
    model.SetParameter(1, 0);
    acquisition.SetChartEntry(0, 3);
    acquisition.SetChartEntry(1, 0);
    acquisition.SelectInterface(monitor::TelemetryInterface::NonCommand);
    acquisition.Start();
    std::set<std::string> monitorThreads{std::to_string(gettid())};
    for (const std::string& id : threadIds())
        if (!before.count(id)) monitorThreads.insert(id); // the free-running reader

    std::int64_t records = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = threadsCpuSeconds(monitorThreads);
        const auto end = begin + std::chrono::milliseconds(bench::Smoke() ? 300 : 2000);
        while (std::chrono::steady_clock::now() < end) {
            // As the window does: each look takes every record waiting.
            bool fresh = false;
            while (acquisition.Tick()) {
                model.UpdateCharts(acquisition.Record(), "12:00:00 ");
                ++records;
                fresh = true;
            }
            std::this_thread::sleep_for(acquisition.NextTickDelay(fresh));
        }
        cpu += threadsCpuSeconds(monitorThreads) - cpuBegin;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    acquisition.Stop();
    device.CloseAllPorts();
    state.counters["records_per_s"] = double(records) / wall;
    state.counters["core_share_pct"] = 100.0 * cpu / wall;
    bench::Require(state, records > 0, "no record arrived: the CPU figure measures nothing");
    // A loop charting far fewer than the 100 lines a second sent loses records.
    bench::Require(state, double(records) >= wall * 100 / 4,
                   "far fewer records were charted than the controller sent");
}
BENCHMARK(BM_FreeRunningAt100PerSecond)
    ->Iterations(kt::bench::Iterations(2))
    ->Unit(benchmark::kMillisecond);

} // namespace

KT_BENCHMARK_MAIN();
