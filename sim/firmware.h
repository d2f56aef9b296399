#pragma once
// The controller's firmware as the virtual controller plays it: takes one request frame,
// gives the reply frame. No I/O here; the pty transport (sim_server.h) or a test feeds it.

#include "device_state.h"
#include "protocol/byte_codec.h"
#include "protocol/command_table.h"
#include "protocol/telemetry.h"
#include "serial/wake.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kt::sim {

struct SimOptions {
    std::uint16_t firmware = 334; // generation of the firmware text "… v2.<firmware>"
    std::uint8_t address = 1;     // network address 1..127; 0: answers frames without one
    std::uint16_t advAddress = protocol::kDefaultAdvAddress;
    std::uint8_t interface = 0; // 0 RS-232, 1 RS-485
    std::uint8_t wakeMode = 0;  // 0 BIN, 1 SYM
    std::uint8_t baudCode = 1;  // 0 9600 .. 4 115200
    std::uint8_t unit = 0;      // 0 kelvin, 1 degrees Celsius
    std::uint8_t lcdScreen = 0; // boot-up screen: low nibble of the general options
    std::int16_t serialNumber = 1234;
    std::uint16_t deviceId = 0x7200;
    double speed = 1.0;              // model seconds per real second; 0: only Advance moves it
    double zmeterSeconds = 20.0;     // [model s] silence of a Z measurement or an auto-PID
    std::uint8_t absentChannels = 0; // bit 0: channel 1 absent, bit 1: channel 2
    bool kt7207 = true;              // the digital input-output board is fitted
    double loadOhms = 0;             // [Ohm] resistor on the outputs; 0 open outputs
    // [Ohm] the reference resistors the user connects in turn during an input calibration
    std::vector<double> referenceOhms{10000, 4700};
    double restartSeconds = 1.0; // [s] real time a reset keeps the controller silent
    // The four characters that open service access (command 0x02); the controller's own.
    std::string accessCode = "7200";
};

// What a command handler answers: data bytes and the error bits of the status word.
//
// A request the controller can parse but refuses (no such channel, a value out of range)
// still gets the command's whole reply layout, its fields as they stand (zeros where there
// is nothing to report), under status "bad parameters": refused(). A request of the wrong
// length, or a write whose good reply carries no fields, gets the status word alone.
struct Reply {
    std::vector<std::uint8_t> data;
    std::uint8_t status = 0;

    static Reply error(std::uint8_t status) { return Reply{{}, status}; }
    Reply& put8(std::uint8_t v);
    Reply& put16(std::uint16_t v);
    Reply& put32(std::uint32_t v);
    Reply& putFloat(float v);
    Reply& putText(const std::string& text); // with its terminating zero
    Reply& putZeros(std::size_t count);
    Reply& refused();
};

// The reply of a channel (or input) that is not there to a read: the echoed number, then
// zeros for the rest of the read's reply layout.
Reply NothingAt(protocol::Cmd read, std::uint8_t index);

// The status word alone, "bad parameters": a write refused, or a request of a length that
// none of its code's layouts has.
Reply BadRequest();

// The channel of a request's channel byte, when it exists and is fitted.
ChannelState* ChannelAt(DeviceState& d, std::uint8_t index);

class SimFirmware;
// A handler gets the request's data without the extended-address prefix; for a code of
// the command table its length is one of the code's request layouts.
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

    // The rest of the firmware's state; under stateLock() like state().
    DeviceState& device() { return device_; }

    // One handler serves every variant of a code (read and write share one); the variants
    // named must share it.
    void AddCommand(std::initializer_list<protocol::Cmd> variants, CommandHandler handler);
    void AddCommand(protocol::Cmd command, CommandHandler handler);
    // A code no row of the command table describes (service access).
    void AddCommand(std::uint8_t code, CommandHandler handler);

    // Runs the model's clock forward: the physics in small steps, the regulation once a
    // period, telemetry samples at the output period, the end of a Z measurement.
    void Advance(double seconds);
    // An edge on the KT7207 board's input `line` (0 or 1), as a button or an outside device
    // makes: it may start a program.
    void ToggleDigitalInput(unsigned line);
    // Model time [s] since power-up.
    double Now() const;
    // Silent while a Z measurement or an auto-PID runs.
    bool Busy() const;

    // Telemetry as the controller measures it now (call under stateLock()).
    protocol::TelemetryRecord SnapshotLocked() const;
    // The next free-running line when a sample was taken since the last one and the
    // output is on and the controller is not busy.
    std::optional<std::string> TakeFreeRunLine();

    // Power-up and reset: every channel idle, telemetry off, auto-start modes armed.
    void ResetLocked();
    // The reset command: the reply still goes out, then the controller restarts and hears
    // nothing and sends nothing for restartSeconds.
    void RestartLocked();
    bool Restarting() const;

private:
    void finishBusyJobLocked();

    mutable std::mutex mutex_;
    SimOptions options_;
    DeviceState device_;
    double sinceRegulation_ = 0;
    std::chrono::steady_clock::time_point silentUntil_{};
    std::map<std::uint8_t, CommandHandler> handlers_;
};

// Each family registers its handlers.
void AddIdentityCommands(SimFirmware& firmware);   // identity, status, settings, reset
void AddTelemetryCommands(SimFirmware& firmware);  // 0x40, 0x46
void AddRegulationCommands(SimFirmware& firmware); // modes, settings, Z-meter, auto-PID
void AddThermistorCommands(SimFirmware& firmware); // sensor functions, ranges, ADC
void AddProgramCommands(SimFirmware& firmware);    // programs, parameter memory, KT7207
// AddOutputStageCommands (output_stage.h): the output DAC driven directly

// Flag word bits of the virtual controller (also the high byte of its status word).
constexpr std::uint16_t kFlagLimitError1 = 0x0001; // channel 1 left its temperature limits
constexpr std::uint16_t kFlagLimitError2 = 0x0002;

} // namespace kt::sim
