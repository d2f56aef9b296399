// The reader of the controller's free-running output: a thread on slot 1's port that
// turns each complete line into the object's telemetry record and signals data-ready.

#include "diagnostics/logger.h"
#include "protocol/free_run_line.h"
#include "protocol/kt7200_adv.h"
#include "serial/port_io.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace kt::protocol {

TKT7200Adv::~TKT7200Adv() {
    // The reader must be gone before the members it uses are destroyed; the link's own
    // destructor closes the ports afterwards.
    StopFreeRunReader(true);
}

bool TKT7200Adv::CloseAllPorts() {
    StopFreeRunReader(true);
    return CKt7200Device::CloseAllPorts();
}

bool TKT7200Adv::StartFreeRunReader() {
    PortSlot& slot = GetPortSlot(1);
    if (!slot.handle) return false;
    DiscardFreeRunRecords();
    if (!reader_.joinable()) {
        slot.open = true;
        stopEvent_.Reset();
        dataReady_.Reset();
        try {
            reader_ =
                std::thread(&TKT7200Adv::FreeRunLoop, this, slot.handle.get(), FirmwareVersion());
        } catch (const std::system_error& failure) {
            diagnostics::Log(diagnostics::LogLevel::Error,
                             std::string("free-running reader not started: ") + failure.what());
            slot.handle.close();
            slot.open = false;
        }
    }
    freeRunMode_.store(true);
    readerActive_.store(true);
    return reader_.joinable();
}

void TKT7200Adv::StopFreeRunReader(bool wait) {
    freeRunMode_.store(false);
    readerActive_.store(false);
    DiscardFreeRunRecords();
    if (!wait || !reader_.joinable()) return;
    stopEvent_.Set();
    reader_.join();
    stopEvent_.Reset();
    DiscardFreeRunRecords();
}

void TKT7200Adv::CloseFreeRunPort() {
    StopFreeRunReader(true);
    PortSlot& slot = GetPortSlot(1);
    slot.handle.close();
    slot.open = false;
}

void TKT7200Adv::DiscardFreeRunRecords() {
    std::lock_guard lock(recordMutex_);
    ++freeRunGeneration_;
    freeRunDiscardedThrough_ = freeRunLines_;
    freeRunBacklog_.clear();
    dataReady_.Reset();
}

TelemetryRecord TKT7200Adv::FreeRunRecord() const {
    std::lock_guard lock(recordMutex_);
    return freeRunRecord_;
}

bool TKT7200Adv::PeekFreeRunRecordAfter(std::uint64_t& after, TelemetryRecord& record,
                                        std::chrono::milliseconds wait) {
    std::unique_lock lock(recordMutex_);
    const auto fresh = [&] { return freeRunLines_ > std::max(after, freeRunDiscardedThrough_); };
    if (!freeRunLineParsed_.wait_for(lock, wait, fresh)) return false;
    after = freeRunLines_;
    record = freeRunRecord_;
    return true;
}

std::uint64_t TKT7200Adv::FreeRunLinesParsed() const {
    std::lock_guard lock(recordMutex_);
    return freeRunLines_;
}

void TKT7200Adv::SetFreeRunListener(std::function<void()> listener) {
    std::lock_guard lock(recordMutex_);
    freeRunListener_ = std::move(listener);
    freeRunListenerArmed_ = false;
}

bool TKT7200Adv::ArmFreeRunListener() {
    std::lock_guard lock(recordMutex_);
    freeRunListenerArmed_ = freeRunBacklog_.empty();
    return freeRunListenerArmed_;
}

bool TKT7200Adv::TakeFreeRunRecord(TelemetryRecord& record) {
    std::lock_guard lock(recordMutex_);
    if (freeRunBacklog_.empty()) return false;
    record = freeRunBacklog_.front();
    freeRunBacklog_.pop_front();
    if (freeRunBacklog_.empty()) dataReady_.Reset();
    return true;
}

void TKT7200Adv::FreeRunLoop(HANDLE port, std::uint16_t firmware) {
    COMMTIMEOUTS timeouts{};
    serial::getTimeouts(port, timeouts);
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 100;
    serial::setTimeouts(port, timeouts);

    FreeRunLineScanner scanner;
    char buffer[kFreeRunReadBuffer];
    std::uint64_t generation = ~std::uint64_t(0);
    // Each pass waits on the port itself: the read ends with a whole line's bytes or at its
    // time-out, which also bounds how long a stop waits for the thread. A pass that could
    // not wait there waits on the stop event instead, or the loop would spin: with the
    // output off (nothing to ask for, so as seldom as a read would time out), after a failed
    // read, and after a read that came back short at once (a port set to return at once).
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kShortPause(10);
    std::chrono::milliseconds pause(0);
    while (!(pause.count() > 0 ? stopEvent_.WaitFor(pause) : stopEvent_.IsSet())) {
        {
            // A line begun before the output was reconfigured belongs to the old output.
            std::lock_guard lock(recordMutex_);
            if (generation != freeRunGeneration_) scanner = FreeRunLineScanner{};
            generation = freeRunGeneration_;
        }
        const std::uint16_t mask = GetTelemetryMask();
        const DWORD wanted = DWORD(std::min(ExpectedLineLength(mask, firmware), sizeof buffer));
        if (wanted == 0) {
            pause = std::chrono::milliseconds(timeouts.ReadTotalTimeoutConstant);
            continue;
        }
        const Clock::time_point began = Clock::now();
        DWORD got = 0;
        if (!serial::readPort(port, buffer, wanted, got)) {
            if (serial::hungUp(port)) {
                diagnostics::Log(diagnostics::LogLevel::Error,
                                 "free-running reader: the port hung up");
                MarkPortLost(1);
                return;
            }
            pause = kShortPause;
            continue;
        }
        pause = got < wanted && Clock::now() - began < kShortPause ? kShortPause
                                                                   : std::chrono::milliseconds(0);
        scanner.Feed(buffer, got, [&](std::string_view line) {
            std::lock_guard lock(recordMutex_);
            // Once stopped, the lines still arriving belong to an output nobody asked for,
            // and the mask in force no longer describes them.
            if (!readerActive_.load()) return;
            ParseFreeRunLine(line, GetTelemetryMask(), freeRunRecord_);
            ++freeRunLines_;
            freeRunLineParsed_.notify_all();
            freeRunBacklog_.push_back(freeRunRecord_);
            if (freeRunBacklog_.size() > kFreeRunBacklog) freeRunBacklog_.pop_front();
            dataReady_.Set();
            if (freeRunListenerArmed_ && freeRunListener_) {
                freeRunListenerArmed_ = false;
                freeRunListener_();
            }
        });
    }
}

} // namespace kt::protocol
