#pragma once
// One line-settings value per benchmark: the virtual controller is made from it and the
// client's ports are opened from it, so the two can never talk at different speeds (the
// virtual controller, like a real one, hears only its own). And what makes a benchmark
// fail instead of printing a figure it did not measure: the library reports an error skip
// but still exits 0, so the programs here end through KT_BENCHMARK_MAIN, which exits 1
// when any run ended with an error.

#include "protocol/baud_code.h"
#include "protocol/device_link.h"
#include "sim/firmware.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kt::bench {

struct BenchLine {
    std::uint8_t baudCode = 4; // 115200

    std::uint32_t baud() const { return protocol::BaudRateOfCode(baudCode); }
    // `options` with this line's speed.
    sim::SimOptions controller(sim::SimOptions options = {}) const {
        options.baudCode = baudCode;
        return options;
    }
    protocol::PortSlot open(const std::string& path, bool addressed) const {
        return protocol::OpenPortSlot(path, baud(), addressed);
    }
};

// Ends the run with an error unless `holds`; true when the run stands.
inline bool Require(benchmark::State& state, bool holds, const std::string& what) {
    if (!holds) state.SkipWithError(what.c_str());
    return holds;
}

// A smoke run (KT_BENCH_SMOKE set, as ./scripts/test does it) proves that every benchmark
// reaches its controller and measures something; it times nothing worth reading.
inline bool Smoke() {
    static const bool smoke = std::getenv("KT_BENCH_SMOKE") != nullptr;
    return smoke;
}
// `count` iterations, one in a smoke run.
inline benchmark::IterationCount Iterations(benchmark::IterationCount count) {
    return Smoke() ? 1 : count;
}
// `seconds` of measuring, a moment in a smoke run.
inline double MinTime(double seconds) {
    return Smoke() ? 0.01 : seconds;
}

// The console's report, remembering whether a run ended with an error.
class FailingConsoleReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            failed_ = failed_ || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FailingConsoleReporter reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran == 0 || reporter.failed() ? 1 : 0;
}

} // namespace kt::bench

#define KT_BENCHMARK_MAIN()                                                                        \
    int main(int argc, char** argv) {                                                              \
        return kt::bench::RunBenchmarks(argc, argv);                                               \
    }
