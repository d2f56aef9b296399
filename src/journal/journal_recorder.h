#pragma once
// The journal's side of the exchange path: takes what the exchange path saw, queues it and
// returns at once; one writer thread of its own puts it in the store, a transaction per
// batch of whatever queued meanwhile. The queue is bounded: when the store falls behind,
// entries beyond the bound are dropped and counted rather than held without limit.
//
// A store that fails (damaged, read-only, locked longer than its busy time-out, a full
// disk) switches the journal off: the message is given once, through the handler and
// problem(), and later entries are ignored. Nothing here throws into the caller.

#include "journal/journal_entry.h"
#include "journal/journal_store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kt::journal {

// Now in UTC, milliseconds since 1970, as the journal's entries carry their time.
std::int64_t NowMs();

class Recorder : public JournalSink {
public:
    // Called on the writer thread, at most once for the journal going off and at most
    // once for entries dropped.
    using MessageHandler = std::function<void(const std::string& message)>;
    static constexpr std::size_t kDefaultQueueLimit = 10000;

    explicit Recorder(std::unique_ptr<JournalStore> store, MessageHandler onMessage = {},
                      std::size_t queueLimit = kDefaultQueueLimit);
    // Writes what is still queued, then stops the writer thread.
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void ControllerSeen(const ControllerIdentity& controller) override;
    void WriteMade(const WriteEntry& entry) override;

    // Waits until everything queued before the call is stored, or the journal went off.
    void Flush();

    bool on() const { return on_.load(); }
    std::string problem() const; // empty while on
    std::uint64_t dropped() const { return dropped_.load(); }

private:
    bool admit(); // with mutex_ held: whether one more entry may queue
    void writeLoop();
    void say(const std::string& message);

    std::unique_ptr<JournalStore> store_;
    MessageHandler onMessage_;
    const std::size_t queueLimit_;

    mutable std::mutex mutex_;
    // The writer sleeps only on an empty queue, so it is woken when the queue stops being
    // empty (once per batch, not a system call per entry), or to stop.
    std::condition_variable wake_;
    std::condition_variable written_; // Flush: a batch is done
    std::vector<ControllerRecord> controllers_;
    std::vector<WriteEntry> writes_;
    std::uint64_t admitted_ = 0; // entries queued so far
    std::uint64_t handled_ = 0;  // of those, stored or given up
    bool stop_ = false;
    int flushing_ = 0; // callers waiting in Flush: the writer writes at once
    std::string problem_;
    bool droppedSaid_ = false; // the writer thread's own

    std::atomic<bool> on_{true};
    std::atomic<std::uint64_t> dropped_{0};
    std::thread writer_;
};

// The journal in `folder` (the program's data folder), recording; null with `error` set
// ("the journal /x/journal.sqlite is damaged (file is not a database); the journal is
// off") when the store cannot be used, and the program goes on without a journal.
std::unique_ptr<Recorder> OpenJournal(const std::string& folder, std::string& error,
                                      Recorder::MessageHandler onMessage = {});

} // namespace kt::journal
