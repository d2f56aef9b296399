/*
 * Hands monitor samples from the calling thread to a writer thread through one queue under mutex_.
 * BeginRun and Add append to it and wake the writer only when it was empty; writeLoop then lets
 * more gather, takes the whole queue and writes it with the lock released. The first failed write
 * sets on_ to false, after which new calls return at once and what is queued is discarded.
 */
#include "journal/telemetry_run_writer.h"

#include <chrono>

namespace kt::journal {
namespace {

// Samples gather this long before they are written: at the fastest telemetry output a
// transaction takes a hundred of them instead of one each.
constexpr std::chrono::milliseconds kGather{1000};

} // namespace

// writer_ is declared last, so the thread starts when the members it uses are already built.
TelemetryRunWriter::TelemetryRunWriter(std::string folder, MessageHandler onMessage)
    : folder_(std::move(folder)), onMessage_(std::move(onMessage)),
      writer_([this] { writeLoop(); }) {}

TelemetryRunWriter::~TelemetryRunWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

void TelemetryRunWriter::BeginRun(const TelemetryRun& header) {
    if (!on_.load()) return;
    std::unique_lock lock(mutex_);
    const bool wake = queue_.empty();
    queue_.push_back({header, {}});
    begun_ = true;
    lock.unlock();
    if (wake) wake_.notify_one();
}

void TelemetryRunWriter::Add(TelemetrySample sample) {
    if (!on_.load()) return;
    std::unique_lock lock(mutex_);
    if (!begun_ || queuedSamples_ >= kQueueLimit) return;
    const bool wake = queue_.empty();
    // The writer took the last batch: these samples go into one without a header and continue the
    // run in runId_.
    if (queue_.empty()) queue_.push_back({});
    queue_.back().samples.push_back(std::move(sample));
    ++queuedSamples_;
    lock.unlock();
    if (wake) wake_.notify_one();
}

void TelemetryRunWriter::Flush() {
    std::unique_lock lock(mutex_);
    // A count, not a flag, so overlapping flushes each cut the gathering wait short.
    ++flushing_;
    wake_.notify_one();
    written_.wait(lock, [&] { return queue_.empty() && !writing_; });
    --flushing_;
}

void TelemetryRunWriter::writeLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break; // stopping, all written
        wake_.wait_for(lock, kGather, [&] { return stop_ || flushing_ > 0; });
        std::vector<Pending> batch = std::move(queue_);
        queue_.clear();
        queuedSamples_ = 0;
        // The queue is empty now but its content is not stored yet; writing_ keeps Flush waiting
        // until it is.
        writing_ = true;
        lock.unlock();

        std::string error;
        if (on_.load() && !write(batch, error)) {
            on_.store(false);
            if (onMessage_) onMessage_(error + "; monitor runs are no longer recorded");
        }
        batch = {};
        lock.lock();
        writing_ = false;
        if (!on_.load()) queue_.clear();
        written_.notify_all();
    }
}

bool TelemetryRunWriter::write(const std::vector<Pending>& batch, std::string& error) {
    if (!store_) store_ = JournalStore::Open(folder_, error);
    if (!store_) return false;
    for (const Pending& pending : batch) {
        // runId_ outlives the batch, so later batches without a header still find their run; 0
        // means none was begun.
        if (pending.header) runId_ = store_->BeginTelemetryRun(*pending.header);
        const bool stored = runId_ != 0 && (pending.samples.empty() ||
                                            store_->RecordTelemetry(runId_, pending.samples));
        if (!stored) {
            error = store_->error();
            return false;
        }
    }
    return true;
}

} // namespace kt::journal
