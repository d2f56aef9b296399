/*
 * Turns the finished exchanges of a connection into journal entries. Each exchange is sorted into
 * a service access, a read, a write or something unrecognised. Reads are remembered by command and
 * target, so that a later write can say what was there before. An accepted write that has a
 * matching read is held back for one exchange, to take its read-back value, and is then passed to
 * the sink. Reads also build up the controller's identity, which is reported when it is complete
 * or has changed. The public entry and the destructor take the mutex, and the sink is called while
 * it is held.
 */
#include "journal/write_tracker.h"

#include "journal/write_command.h"
#include "journal/write_source.h"
#include "protocol/byte_codec.h"

#include <chrono>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kt::journal {

using protocol::Cmd;
using protocol::FinishedExchange;

namespace {

// Prefers the account of the effective user id over the USER variable, which the environment can
// set freely. Empty when neither is known.
std::string operatingSystemUser() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

WriteOutcome outcomeOf(const FinishedExchange& exchange) {
    if (!exchange.replied) return WriteOutcome::NoAnswer;
    return protocol::StatusSaysGood(static_cast<std::uint8_t>(exchange.status))
               ? WriteOutcome::Accepted
               : WriteOutcome::Refused;
}

// The bytes that name the target, the same for a write and its read. A parameter request with the
// range 1 to 4 gives its second, third and fourth bytes. Empty when the pair has no key or the
// request is too short for it.
std::vector<std::uint8_t> keyBytes(const ReadPair& pair, std::span<const std::uint8_t> request) {
    if (pair.keyTo > request.size()) return {};
    return {request.begin() + static_cast<std::ptrdiff_t>(pair.keyFrom),
            request.begin() + static_cast<std::ptrdiff_t>(pair.keyTo)};
}

} // namespace

WriteTracker::WriteTracker(JournalSink& sink) : sink_(sink), user_(operatingSystemUser()) {}

// A write still waiting for its read-back is handed over without one, so the sink must outlive the
// tracker.
WriteTracker::~WriteTracker() {
    try {
        std::lock_guard lock(mutex_);
        handOverPending();
    } catch (...) {
        // The journal loses the entry; the connection it belonged to is going anyway.
    }
}

void WriteTracker::ExchangeFinished(const FinishedExchange& exchange) noexcept {
    try {
        std::lock_guard lock(mutex_);
        track(exchange);
    } catch (...) {
        // Whatever the journal cannot take, the line must not notice.
    }
}

void WriteTracker::track(const FinishedExchange& exchange) {
    if (exchange.command == protocol::kServiceAccessCode) return serviceAccess(exchange);
    const std::optional<RequestKind> kind = RecogniseRequest(exchange.command, exchange.request);
    if (!kind) return handOverPending(); // the controller refuses what fits no layout
    if (kind->write) return write(kind->command, exchange);
    read(kind->command, exchange);
}

// Only a good reply that fits its layout is remembered or used as a read-back. Whatever the read
// was and however it ended, the waiting write goes out afterwards, so only the very next exchange
// can complete it.
void WriteTracker::read(Cmd command, const FinishedExchange& exchange) {
    std::optional<std::string> fields;
    if (outcomeOf(exchange) == WriteOutcome::Accepted)
        fields = FieldsText(protocol::Layout(command).reply, exchange.reply);
    if (fields) {
        if (command == Cmd::ReadSerialNumber) {
            protocol::ByteReader reader(exchange.reply.data(), exchange.reply.size());
            identity_.serialNumber = reader.getI16();
        }
        noteIdentity(command, *fields);
        if (const ReadPair* pair = PairOfRead(command, exchange.request)) {
            ReadKey key{pair->read, keyBytes(*pair, exchange.request)};
            if (pending_ && pending_->readBackKey == key) pending_->entry.readBack = *fields;
            lastRead_[std::move(key)] = *fields;
        }
    }
    handOverPending();
}

// Example: the last read of a target gave 25, the write is accepted, and the next exchange reads
// 30. The entry then carries 25 as before and 30 as readBack. Without an earlier read of the same
// target, before stays unset.
void WriteTracker::write(Cmd command, const FinishedExchange& exchange) {
    // The earlier write goes first, which keeps the entries in the order they were sent and frees
    // the single pending place.
    handOverPending();
    WriteEntry entry = newEntry(std::string(protocol::Layout(command).name), exchange);
    entry.channel = ChannelOf(command, exchange.request);
    entry.sent = FieldsText(protocol::Layout(command).request, exchange.request).value_or("");
    const ReadPair* pair = PairOfWrite(command, exchange.request);
    if (!pair) return handOver(std::move(entry));

    ReadKey key{pair->read, keyBytes(*pair, exchange.request)};
    if (const auto last = lastRead_.find(key); last != lastRead_.end()) {
        entry.before = last->second;
        // What was read no longer holds once the controller took the write, or may have.
        if (entry.outcome != WriteOutcome::Refused) lastRead_.erase(last);
    }
    // Only an accepted write waits for a read-back; a refused or unanswered one is passed on at
    // once.
    if (entry.outcome != WriteOutcome::Accepted) return handOver(std::move(entry));
    pending_ = Pending{std::move(entry), std::move(key)};
}

void WriteTracker::serviceAccess(const FinishedExchange& exchange) {
    handOverPending();
    // The request is the access code: nothing of it goes into the journal.
    handOver(newEntry(std::string(kServiceAccessName), exchange));
}

void WriteTracker::noteIdentity(Cmd command, const std::string& fields) {
    if (command == Cmd::ReadDeviceInfo) identity_.identity = fields;
    if (command == Cmd::ReadFirmwareVersion) identity_.firmware = fields;
    if (command != Cmd::ReadSerialNumber && command != Cmd::ReadDeviceInfo &&
        command != Cmd::ReadFirmwareVersion)
        return;
    // A serial number of 0 or an empty text stands for not read yet, so nothing is reported until
    // all three parts are there.
    if (identity_.serialNumber == 0 || identity_.identity.empty() || identity_.firmware.empty())
        return;
    if (reported_ && reported_->serialNumber == identity_.serialNumber &&
        reported_->identity == identity_.identity && reported_->firmware == identity_.firmware)
        return;
    // Another controller answers now: what was read belonged to the one before.
    if (reported_ && reported_->serialNumber != identity_.serialNumber) lastRead_.clear();
    reported_ = identity_;
    sink_.ControllerSeen(identity_);
}

// The source is asked for on the calling thread, so a thread's own name counts only if its
// exchanges are reported from that thread. The serial number is 0 until one has been read, and the
// status is set only when a reply came.
WriteEntry WriteTracker::newEntry(std::string command, const FinishedExchange& exchange) const {
    WriteEntry entry;
    entry.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    entry.user = user_;
    entry.source = CurrentWriteSource();
    entry.serialNumber = identity_.serialNumber;
    entry.command = std::move(command);
    entry.outcome = outcomeOf(exchange);
    if (exchange.replied) entry.status = exchange.status;
    return entry;
}

void WriteTracker::handOver(WriteEntry entry) {
    sink_.WriteMade(entry);
}

void WriteTracker::handOverPending() {
    if (!pending_) return;
    // Taken out and cleared before the sink is called, so that a sink that throws does not get the
    // same entry again.
    WriteEntry entry = std::move(pending_->entry);
    pending_.reset();
    handOver(std::move(entry));
}

} // namespace kt::journal
