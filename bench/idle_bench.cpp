// What a connection costs while nothing happens: the command port and the free-running
// port open, the reader running, the controller's output switched off (mask 0), as the
// desktop program leaves it after Open and after every monitor Stop.
//
// The virtual controller runs in a child process, so the CPU time measured is this
// process's alone: the reader thread and the idle main thread. The counter
// cpu_share_percent is that CPU time over the wall time, in percent of one core.

#include "bench_support.h"

#include "protocol/kt7200_adv.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The virtual controller in a forked child; its two port paths come back through a pipe.
class ChildController {
public:
    explicit ChildController(const kt::sim::SimOptions& options) {
        int link[2];
        if (pipe(link) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(link[0]);
            kt::sim::SimServer sim(options);
            const std::string paths = sim.commandPortPath() + "\n" + sim.freeRunPortPath() + "\n";
            if (::write(link[1], paths.data(), paths.size()) < 0) _exit(1);
            ::close(link[1]);
            for (;;)
                pause(); // until the parent ends it
        }
        ::close(link[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(link[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(link[0]);
        const auto cut = text.find('\n');
        if (cut == std::string::npos) return;
        commandPort_ = text.substr(0, cut);
        freeRunPort_ = text.substr(cut + 1, text.find('\n', cut + 1) - cut - 1);
    }
    ~ChildController() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return !commandPort_.empty() && !freeRunPort_.empty(); }
    const std::string& commandPort() const { return commandPort_; }
    const std::string& freeRunPort() const { return freeRunPort_; }

private:
    pid_t pid_ = -1;
    std::string commandPort_, freeRunPort_;
};

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleWhileConnected(benchmark::State& state) {
    const auto firmware = static_cast<std::uint16_t>(state.range(0));
    const kt::bench::BenchLine line;
    ChildController controller(line.controller({.firmware = firmware}));
    if (!kt::bench::Require(state, controller.ok(), "the virtual controller did not start")) return;
    kt::protocol::TKT7200Adv device;
    kt::protocol::PortSlot command = line.open(controller.commandPort(), false);
    kt::protocol::PortSlot freeRunning = line.open(controller.freeRunPort(), false);
    device.SetPortSlots(&command, &freeRunning);
    device.SetFirmwareVersion(firmware);
    if (!kt::bench::Require(state, device.SetTelemetryOutput(10, 0) && device.StartFreeRunReader(),
                            "the connection could not be set up"))
        return;
    device.StopFreeRunReader(false); // as after a monitor Stop: the reader keeps reading

    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state)
        std::this_thread::sleep_for(250ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["cpu_share_percent"] = 100.0 * (processCpuSeconds() - cpuBefore) / wall;
    device.CloseAllPorts(); // both slots: the reader marked the free-running one open
}
BENCHMARK(BM_IdleWhileConnected)
    ->Arg(333)
    ->Arg(340)
    ->Iterations(kt::bench::Iterations(12))
    ->UseRealTime();

} // namespace

KT_BENCHMARK_MAIN();
