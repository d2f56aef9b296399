#pragma once
// Records monitor runs in the journal without holding up the window that charts them: the
// window queues a run's header and then its samples and returns at once; a writer thread of
// its own opens the store and writes what gathered meanwhile, a transaction per batch.
//
// A store that cannot be opened or fails later switches recording off: the message is
// given once, through the handler, and later runs and samples are ignored. The run being
// charted is never stopped by it.

#include "journal/journal_store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kt::journal {

class TelemetryRunWriter {
public:
    // Called on the writer thread, at most once.
    using MessageHandler = std::function<void(const std::string& message)>;
    // Samples beyond this many waiting are dropped rather than held without limit.
    static constexpr std::size_t kQueueLimit = 100000;

    // The journal in `folder` (the program's data folder), opened by the writer thread.
    TelemetryRunWriter(std::string folder, MessageHandler onMessage);
    // Writes what is still queued, then stops the writer thread.
    ~TelemetryRunWriter();
    TelemetryRunWriter(const TelemetryRunWriter&) = delete;
    TelemetryRunWriter& operator=(const TelemetryRunWriter&) = delete;

    // A new run: the samples added after it belong to it.
    void BeginRun(const TelemetryRun& header);
    // Ignored before the first run.
    void Add(TelemetrySample sample);
    // Waits until everything queued before the call is stored, or recording went off.
    void Flush();

    bool on() const { return on_.load(); }

private:
    struct Pending {
        std::optional<TelemetryRun> header; // set when a run begins with this batch
        std::vector<TelemetrySample> samples;
    };
    void writeLoop();
    // False with `error` set when the store could not be opened or refused.
    bool write(const std::vector<Pending>& batch, std::string& error);

    const std::string folder_;
    MessageHandler onMessage_;
    std::unique_ptr<JournalStore> store_; // the writer thread's own
    std::int64_t runId_ = 0;              // the writer thread's own

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::vector<Pending> queue_;
    std::size_t queuedSamples_ = 0;
    bool begun_ = false; // a run was begun: samples have one to belong to
    bool writing_ = false;
    bool stop_ = false;
    int flushing_ = 0;

    std::atomic<bool> on_{true};
    std::thread writer_;
};

} // namespace kt::journal
