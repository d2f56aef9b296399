/*
 * Carries one request and its reply over the command port in slot 0 and keeps the outcome in the
 * last status word and a flags word. A caller runs BeginRequest, appends its parameters to the
 * frame's writer, then calls Transact, which passes the long-operation check and the link lock
 * before it sends. ReplyReadable then tells whether the reply may be decoded. The lock is only
 * tried, not waited for, so a second thread is turned away while an exchange runs. A hang-up seen
 * on a port is latched in lost_ until the slot is refilled or the ports are closed.
 */
#include "protocol/device_link.h"

#include "diagnostics/logger.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

#include <exception>
#include <utility>

namespace kt::protocol {

CKt7200Device::CKt7200Device() {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slots_[i].portNumber = static_cast<std::uint32_t>(i);
}

// An exception leaving a destructor would end the program, so it is logged here instead. The call
// runs this class's CloseAllPorts, since a derived override is already gone by now.
CKt7200Device::~CKt7200Device() {
    try {
        CloseAllPorts();
    } catch (const std::exception& error) {
        diagnostics::Log(diagnostics::LogLevel::Error,
                         std::string("closing the controller's ports: ") + error.what());
    }
}

PortSlot OpenPortSlot(const std::string& path, std::uint32_t baudRate, bool addressed,
                      const DCB* lineSettings, const COMMTIMEOUTS* timeouts) {
    PortSlot slot;
    slot.handle = serial::openOwnedPort(path.c_str(), baudRate, lineSettings, timeouts);
    if (!slot.handle) return slot;
    // Read back after the open, so the slot holds the settings in force even when the caller
    // passed none.
    const serial::LineRecords records = serial::workingRecords();
    slot.baudRate = baudRate;
    slot.lineSettings = records.lineSettings;
    slot.timeouts = records.timeouts;
    slot.open = true;
    slot.addressed = addressed;
    return slot;
}

// A null argument leaves its slot as it was. The lost flag is cleared along with the move, or the
// new port would inherit the hang-up of the old one.
bool CKt7200Device::SetPortSlots(PortSlot* slot0, PortSlot* slot1) {
    if (slot0) {
        slots_[0] = std::move(*slot0);
        lost_[0].store(false);
    }
    if (slot1) {
        slots_[1] = std::move(*slot1);
        lost_[1].store(false);
    }
    return true;
}

bool CKt7200Device::PortLost() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].handle) continue;
        if (!lost_[i].load() && kt::serial::hungUp(slots_[i].handle)) lost_[i].store(true);
        if (lost_[i].load()) return true;
    }
    return false;
}

// Transact clears flags_ at its start, so the flag is set again here even when the hang-up was
// latched earlier.
bool CKt7200Device::commandPortLost() {
    if (!lost_[0].load() && !kt::serial::hungUp(slots_[0].handle)) return false;
    lost_[0].store(true);
    flags_.fetch_or(kFlagPortLost, std::memory_order_relaxed);
    return true;
}

// An index outside 0 to 2 throws std::out_of_range; a negative one becomes a huge unsigned value
// and throws too.
PortSlot& CKt7200Device::GetPortSlot(int index) {
    return slots_.at(static_cast<std::size_t>(index));
}

void CKt7200Device::SetAddress(std::uint8_t address, std::uint32_t advAddress) {
    address_ = address;
    advAddress_ = advAddress;
}

// Must run before any parameter is written, because it resets the writer. With a non-zero address
// the low 16 bits of advAddress_ go ahead of the parameters.
void CKt7200Device::BeginRequest(CommandFrame& frame) const {
    frame.writer.reset();
    frame.address = address_;
    if (address_ != 0) frame.writer.put16(static_cast<std::uint16_t>(advAddress_));
}

// The status word is the last two reply bytes, high byte first: 0x01 0x10 gives 0x0110, and only
// 0x10 is judged. The caller must have made sure of at least two bytes.
bool CKt7200Device::readStatus(CommandFrame& frame) {
    if (frame.replyLength > kMaxAcceptedReply) return false;
    const std::uint16_t status = static_cast<std::uint16_t>(
        (frame.reply[frame.replyLength - 2] << 8) | frame.reply[frame.replyLength - 1]);
    lastStatus_.store(status, std::memory_order_relaxed);
    flags_.fetch_or(status, std::memory_order_relaxed);
    return StatusSaysGood(static_cast<std::uint8_t>(status));
}

// One purge, send and receive. True when a frame came back; the reply fields hold it.
bool CKt7200Device::exchangeOnce(CommandFrame& frame) {
    HANDLE port = slots_[0].handle;
    PurgeCOM(port);
    if (!TxFrame(port, frame.address, frame.command, frame.length, frame.request)) return false;
    if (!RxFrame(port, kReplyByteTimeoutMs, &frame.replyAddress, &frame.replyCommand,
                 &frame.replyLength, frame.reply))
        return false;
    // The buffer has one byte more than kReplyCapacity, so even a 255-byte reply leaves room for
    // this zero.
    frame.reply[frame.replyLength] = 0;
    frame.reader = ByteReader(frame.reply, frame.replyLength);
    return true;
}

