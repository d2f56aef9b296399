// The walk of an RS-485 line against virtual controllers over a pty, their replies paced at
// the line's speed: what one silent address, one answering controller and a whole walk of
// 1..127 cost at 9600, 19200 and 115200 with the time-out derived from the line. A run that
// misjudges an address or finds fewer than the line's three controllers fails.

#include "bench_support.h"

#include "connection/bus_walk.h"
#include "connection/walk_timeout.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kControllersOnTheLine = 3;

// A line of three controllers at addresses 1, 5 and 17, at `baudCode`, and a port open on
// it at the same speed.
struct PacedLine {
    explicit PacedLine(kt::bench::BenchLine line)
        : sim(line.controller({.interface = 1}), {.wireTime = true}, {1, 5, 17}),
          port(kt::serial::openOwnedPort(sim.commandPortPath().c_str(), line.baud(), nullptr,
                                         nullptr)),
          probeTimeoutMs(kt::connection::WalkProbeTimeoutMs(line.baud(),
                                                            kt::serial::requestLowLatency(port))) {}
    kt::sim::SimServer sim;
    kt::serial::OwnedPort port;
    DWORD probeTimeoutMs;
};

void probeOnce(benchmark::State& state, std::uint8_t address, bool answers) {
    PacedLine line({static_cast<std::uint8_t>(state.range(0))});
    if (!kt::bench::Require(state, line.port.get() != nullptr, "port did not open")) return;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        const auto answer = kt::connection::ProbeAddress(
            line.port, address, kt::protocol::kDefaultAdvAddress, line.probeTimeoutMs);
        if (answer.has_value() != answers) ++wrong;
    }
    state.counters["wrong"] = static_cast<double>(wrong);
    state.counters["timeout_ms"] = static_cast<double>(line.probeTimeoutMs);
    kt::bench::Require(state, wrong == 0,
                       std::to_string(wrong) + " probes came out wrong: no figure");
}

void BM_SilentAddress(benchmark::State& state) {
    probeOnce(state, 2, false);
}
BENCHMARK(BM_SilentAddress)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(kt::bench::Iterations(10))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_AnsweringAddress(benchmark::State& state) {
    probeOnce(state, 5, true);
}
BENCHMARK(BM_AnsweringAddress)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(kt::bench::Iterations(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The whole walk with the identity of each controller found, as the scan dialog runs it.
void BM_FullWalk(benchmark::State& state) {
    PacedLine line({static_cast<std::uint8_t>(state.range(0))});
    if (!kt::bench::Require(state, line.port.get() != nullptr, "port did not open")) return;
    // A smoke run walks only past the three controllers: each silent address costs its
    // whole time-out.
    const kt::connection::BusWalkOptions options{.to = std::uint8_t(kt::bench::Smoke() ? 20 : 127)};
    kt::connection::BusWalkResult result;
    for (auto _ : state)
        result = kt::connection::WalkBus(line.port, options);
    state.counters["found"] = static_cast<double>(result.found.size());
    state.counters["timeout_ms"] = static_cast<double>(result.byteTimeoutMs);
    kt::bench::Require(state, result.found.size() == kControllersOnTheLine && result.Complete(),
                       "the walk found " + std::to_string(result.found.size()) + " of the " +
                           std::to_string(kControllersOnTheLine) + " controllers" +
                           (result.Complete() ? "" : " and did not complete"));
}
// A smoke run walks at the fast speed only.
BENCHMARK(BM_FullWalk)
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!kt::bench::Smoke()) {
            b->Arg(0);
            b->Arg(1);
        }
        b->Arg(4);
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

KT_BENCHMARK_MAIN();
