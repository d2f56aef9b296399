// Telemetry-sized exchanges through the link against the virtual controller over a pty:
// a 7-byte request frame (address, extended address) and a 28-byte reply frame.
// The reported CPU time is the client thread's own; the controller runs on its thread.

#include "bench_support.h"

#include "protocol/kt7200_adv.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t kBenchCommand = 0x7D; // unused by the controller

void BM_TelemetrySizedExchange(benchmark::State& state) {
    const kt::bench::BenchLine line{static_cast<std::uint8_t>(state.range(0))};
    kt::sim::SimServer sim(line.controller());
    // 21 data bytes + 2 status bytes + FEND, address, command, N, CRC = 28 bytes on the line.
    sim.firmware().AddCommand(kBenchCommand, [](kt::sim::SimFirmware&, kt::protocol::ByteReader&) {
        kt::sim::Reply reply;
        reply.data = {0x00, 0x00, 0x12, 0x34, 0x41, 0xD8, 0x00, 0x00, 0x43, 0x96, 0x00,
                      0x00, 0x11, 0x43, 0x95, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x01};
        return reply;
    });
    kt::protocol::TKT7200Adv device;
    kt::protocol::PortSlot slot = line.open(sim.commandPortPath(), false);
    device.SetPortSlots(&slot, nullptr);
    device.SetAddress(1, 0x0200);

    std::int64_t failures = 0;
    for (auto _ : state) {
        kt::protocol::CommandFrame frame(kBenchCommand);
        device.BeginRequest(frame);
        if (!device.Transact(frame, 1) || frame.replyLength != 23) ++failures;
    }
    state.counters["exchanges_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
    device.CloseAllPorts();
    kt::bench::Require(state, failures == 0,
                       std::to_string(failures) + " of the exchanges failed: no figure");
}
BENCHMARK(BM_TelemetrySizedExchange)
    ->Arg(1)
    ->Arg(4)
    ->UseRealTime()
    ->MinTime(kt::bench::MinTime(2.0));

} // namespace

KT_BENCHMARK_MAIN();
