// The whole Device Monitor window on the offscreen platform, both charts drawn, fed by the
// virtual controller's free-running output at period 1 (100 records/s) and 25 (4
// records/s), at period 1 also with each run recorded in the journal (its writer thread
// counts as the program's). The virtual controller runs in this process, so its threads (the ones
// its construction started) are timed apart and left out of the program's figure. Counters: records
// charted per second; CPU time over wall time in percent of one core for the program (every other
// thread: main, free-running reader, Qt's), for the main thread alone (drawing and text layout live
// there), for the virtual controller and for the whole process; and the program's CPU time per
// record.

#include "bench_support.h"

#include "app/ui/app_context.h"
#include "app/ui/main_window.h"
#include "common/ui/number_field.h"
#include "connection/port_discovery.h"
#include "monitor/ui/monitor_window.h"
#include "monitor/ui/run_journal.h"
#include "sim/sim_server.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace kt;

class NoSystemPorts : public serial::PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override { return {}; }
};

// Clocks of the scheduler's own accounting, in nanoseconds: the ticks of getrusage and
// /proc/…/stat (10 ms) are too coarse for a process busy 1 % of 5 s.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of this process's thread `tid` so far; 0 once it has ended.
double threadCpuSeconds(pid_t tid) {
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1e9;
}

std::set<pid_t> threadIds() {
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(pid_t(std::stol(entry.path().filename().string())));
    return ids;
}

double threadsCpuSeconds(const std::set<pid_t>& ids) {
    double seconds = 0;
    for (pid_t id : ids)
        seconds += threadCpuSeconds(id);
    return seconds;
}

// How often the threads `ids` went to sleep and were woken so far: every timer, poll and
// condition wait that ended. Unlike CPU time on a busy machine, a steady count.
std::int64_t threadsWakeUps(const std::set<pid_t>& ids) {
    std::int64_t count = 0;
    for (pid_t id : ids) {
        std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
        std::string key;
        std::int64_t value = 0;
        while (status >> key)
            if (key == "voluntary_ctxt_switches:" && status >> value) count += value;
    }
    return count;
}

// Runs the event loop, sleeping between events, until `done` holds (looked at every 10 ms)
// or `limitMs` has passed; false on the limit.
template <typename Condition> bool pumpUntil(Condition done, int limitMs) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    look.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

// Runs the event loop for `ms`, as the program's own loop would idle between events.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_MonitorWindow(benchmark::State& state) {
    const int period = int(state.range(0));
    const bool recording = state.range(1) != 0; // each run's records go to the journal
    const std::string folder = std::filesystem::temp_directory_path().string() +
                               "/kt7200-monitor-bench-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    {
        ui::AppContext context(folder, std::string(KT_DATA_DIR) + "/",
                               std::make_unique<NoSystemPorts>());
        context.catalogue().Load(std::string(KT_DATA_DIR) + "/CmdFormat.ini");
        // Without stored settings for a port the program opens it at 19200, whatever the pane
        // shows: the line runs at that speed.
        const bench::BenchLine line{1};
        const std::set<pid_t> before = threadIds();
        auto controller = std::make_unique<sim::SimServer>(line.controller({.firmware = 340}));
        std::set<pid_t> controllerThreads;
        std::ranges::set_difference(threadIds(), before,
                                    std::inserter(controllerThreads, controllerThreads.end()));
        if (!bench::Require(state, !controllerThreads.empty(),
                            "the virtual controller's threads were not found"))
            return;
        context.startSimulator(std::move(controller));
        ui::MainWindow window(context);
        auto* ports = window.findChild<QTableView*>("DBGridEh2")->model();
        if (!bench::Require(state, pumpUntil([&] { return ports->rowCount() == 2; }, 10000),
                            "the virtual controller's ports were not listed"))
            return;
        // The pane shows the line's speed too, as a user would have chosen it.
        window.findChild<QComboBox*>("cbSerialBaud")->setCurrentText(QString::number(line.baud()));
        ports->setData(ports->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        ports->setData(ports->index(1, 1), Qt::Checked, Qt::CheckStateRole);
        QMetaObject::invokeMethod(window.findChild<QObject*>("btOpenCOM"), "click");
        if (!bench::Require(state, pumpUntil([&] { return context.connected(); }, 10000),
                            "the virtual controller could not be opened"))
            return;
        window.findChild<QAction*>("actMonitor")->trigger();
        auto* monitor = window.findChild<ui::MonitorWindow*>("TfrmChart");
        if (!bench::Require(state, monitor && monitor->isVisible(), "no monitor window")) return;
        auto* periodField = monitor->findChild<ui::NumberField*>("TelemetryTime");
        if (!bench::Require(state, periodField != nullptr, "no telemetry period field")) return;
        periodField->SetTypedValue(period);
        monitor->RunJournal().SetRecording(recording);
        monitor->findChild<QPushButton*>("btStart")->click();
        pumpUntil([&] { return monitor->Model().Chart(0).series.Count() > 0; }, 3000);

        const int milliseconds = bench::Smoke() ? 500 : 5000;
        std::int64_t records = 0, wakeUps = 0;
        double cpu = 0, mainCpu = 0, controllerCpu = 0, wall = 0;
        for (auto _ : state) {
            std::set<pid_t> programThreads;
            std::ranges::set_difference(threadIds(), controllerThreads,
                                        std::inserter(programThreads, programThreads.end()));
            const std::int64_t wakeUpsBefore = threadsWakeUps(programThreads);
            const std::size_t pointsBefore = monitor->Model().Chart(0).series.Count();
            const double cpuBefore = processCpuSeconds();
            const double mainBefore = threadCpuSeconds(getpid());
            const double controllerBefore = threadsCpuSeconds(controllerThreads);
            const auto begin = std::chrono::steady_clock::now();
            runFor(milliseconds);
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            cpu += processCpuSeconds() - cpuBefore;
            mainCpu += threadCpuSeconds(getpid()) - mainBefore;
            controllerCpu += threadsCpuSeconds(controllerThreads) - controllerBefore;
            wakeUps += threadsWakeUps(programThreads) - wakeUpsBefore;
            // Far below the ~10 w points a series keeps, so none were dropped meanwhile.
            records += std::int64_t(monitor->Model().Chart(0).series.Count() - pointsBefore);
        }
        monitor->findChild<QPushButton*>("btStop")->click();
        monitor->close();
        window.close();
        const double programCpu = cpu - controllerCpu;
        state.counters["records_per_s"] = double(records) / wall;
        state.counters["program_core_pct"] = 100.0 * programCpu / wall;
        state.counters["main_thread_core_pct"] = 100.0 * mainCpu / wall;
        state.counters["controller_core_pct"] = 100.0 * controllerCpu / wall;
        state.counters["process_core_pct"] = 100.0 * cpu / wall;
        state.counters["program_us_per_record"] =
            records > 0 ? 1e6 * programCpu / double(records) : 0;
        state.counters["program_wakeups_per_s"] = double(wakeUps) / wall;
        // The controller sends 100 / period lines a second; a window charting far fewer
        // lost records, or measured a stalled line.
        const double sent = wall * 100.0 / period;
        bench::Require(state, records > 0,
                       "no record was charted: the CPU figure measures nothing");
        bench::Require(state, double(records) >= sent / 4,
                       "far fewer records were charted than the controller sent");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MonitorWindow)
    ->ArgNames({"period", "record"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({25, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return kt::bench::RunBenchmarks(argc, argv);
}
