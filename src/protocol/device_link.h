#pragma once
// The link layer of the controller object: which port carries commands and which the
// free-running output, the controller's network address, one lock around every exchange,
// and the status word and flags of the last exchange.

#include "protocol/byte_codec.h"
#include "protocol/command_table.h"
#include "protocol/exchange_observer.h"
#include "serial/serial_port.h"
#include "serial/win32_types.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kt::protocol {

// Flags word of the last exchange: the reply's status word in bits 0..15, link bits above.
constexpr std::uint32_t kFlagPortLost = 0x00020000;        // the port hung up (unplugged)
constexpr std::uint32_t kFlagCommandMismatch = 0x00040000; // reply answered another command
constexpr std::uint32_t kFlagNoReply = 0x00080000;         // no valid reply after all attempts
constexpr std::uint32_t kFlagLongOperation = 0x00100000;   // refused: a long operation runs
constexpr std::uint32_t kReplyErrorMask = 0x000F0002;      // link bits + unknown command
constexpr std::uint32_t kTelemetryErrorMask = 0x000F0006;  // ... + no ready telemetry

// Device error bits of the status word's low byte.
constexpr std::uint8_t kStatusEeprom = 0x01;
constexpr std::uint8_t kStatusUnknownCommand = 0x02;
constexpr std::uint8_t kStatusNoTelemetry = 0x04;
constexpr std::uint8_t kStatusZMeterVoltage = 0x08;
constexpr std::uint8_t kStatusBadParameters = 0x10;
constexpr std::uint8_t kStatusRs232Overflow = 0x20;
constexpr std::uint8_t kStatusRs485Overflow = 0x40;
constexpr std::uint8_t kStatusSupplyVoltage = 0x80;

constexpr std::size_t kRequestCapacity = 64;
constexpr std::size_t kReplyCapacity = 255;
constexpr std::size_t kMaxAcceptedReply = 64; // longer replies are refused by the status check
constexpr DWORD kReplyByteTimeoutMs = 800;

// One port of the controller object: slot 0 commands, slot 1 free-running output. The
// record owns its port, so it moves and is never copied; the port is closed once, by
// whoever holds the record last.
struct PortSlot {
    std::uint32_t portNumber = 0;
    std::uint32_t portNumber2 = 0;
    std::uint32_t baudRate = 19200;
    serial::OwnedPort handle; // reads as the port's HANDLE, null while closed
    DCB lineSettings{};
    COMMTIMEOUTS timeouts{};
    bool open = false;
    bool addressed = false; // a device address above 0 is in use
    bool wakeMode = false;  // false "BIN", true "SYM"
};

// Opens `path` into a slot record marked open, ready for SetPortSlots: at `baudRate` with
// the default line set-up, or with `lineSettings` and `timeouts` when given; the record
// keeps the line settings and time-outs now in force. Its handle is null when the port
// would not open (serial::lastError() says why).
PortSlot OpenPortSlot(const std::string& path, std::uint32_t baudRate, bool addressed,
                      const DCB* lineSettings = nullptr, const COMMTIMEOUTS* timeouts = nullptr);

// Request and reply of one exchange.
struct CommandFrame {
    std::uint8_t address = 0;
    std::uint8_t command = 0;
    std::uint8_t length = 0;
    std::uint8_t request[kRequestCapacity] = {};
    ByteWriter writer{request, kRequestCapacity};

    std::uint8_t replyAddress = 0;
    std::uint8_t replyCommand = 0;
    std::uint8_t replyLength = 0;
    std::uint8_t reply[kReplyCapacity + 1] = {}; // + the zero stored after the last byte
    // True once a reply frame arrived; an exchange refused or unanswered leaves it false and
    // the command methods then decode nothing.
    bool replied = false;
    // Reads the reply from its first byte; the status word at its end stays counted in the
    // length, so decoders never run off the frame.
    ByteReader reader{reply, 0};

    CommandFrame() = default;
    explicit CommandFrame(std::uint8_t code) : command(code) {}
    CommandFrame(const CommandFrame&) = delete;
    CommandFrame& operator=(const CommandFrame&) = delete;
};

class CKt7200Device {
public:
    CKt7200Device();
    virtual ~CKt7200Device();
    CKt7200Device(const CKt7200Device&) = delete;
    CKt7200Device& operator=(const CKt7200Device&) = delete;

    // Takes each given record over into its slot, its port with it; a port the slot held
    // before is closed.
    bool SetPortSlots(PortSlot* slot0, PortSlot* slot1);
    PortSlot& GetPortSlot(int index);

