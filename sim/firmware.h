#pragma once
// The controller's firmware as the virtual controller plays it: takes one request frame,
// gives the reply frame. No I/O here; the pty transport (sim_server.h) or a test feeds it.

#include "protocol/byte_codec.h"
#include "serial/wake.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kt::sim {

struct SimOptions {
    std::uint16_t firmware = 334;  // generation of the firmware text "… v2.<firmware>"
    std::uint8_t address = 1;      // network address 1..127; 0: answers frames without one
    std::uint16_t advAddress = 0x0200;
    std::uint8_t interface = 0;    // 0 RS-232, 1 RS-485
    std::uint8_t wakeMode = 0;     // 0 BIN, 1 SYM
    std::uint8_t baudCode = 1;     // 0 9600 .. 4 115200
    std::uint8_t unit = 0;         // 0 kelvin, 1 degrees Celsius
    std::uint8_t lcdScreen = 0;    // boot-up screen: low nibble of the general options
    std::int16_t serialNumber = 1234;
    std::uint16_t deviceId = 0x7200;
};

// What a command handler answers: data bytes and the error bits of the status word.
struct Reply {
    std::vector<std::uint8_t> data;
    std::uint8_t status = 0;

    static Reply error(std::uint8_t status) { return Reply{{}, status}; }
    Reply& put8(std::uint8_t v);
    Reply& put16(std::uint16_t v);
    Reply& put32(std::uint32_t v);
    Reply& putFloat(float v);
    Reply& putText(const std::string& text); // with its terminating zero
};

class SimFirmware;
// A handler gets the request's data without the extended-address prefix.
using CommandHandler = std::function<Reply(SimFirmware&, protocol::ByteReader& request)>;

class SimFirmware {
public:
    explicit SimFirmware(SimOptions options);

    // The reply frame, or nothing when the request is addressed to another controller.
    std::optional<wake::Frame> Handle(const wake::Frame& request);

    // Settings as the firmware holds them now (a write command may have changed them).
    SimOptions options() const;
    std::string firmwareText() const;
    std::string deviceInfoText() const;

    // Firmware state is shared with the model's own clock; handlers run under this lock.
    std::mutex& stateLock() { return mutex_; }
    SimOptions& state() { return options_; }

    void AddCommand(std::uint8_t code, CommandHandler handler);

private:
    mutable std::mutex mutex_;
    SimOptions options_;
    std::map<std::uint8_t, CommandHandler> handlers_;
};

// Identification, status, communication settings and general options.
void AddIdentityCommands(SimFirmware& firmware);

} // namespace kt::sim
