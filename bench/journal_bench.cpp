// The journal's costs: a generated year of one controller (one write a minute and one
// parameter image a day, a few distinct ones among them), its file size and the time to
// open its timeline's first page; and what recording one write costs the thread that holds
// the line.
//
// Counters: file_MB, the year's store on disk (goal below 100 MB; above it the run fails);
// entries, the writes and snapshots in it. The timeline's goal is below 200 ms a page.

#include "bench_support.h"

#include "journal/journal_recorder.h"
#include "journal/journal_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace kt::journal;

constexpr std::int32_t kSerial = 4711;
constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kYearStartMs = 1'767'225'600'000; // 2026-01-01 UTC
constexpr int kYearMinutes = 525'600;
constexpr double kSizeGoalMb = 100;

// This run's scratch folder, removed when the program ends: a year's store is large.
const std::filesystem::path& ScratchFolder() {
    struct Scratch {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kt7200-journal-bench-" + std::to_string(getpid()));
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

std::filesystem::path BenchFolder(const std::string& name) {
    const auto folder = ScratchFolder() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

WriteEntry Write(int minute) {
    // The mix a bench sees: PID coefficients and set points on both channels, mostly
    // accepted, a value read before and after.
    static const char* const kCommands[] = {"WritePidCoefficients", "WriteTemperatureSetpoint",
                                            "WriteCurrentLimits", "WriteRegulationMode"};
    WriteEntry entry;
    entry.timeMs = kYearStartMs + minute * kMinuteMs;
    entry.user = minute % 3 == 0 ? "operator" : "engineer";
    entry.source = minute % 5 == 0 ? "kt7200 set" : "PID page";
    entry.serialNumber = kSerial;
    entry.command = kCommands[minute % 4];
    entry.channel = minute % 2;
    entry.before = std::to_string(minute % 2) + " 25.5 " + std::to_string(minute % 97) + ".25";
    entry.sent = std::to_string(minute % 2) + " 25.5 " + std::to_string((minute + 1) % 97) + ".5";
    entry.outcome = minute % 50 == 0 ? WriteOutcome::Refused : WriteOutcome::Accepted;
    entry.status = minute % 50 == 0 ? 0x10 : 0;
    if (entry.outcome == WriteOutcome::Accepted) entry.readBack = entry.sent;
    return entry;
}

// A parameter image of 2–4 KB; `variant` picks one of a few distinct contents.
std::vector<std::uint8_t> Image(int variant) {
    std::vector<std::uint8_t> image(2048 + 512 * static_cast<std::size_t>(variant % 5));
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<std::uint8_t>(index * 31 + static_cast<std::size_t>(variant));
    return image;
}

// The year's store, made once for the benchmarks that read it. Empty folder on failure,
// with `error` saying why.
struct Year {
    std::filesystem::path folder;
    std::string error;
    double fileMb = 0;
    std::int64_t entries = 0;
};

const Year& GeneratedYear() {
    static const Year year = [] {
        Year made;
        const auto folder = BenchFolder("year");
        auto store = JournalStore::Open(folder.string(), made.error);
        if (!store) return made;
        if (!store->RecordController({kSerial, "KT7200 bench unit", "340"}, kYearStartMs)) {
            made.error = store->error();
            return made;
        }
        constexpr int kBatch = 10'080; // a week
        for (int start = 0; start < kYearMinutes; start += kBatch) {
            std::vector<WriteEntry> batch;
            for (int minute = start; minute < std::min(start + kBatch, kYearMinutes); ++minute)
                batch.push_back(Write(minute));
            if (!store->RecordWrites(batch)) {
                made.error = store->error();
                return made;
            }
        }
        for (int day = 0; day < 365; ++day) {
            const SnapshotEvent event{kYearStartMs + day * 1440 * kMinuteMs + 30'000, "engineer",
                                      "Flash page", kSerial, "backup"};
            if (store->RecordSnapshot(event, Image(day % 7)) == 0) {
                made.error = store->error();
                return made;
            }
        }
        store.reset(); // the last connection folds the write-ahead log into the file
        std::uintmax_t bytes = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder))
            bytes += file.file_size();
        made.folder = folder;
        made.fileMb = static_cast<double>(bytes) / (1024.0 * 1024.0);
        made.entries = kYearMinutes + 365;
        return made;
    }();
    return year;
}

// Opening the store and reading the newest page of the controller's timeline, as the
// page does when a controller is picked.
void BM_JournalYearTimelineFirstPage(benchmark::State& state) {
    const Year& year = GeneratedYear();
    if (!kt::bench::Require(state, year.error.empty(), year.error)) return;
    if (!kt::bench::Require(state, year.fileMb < kSizeGoalMb,
                            "the year takes " + std::to_string(year.fileMb) + " MB"))
        return;
    TimelineQuery query;
    query.serialNumber = kSerial;
    query.channel = state.range(0) < 0 ? std::nullopt : std::optional<int>(state.range(0));
    for (auto _ : state) {
        std::string error;
        auto store = JournalStore::Open(year.folder.string(), error);
        if (!kt::bench::Require(state, store != nullptr, error)) return;
        const auto page = store->Timeline(query);
        if (!kt::bench::Require(state, page.size() == query.limit, "short page: " + store->error()))
            return;
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["file_MB"] = year.fileMb;
    state.counters["entries"] = static_cast<double>(year.entries);
}
BENCHMARK(BM_JournalYearTimelineFirstPage)
    ->ArgName("channel")
    ->Arg(-1)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kt::bench::Iterations(20));

// What WriteMade costs the calling thread: the queue is large enough that nothing is
// dropped, and everything queued is stored before the run counts. The CPU column is the
// calling thread's own time; the wall time also holds what the writer thread and the rest
// of a busy machine take from it.
void BM_JournalRecorderWriteMade(benchmark::State& state) {
    std::string error;
    auto store = JournalStore::Open(BenchFolder("recorder").string(), error);
    if (!kt::bench::Require(state, store != nullptr, error)) return;
    Recorder recorder(std::move(store), {}, 1'000'000);
    const WriteEntry entry = Write(7);
    for (auto _ : state)
        recorder.WriteMade(entry);
    recorder.Flush();
    kt::bench::Require(state, recorder.on(), recorder.problem());
    kt::bench::Require(state, recorder.dropped() == 0,
                       std::to_string(recorder.dropped()) + " entries dropped");
}
BENCHMARK(BM_JournalRecorderWriteMade)->Iterations(kt::bench::Iterations(200'000));

} // namespace

KT_BENCHMARK_MAIN();