    void SetAddress(std::uint8_t address, std::uint32_t advAddress);
    std::uint8_t GetAddress() const { return address_; }
    std::uint32_t GetAdvAddress() const { return advAddress_; }
    std::uint32_t GetFlags() const { return flags_.load(std::memory_order_relaxed); }
    std::uint16_t GetLastStatus() const { return lastStatus_.load(std::memory_order_relaxed); }
    std::uint16_t GetTelemetryMask() const { return telemetryMask_.load(); }

    void BeginRequest(CommandFrame& frame) const;
    bool Transact(CommandFrame& frame, int attempts);
    bool ProbeDevice();
    virtual bool CloseAllPorts();

    // The one observer of finished exchanges, or none; whoever sets one clears it before
    // it goes away. Raw exchanges on the command port tell it themselves.
    void SetExchangeObserver(ExchangeObserver* observer) { observer_.store(observer); }
    ExchangeObserver* GetExchangeObserver() const { return observer_.load(); }

    // Whether an open port of the object has hung up (adapter unplugged, controller's line
    // gone): noticed by a failed exchange, by the free-running reader, or asked of the port
    // now. Such a connection only gets closed; nothing on it can work again.
    bool PortLost();

    // A long job the controller runs without answering (a Z measurement): while one is
    // named, only the `owner` thread, which waits for the controller to come back, may
    // exchange; every other exchange fails at once with kFlagLongOperation instead of
    // running into time-outs. Pages, the terminal and the monitor ask LongOperation()
    // to tell the user why.
    void BeginLongOperation(std::string name, std::thread::id owner);
    void EndLongOperation();
    // The running long operation's name ("Z measurement"), empty when none runs.
    std::string LongOperation() const;

    // Whether a command method may decode its reply: a reply arrived and the exchange
    // either succeeded or failed with none of the bits of `errorMask` set.
    bool ReplyReadable(const CommandFrame& frame, bool result,
                       std::uint32_t errorMask = kReplyErrorMask) const;

    // Appends one line per device error bit, counts the non-serious ones into `errors`;
    // false when a serious bit (EEPROM, Z-metering voltage, supply voltage) is set.
    static bool StatusText(int& errors, std::string& text, std::uint8_t statusLow);

    // Who the controller is, as its identification found it; the unit codes are the two
    // nibbles of the general options' last answer.
    std::uint16_t FirmwareVersion() const { return firmwareVersion_; }
    std::int16_t SerialNumber() const { return serialNumber_; }
    std::uint8_t UnitCodeLow() const { return unitCodeLow_; }
    std::uint8_t UnitCodeHigh() const { return unitCodeHigh_; }
    // For a link whose controller is known without identifying it (a benchmark, a test
    // that makes the controller look like another generation).
    void SetFirmwareVersion(std::uint16_t version) { firmwareVersion_ = version; }

protected:
    void SetSerialNumber(std::int16_t serial) { serialNumber_ = serial; }
    void SetUnitCodes(std::uint8_t options) {
        unitCodeLow_ = options & 0x0F;
        unitCodeHigh_ = options >> 4;
    }
    void SetTelemetryMask(std::uint16_t mask) { telemetryMask_.store(mask); }
    void MarkPortLost(int slot) { lost_.at(static_cast<std::size_t>(slot)).store(true); }
    std::mutex& LinkLock() { return lock_; }
    // True, with the flag set, when a long operation keeps this thread off the line.
    bool refusedByLongOperation();

private:
    bool exchangeOnce(CommandFrame& frame);
    bool transactLocked(CommandFrame& frame, int attempts);
    bool readStatus(CommandFrame& frame);
    // After a failed attempt: true when the command port has hung up, so retrying is
    // pointless; the lost flag is then set.
    bool commandPortLost();

    std::uint8_t address_ = 1;
    std::uint32_t advAddress_ = kDefaultAdvAddress;
    std::atomic<std::uint16_t> telemetryMask_{0};
    std::array<PortSlot, 3> slots_;
    std::array<std::atomic<bool>, 3> lost_{};
    std::mutex lock_;
    std::atomic<std::uint16_t> lastStatus_{0};
    std::atomic<std::uint32_t> flags_{0};
    std::atomic<ExchangeObserver*> observer_{nullptr};
    mutable std::mutex longOperationMutex_;
    std::string longOperation_;          // guarded by longOperationMutex_
    std::thread::id longOperationOwner_; // guarded by longOperationMutex_
    std::uint16_t firmwareVersion_ = 0;
    std::int16_t serialNumber_ = 0;
    std::uint8_t unitCodeLow_ = 0;
    std::uint8_t unitCodeHigh_ = 0;
};

} // namespace kt::protocol
