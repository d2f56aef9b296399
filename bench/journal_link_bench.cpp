// What recording the journal costs the line: settings writes, each followed by its read-back,
// against the virtual controller over a pty, in rounds that alternate between no journal
// and the journal as the programs record it (tracker, recorder, store in a temporary
// folder), so both see the same line and the same load. The
// goal is at least 95 % of the exchanges per second with the journal on ("on_vs_off").

#include "bench_support.h"

#include "journal/journal_attachment.h"
#include "journal/journal_recorder.h"
#include "protocol/kt7200_adv.h"
#include "sim/sim_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Takes entries as a recorder would: queued on the line's thread, taken away on its own.
class QueueingSink final : public kt::journal::JournalSink {
public:
    QueueingSink() : taker_([this] { take(); }) {}
    ~QueueingSink() override { Finish(); }
    // Takes what is still queued and stops; the count of entries taken.
    std::int64_t Finish() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_one();
        if (taker_.joinable()) taker_.join();
        return taken_;
    }
    void ControllerSeen(const kt::journal::ControllerIdentity&) override {}
    void WriteMade(const kt::journal::WriteEntry& entry) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(entry);
        }
        ready_.notify_one();
    }

private:
    void take() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            taken_ += static_cast<std::int64_t>(queue_.size());
            queue_.clear();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<kt::journal::WriteEntry> queue_;
    bool stop_ = false;
    std::int64_t taken_ = 0; // the taker's until it has stopped
    std::thread taker_;
};

constexpr int kPairsPerRound = 50;

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Times one round of writes with their read-backs; false when an exchange failed.
bool round(kt::protocol::TKT7200Adv& device, std::vector<double>& seconds) {
    bool fine = true;
    float kp = 0, ki = 0, kd = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kPairsPerRound; ++i) {
        fine = device.WritePidCoefficients(0, 1.0f + static_cast<float>(i), 0.5f, 0.25f) && fine;
        fine = device.ReadPidCoefficients(0, kp, ki, kd) && fine;
    }
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return fine;
}

void BM_JournalOnAndOff(benchmark::State& state) {
    const kt::bench::BenchLine line;
    kt::sim::SimServer sim(line.controller());
    kt::protocol::TKT7200Adv device;
    kt::protocol::PortSlot slot = line.open(sim.commandPortPath(), true);
    device.SetPortSlots(&slot, nullptr);
    device.SetAddress(1, kt::protocol::kDefaultAdvAddress);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kt7200-journal-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    auto sink = kt::journal::OpenJournal(folder.string() + "/", error);
    if (!kt::bench::Require(state, sink != nullptr, error)) return;

    std::vector<double> off, on; // [s] per round
    bool fine = true;
    bool onFirst = false;
    for (auto _ : state) {
        // Each side goes first every other time, so neither gains from its place.
        for (const bool journal : {onFirst, !onFirst}) {
            const auto attachment =
                journal ? kt::journal::AttachJournal(device, sink.get()) : nullptr;
            fine = round(device, journal ? on : off) && fine;
        }
        onFirst = !onFirst;
    }
    // The median round of each side: a round that the shared machine slowed down, on
    // either side, does not decide the figure.
    const double perRound = 2.0 * kPairsPerRound;
    const double offRate = perRound / median(off);
    const double onRate = perRound / median(on);
    state.counters["off_per_s"] = offRate;
    state.counters["on_per_s"] = onRate;
    state.counters["on_vs_off"] = onRate / offRate;
    device.CloseAllPorts();
    const std::int64_t written = kPairsPerRound * static_cast<std::int64_t>(state.iterations());
    sink->Flush();
    const bool kept = sink->on() && sink->dropped() == 0;
    sink.reset();
    const auto store = kt::journal::JournalStore::Open(folder.string() + "/", error);
    kt::journal::TimelineQuery writes;
    writes.kind = kt::journal::EntryKind::Write;
    writes.limit = 0;
    const auto recorded = store ? static_cast<std::int64_t>(store->Timeline(writes).size()) : 0;
    std::filesystem::remove_all(folder);
    if (kt::bench::Require(state, fine, "an exchange failed: no figure") &&
        kt::bench::Require(state, kept, "the journal went off or dropped entries: no figure"))
        kt::bench::Require(state, recorded == written,
                           std::to_string(recorded) + " of " + std::to_string(written) +
                               " writes were recorded: no figure");
}
BENCHMARK(BM_JournalOnAndOff)->Iterations(kt::bench::Iterations(200))->UseRealTime();

// The tracker's own share of a write and its read-back, without the line: what the figure
// above loses at most, whatever the machine's load does to the line.
void BM_TrackerPerWriteAndReadBack(benchmark::State& state) {
    QueueingSink sink;
    kt::journal::WriteTracker tracker(sink);
    const std::uint8_t write[] = {0, 0x3F, 0x80, 0, 0, 0x3F, 0, 0, 0, 0x3E, 0x80, 0, 0};
    const std::uint8_t read[] = {0};
    const std::uint8_t status[] = {0, 0};
    std::uint8_t reply[15] = {};
    std::copy(std::begin(write), std::end(write), reply);
    const auto pid = kt::protocol::Code(kt::protocol::Cmd::WritePidCoefficients);
    const auto pidRead = kt::protocol::Code(kt::protocol::Cmd::ReadPidCoefficients);
    for (auto _ : state) {
        tracker.ExchangeFinished(kt::protocol::ReplyExchange(pid, write, status, 2));
        tracker.ExchangeFinished(kt::protocol::ReplyExchange(pidRead, read, reply, sizeof reply));
    }
    state.counters["taken"] = static_cast<double>(sink.Finish());
}
BENCHMARK(BM_TrackerPerWriteAndReadBack)->MinTime(kt::bench::MinTime(1.0));

} // namespace

KT_BENCHMARK_MAIN();
