#include "journal/journal_recorder.h"

#include <chrono>

namespace kt::journal {
namespace {

constexpr const char* kJournalOff = "; the journal is off";

// How long the writer lets a burst gather before it writes: one transaction for many
// writes instead of one each, so the writer takes little from the line's share of the
// processor. A crash loses at most this much of what was not yet committed.
constexpr std::chrono::milliseconds kGather{250};

} // namespace

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Recorder::Recorder(std::unique_ptr<JournalStore> store, MessageHandler onMessage,
                   std::size_t queueLimit)
    : store_(std::move(store)), onMessage_(std::move(onMessage)), queueLimit_(queueLimit),
      writer_([this] { writeLoop(); }) {}

Recorder::~Recorder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

bool Recorder::admit() {
    if (!on_.load()) return false;
    if (controllers_.size() + writes_.size() >= queueLimit_) {
        ++dropped_;
        return false;
    }
    ++admitted_;
    return true;
}

void Recorder::ControllerSeen(const ControllerIdentity& controller) {
    const std::int64_t now = NowMs();
    std::unique_lock lock(mutex_);
    if (!admit()) return;
    const bool wake = controllers_.empty() && writes_.empty();
    controllers_.push_back({controller, now, now});
    lock.unlock();
    if (wake) wake_.notify_one();
}

void Recorder::WriteMade(const WriteEntry& entry) {
    std::unique_lock lock(mutex_);
    if (!admit()) return;
    const bool wake = controllers_.empty() && writes_.empty();
    writes_.push_back(entry);
    lock.unlock();
    if (wake) wake_.notify_one();
}

void Recorder::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = admitted_;
    ++flushing_;
    wake_.notify_one();
    written_.wait(lock, [&] { return handled_ >= target; });
    --flushing_;
}

std::string Recorder::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void Recorder::say(const std::string& message) {
    if (onMessage_) onMessage_(message);
}

void Recorder::writeLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !controllers_.empty() || !writes_.empty(); });
        if (controllers_.empty() && writes_.empty()) break; // stopping, all written
        wake_.wait_for(lock, kGather, [&] {
            return stop_ || flushing_ > 0 ||
                   controllers_.size() + writes_.size() >= queueLimit_ / 2;
        });
        std::vector<ControllerRecord> controllers = std::move(controllers_);
        std::vector<WriteEntry> writes = std::move(writes_);
        controllers_.clear();
        writes_.clear();
        lock.unlock();

        std::string failure;
        if (on_.load() && !store_->RecordBatch(controllers, writes)) {
            failure = store_->error() + kJournalOff;
            on_.store(false);
            std::lock_guard problemLock(mutex_);
            problem_ = failure;
        }
        // The messages go before the batch counts as handled, so that whoever waited in
        // Flush finds them given.
        if (!failure.empty()) say(failure);
        const std::uint64_t dropped = dropped_.load();
        if (dropped > 0 && !droppedSaid_) {
            droppedSaid_ = true;
            say("the journal fell behind and dropped " + std::to_string(dropped) +
                " entries; it goes on recording");
        }

        const std::size_t count = controllers.size() + writes.size();
        // Freed before the lock is taken again: a caller queueing meanwhile never waits
        // for a batch's strings to be released.
        controllers = {};
        writes = {};
        lock.lock();
        handled_ += count;
        if (!failure.empty()) {
            // What queued meanwhile will not be written either.
            handled_ = admitted_;
            controllers_.clear();
            writes_.clear();
        }
        written_.notify_all();
    }
}

std::unique_ptr<Recorder> OpenJournal(const std::string& folder, std::string& error,
                                      Recorder::MessageHandler onMessage) {
    std::unique_ptr<JournalStore> store = JournalStore::Open(folder, error);
    if (!store) {
        error += kJournalOff;
        return nullptr;
    }
    return std::make_unique<Recorder>(std::move(store), std::move(onMessage));
}

} // namespace kt::journal
