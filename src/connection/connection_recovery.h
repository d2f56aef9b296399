#pragma once
// The connection worker: brings a controller whose serial settings are unknown back to
// RS-232, binary WAKE mode and a chosen baud rate. Nothing is read back, since the
// controller may speak at any of the five speeds in either WAKE form: at each speed the
// worker sends service access and the new settings in both forms, then the reset that
// puts them in force.
//
// Frames, all to address 1 with the extended address 0x0200:
//
//   access    0x02  binary   02 00 c c c c 00       (the four-character access code)
//                   symbolic "0200  \"cccc\""       (12 characters)
//   settings  0x4B  binary   02 00 00 00 b          (RS-232, binary, baud code b)
//                   symbolic "0200 0 0 b"           (b as one digit; 10 characters)
//   closing   0x53  binary   02 00                  (the reset)
//
// Writing every frame proves nothing about the controller, so afterwards the worker asks at
// the new settings for the communication settings until a controller answers or its
// restart allowance passes; only that answer makes the recovery a success. The controller
// that answered is then identified at the new settings, so the journal can name it.
//
// The worker runs on its own thread with its own port handle and line records, so the
// process-wide working records of the serial module stay as the connection pages set them.

#include "serial/win32_types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kt::protocol {
class ManualResetEvent;
}

namespace kt::connection {

constexpr std::uint8_t kRecoveryAddress = 1;

// The speeds tried, in this order.
constexpr std::uint32_t kRecoverySpeeds[] = {9600, 19200, 38400, 57600, 115200};

// The worker's result.
constexpr int kRecoveryRunning = -1;
constexpr int kRecoveryCancelled = -2;
constexpr int kRecoveryPortNotOpened = -99;
constexpr int kRecoveryNoAnswer = -3; // every frame written, but nobody answered afterwards
constexpr int kRecoveryDone = 0;      // a controller answered on RS-232 at the new speed

// [ms] The worker's pauses and waits: what a controller needs to take each frame, to
// restart and to answer afterwards. Tests against a virtual controller pass shorter ones.
struct RecoveryTimings {
    int afterSpeedMs = 200;  // once the port runs at the next speed
    int afterFrameMs = 200;  // after each frame
    int beforeResetMs = 400; // between the new settings and the reset that applies them
    // Per-byte wait of one probe afterwards: a restarting controller hears nothing, so a
    // probe sent meanwhile is lost and the next one is due soon.
    DWORD answerProbeMs = 1000;
    // How long a controller that restarts with the new settings may stay silent.
    int answerWaitMs = 6000;
};

struct RecoveryFrame {
    std::uint8_t command = 0;
    std::vector<std::uint8_t> data;
};

RecoveryFrame AccessFrame(std::string_view accessCode, bool symbolic);
RecoveryFrame SettingsFrame(std::uint8_t baudCode, bool symbolic);
RecoveryFrame ClosingFrame();

// The line settings and time-outs the worker puts on its port at `baud`.
DCB RecoveryLineSettings(std::uint32_t baud);
COMMTIMEOUTS RecoveryTimeouts();

// What the user is told when a controller answered at the new settings.
std::string RecoveryReport(std::uint32_t targetBaud);
// What the user is told when every frame went out but no controller answered afterwards.
std::string RecoveryNoAnswerReport(std::uint32_t targetBaud);

// The controller that answered after a recovery, as its identification read it.
struct RecoveredController {
    std::int16_t serialNumber = 0;
    std::string identity; // the device information text
    std::string firmware; // the firmware version text
};

class ThreadConnection {
public:
    explicit ThreadConnection(RecoveryTimings timings = {});
    ~ThreadConnection(); // cancels a running worker and waits for it
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;

    // Starts the worker on `portPath` with the target baud rate's code (protocol::BaudCodeOf:
    // 19200's for a rate without one). `finished` is
    // called on the worker's thread with the result once it ends. False when a worker
    // runs already or `accessCode` is not four printable characters without a quote.
    bool Start(std::string portPath, std::uint32_t targetBaud, std::string accessCode,
               std::function<void(int result)> finished = {});
    bool Running() const { return running_.load(); }
    int Result() const { return result_.load(); }
    // The port speed being tried [baud]; 0 before the first.
    std::uint32_t CurrentSpeed() const { return speed_.load(); }
    // Every frame went out; the worker now waits for the controller at the new settings.
    bool Probing() const { return probing_.load(); }
    // Some frame of the run went out: the controller may have taken new settings.
    bool Wrote() const { return wrote_.load(); }
    // Once the worker has ended (Join) with kRecoveryDone: the controller that answered, as
    // it identified itself at the new settings; nothing when it did not.
    const std::optional<RecoveredController>& Recovered() const { return recovered_; }
    // Ends the worker at its next wait; the waits end at once.
    void Cancel();
    // Waits until the worker has ended.
    void Join();

private:
    int run(const std::string& portPath, std::uint32_t targetBaud, const std::string& accessCode);
    // kRecoveryDone when a controller answers on RS-232 at `targetBaud` within the allowance.
    int probeAfterwards(HANDLE port, std::uint32_t targetBaud);
    // False when cancelled meanwhile.
    bool pause(int milliseconds);

    const RecoveryTimings timings_;
    std::thread thread_;
    std::unique_ptr<protocol::ManualResetEvent> cancel_;
    std::atomic<bool> running_{false};
    std::atomic<int> result_{kRecoveryRunning};
    std::atomic<std::uint32_t> speed_{0};
    std::atomic<bool> probing_{false};
    std::atomic<bool> wrote_{false};
    std::optional<RecoveredController> recovered_; // the worker's until it ends
};

} // namespace kt::connection