bool CKt7200Device::Transact(CommandFrame& frame, int attempts) {
    flags_.store(0, std::memory_order_relaxed);
    frame.length = static_cast<std::uint8_t>(frame.writer.size());
    frame.replied = false;
    if (refusedByLongOperation()) return false;
    // A busy link returns false without setting a flag, unlike a refusal by a long operation.
    std::unique_lock lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    const bool result = transactLocked(frame, attempts);
    // The lock is still held, so the observer must not start another exchange on this object from
    // its callback.
    if (ExchangeObserver* observer = observer_.load()) {
        const auto request = RequestAfterAddress(frame.request, frame.length, frame.address != 0);
        observer->ExchangeFinished(
            frame.replied && frame.replyCommand == frame.command
                ? ReplyExchange(frame.command, request, frame.reply, frame.replyLength)
                : UnansweredExchange(frame.command, request));
    }
    return result;
}

// Only an attempt without a frame is repeated; once a frame arrives its result is final, good or
// bad. With zero attempts nothing is sent and kFlagNoReply is set.
bool CKt7200Device::transactLocked(CommandFrame& frame, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!exchangeOnce(frame)) {
            if (commandPortLost()) break;
            continue;
        }
        // A frame too short to carry the status word is no reply at all.
        if (frame.replyLength < 2) break;
        frame.replied = true;
        bool result = readStatus(frame);
        if (frame.replyCommand != frame.command) {
            // The frame still counts as replied, but this bit lies in kReplyErrorMask, so
            // ReplyReadable refuses it by default.
            flags_.fetch_or(kFlagCommandMismatch, std::memory_order_relaxed);
            result = false;
        }
        return result;
    }
    flags_.fetch_or(kFlagNoReply, std::memory_order_relaxed);
    return false;
}

void CKt7200Device::BeginLongOperation(std::string name, std::thread::id owner) {
    std::lock_guard guard(longOperationMutex_);
    longOperation_ = std::move(name);
    longOperationOwner_ = owner;
}

void CKt7200Device::EndLongOperation() {
    std::lock_guard guard(longOperationMutex_);
    longOperation_.clear();
    longOperationOwner_ = {};
}

std::string CKt7200Device::LongOperation() const {
    std::lock_guard guard(longOperationMutex_);
    return longOperation_;
}

bool CKt7200Device::refusedByLongOperation() {
    std::lock_guard guard(longOperationMutex_);
    // An empty name means no operation runs, so BeginLongOperation needs a non-empty one to keep
    // other threads out.
    if (longOperation_.empty() || longOperationOwner_ == std::this_thread::get_id()) return false;
    flags_.fetch_or(kFlagLongOperation, std::memory_order_relaxed);
    return true;
}

// Makes a single attempt, and any frame counts as presence: its status and command code are not
// checked, lastStatus_ stays unchanged and the observer is not told.
bool CKt7200Device::ProbeDevice() {
    CommandFrame frame(Code(Cmd::ReadDeviceId));
    BeginRequest(frame);
    frame.length = static_cast<std::uint8_t>(frame.writer.size());
    flags_.store(0, std::memory_order_relaxed);
    if (refusedByLongOperation()) return false;
    std::unique_lock lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    if (exchangeOnce(frame)) return true;
    commandPortLost();
    flags_.fetch_or(kFlagNoReply, std::memory_order_relaxed);
    return false;
}

// Returns false with the ports left open when an exchange holds the lock. The slots keep their
// baud rate and line settings.
bool CKt7200Device::CloseAllPorts() {
    std::unique_lock lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    for (PortSlot& slot : slots_) {
        if (!slot.open) continue;
        slot.handle.close();
        slot.open = false;
    }
    for (auto& lost : lost_)
        lost.store(false);
    return true;
}

bool CKt7200Device::ReplyReadable(const CommandFrame& frame, bool result,
                                  std::uint32_t errorMask) const {
    // The flags include the status bits: with a failed result, status 0x0010 misses the default
    // mask 0x000F0002 and stays readable, while 0x0002 does not.
    return frame.replied && (result || (GetFlags() & errorMask) == 0);
}

// Neither output is reset first, so calls can accumulate. For example, 0x12 adds two lines, raises
// errors by 2 and returns true; 0x81 adds two lines, leaves errors alone and returns false.
bool CKt7200Device::StatusText(int& errors, std::string& text, std::uint8_t statusLow) {
    struct Bit {
        std::uint8_t mask;
        const char* text;
        bool serious;
    };
    static constexpr Bit kBits[] = {
        {kStatusEeprom, "Error EEPROM", true},
        {kStatusUnknownCommand, "Unknown command", false},
        {kStatusNoTelemetry, "No ready data for telemetry", false},
        {kStatusZMeterVoltage, "TEC voltage at Z-metering does not drop for too long", true},
        {kStatusBadParameters, "Error in parameters or command format", false},
        {kStatusRs232Overflow, "Reception RS-232 buffer overfilling", false},
        {kStatusRs485Overflow, "Reception RS-485 buffer overfilling", false},
        {kStatusSupplyVoltage, "Voltage supply error", true},
    };
    bool fine = true;
    for (const Bit& bit : kBits) {
        if (!(statusLow & bit.mask)) continue;
        text += bit.text;
        text += "\n\r";
        if (bit.serious)
            fine = false;
        else
            ++errors;
    }
    return fine;
}

} // namespace kt::protocol
