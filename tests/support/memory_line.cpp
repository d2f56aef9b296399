/*
 * Carries bytes between the code under test and a test, all in memory. send() queues bursts that
 * take() hands out; transmit() records what was written and passes it to the listener, whose
 * answers go back through send(). One mutex guards the state both sides share, and it is not
 * recursive, so no method may call another while it holds the lock.
 */
#include "memory_line.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace kt::testing {
namespace {

std::string uniquePath() {
    static std::atomic<unsigned> next{0};
    return "memory-line:" + std::to_string(next++);
}

} // namespace

MemoryLine::MemoryLine() : path_(uniquePath()) {
    serial::attachLine(path_, this);
}

MemoryLine::~MemoryLine() {
    serial::attachLine(path_, nullptr);
}

void MemoryLine::send(Bytes burst) {
    if (burst.empty()) return;
    std::lock_guard lock(mutex_);
    // After hangUp() a burst is dropped without a word, so the queue stays empty.
    if (!hungUp_) bursts_.push_back(std::move(burst));
}

MemoryLine::Bytes MemoryLine::received() {
    std::lock_guard lock(mutex_);
    return std::exchange(received_, {});
}

void MemoryLine::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void MemoryLine::hangUp() {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
    bursts_.clear();
}

bool MemoryLine::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool MemoryLine::claim() {
    std::lock_guard lock(mutex_);
    // The old value decides: the first claim gives true, a second gives false until release().
    return !std::exchange(held_, true);
}

void MemoryLine::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
}

DWORD MemoryLine::baudRate() const {
    std::lock_guard lock(mutex_);
    return baudRate_;
}

void MemoryLine::configure(const DCB& lineSettings) {
    std::lock_guard lock(mutex_);
    baudRate_ = lineSettings.BaudRate;
}

std::size_t MemoryLine::take(std::uint8_t* out, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (bursts_.empty()) return 0;
    Bytes& burst = bursts_.front();
    // A burst of 10 bytes read with a size of 4 comes out as 4, 4 and 2; the last read does not go
    // on into the next burst.
    const std::size_t n = std::min(size, burst.size());
    std::memcpy(out, burst.data(), n);
    burst.erase(burst.begin(), burst.begin() + static_cast<std::ptrdiff_t>(n));
    // An empty burst left in front would make the next call return 0 while later bursts still
    // wait.
    if (burst.empty()) bursts_.pop_front();
    return n;
}

bool MemoryLine::transmit(const std::uint8_t* data, std::size_t size) {
    Listener listener;
    Bytes written(data, data + size);
    {
        std::lock_guard lock(mutex_);
        if (hungUp_) return false;
        received_.insert(received_.end(), written.begin(), written.end());
        // The copy lets setListener() run on another thread without replacing the function during
        // its call.
        listener = listener_;
    }
    // The listener may send; it runs outside the lock.
    if (listener)
        for (Bytes& burst : listener(written))
            send(std::move(burst));
    return true;
}

std::size_t MemoryLine::queued() {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const Bytes& burst : bursts_)
        total += burst.size();
    return total;
}

void MemoryLine::clearInput() {
    std::lock_guard lock(mutex_);
    bursts_.clear();
}

bool MemoryLine::hungUp() {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

} // namespace kt::testing
