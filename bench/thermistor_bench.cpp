// The thermistor page's heavy moments: a type change (scans, line choice, curve) and a check
// for every type, the resistance search of "Show current Thermistor settings", and the plain
// step-by-step scans they replace, for the speed-up.

#include "../tests/thermistor/literal_scans.h"
#include "thermistor/resistance_search.h"
#include "thermistor/thermistor_page_model.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kt::thermistor;

// Times the page model's type change and check, a narrow search at 293.15 K, and two pairs in
// which a plain scan and its fast counterpart get the same inputs. The searches and scans use
// tables built here: the models are refitted, then each type from the first catalogue one through
// the user-defined one gets Steinhart-Hart coefficients from its own three temperature and
// resistance points. Those benchmarks prepare tables and conversion before their loop, so the
// fitting is not timed.
ThermistorTables FittedTables() {
    ThermistorTables tables;
    tables.RefitThermistorModels(0);
    for (int type = kFirstCatalogueType; type <= kUserDefinedType; ++type) {
        // The model array starts at the first catalogue type, so the type minus
        // kFirstCatalogueType is its index: the first type reads entry 0.
        const SThermistorModel& m = tables.ThermistorModels[type - kFirstCatalogueType];
        tables.FitSteinhartHart(type, {m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3});
    }
    return tables;
}

// Arguments: type index, user function (for "User defined").
void BM_TypeChange(benchmark::State& state) {
    ThermistorPageModel page(nullptr);
    page.userFunction = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // Limits and both range rows are put back on every pass, so each SelectType starts from
        // the same 203 to 403 even if the one before it changed them.
        page.rangeLimits = {203, 403};
        page.lowerRange = {203.15, 0, 1000};
        page.upperRange = {403.15, 0, 1000};
        page.SelectType(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(page.view.curve.data());
    }
}
BENCHMARK(BM_TypeChange)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0}})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

// Arguments: type index, temperature [K] to check (5000: never reached).
void BM_CheckTemperature(benchmark::State& state) {
    ThermistorPageModel page(nullptr);
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(static_cast<int>(state.range(0)));
    // Benchmark arguments are integers, so the temperature comes in hundredths: 29315 becomes
    // 293.15 and 500000 becomes 5000.
    const double kelvin = double(state.range(1)) / 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(page.Check(kelvin, 0));
}
BENCHMARK(BM_CheckTemperature)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {20300, 29315, 40300, 500000}})
    ->Unit(benchmark::kMillisecond);

// The "current settings" search: tolerance 0.00001 K at 293.15 K for every thermistor.
void BM_CurrentSettingsSearch(benchmark::State& state) {
    const ThermistorTables tables = FittedTables();
    const Conversion conversion = tables.ConversionOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindResistanceAt(conversion, 293.15f, 0.00001));
}
BENCHMARK(BM_CurrentSettingsSearch)->DenseRange(4, 10, 1)->Unit(benchmark::kMillisecond);

// The plain scans, for comparison (few iterations: they are slow).
void BM_PlainFindResistanceAt(benchmark::State& state) {
    const ThermistorTables tables = FittedTables();
    const Conversion conversion = tables.ConversionOf(static_cast<int>(state.range(0)));
    const float kelvin = float(state.range(1)) / 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(literal::FindResistanceAt(conversion, kelvin, 0.001));
}
// The same three pairs stand at BM_FastFindResistanceAt and must change together, or the timings
// no longer compare: type 5 at 293.15 K, type 7 at 400 K, type 4 at 5000 K.
BENCHMARK(BM_PlainFindResistanceAt)
    ->Args({5, 29315})
    ->Args({7, 40000})
    ->Args({4, 500000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Calls the unqualified FindResistanceAt where the plain benchmark names literal::, with the same
// 0.001 tolerance; the library picks the iteration count here, as no fixed one is set.
void BM_FastFindResistanceAt(benchmark::State& state) {
    const ThermistorTables tables = FittedTables();
    const Conversion conversion = tables.ConversionOf(static_cast<int>(state.range(0)));
    const float kelvin = float(state.range(1)) / 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindResistanceAt(conversion, kelvin, 0.001));
}
BENCHMARK(BM_FastFindResistanceAt)
    ->Args({5, 29315})
    ->Args({7, 40000})
    ->Args({4, 500000})
    ->Unit(benchmark::kMillisecond);

void BM_PlainShResistanceAtMin(benchmark::State& state) {
    const ThermistorTables tables = FittedTables();
    const Conversion conversion = tables.ConversionOf(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(literal::ScanResistanceAtMin(conversion, 203));
}
BENCHMARK(BM_PlainShResistanceAtMin)->Iterations(3)->Unit(benchmark::kMillisecond);

// Type 5 and the argument 203 match BM_PlainShResistanceAtMin, so the ratio of the two times is
// the speed-up of the scan.
void BM_FastShResistanceAtMin(benchmark::State& state) {
    const ThermistorTables tables = FittedTables();
    const Conversion conversion = tables.ConversionOf(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanResistanceAtMin(conversion, 203));
}
BENCHMARK(BM_FastShResistanceAtMin)->Unit(benchmark::kMillisecond);

} // namespace

KT_BENCHMARK_MAIN();
