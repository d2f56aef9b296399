/*
 * Sends a blind sequence of frames at each port speed, then asks at the target speed until a
 * controller answers. Start launches one worker thread; run sends the frames, probeAfterwards
 * decides the result, and identify opens the port again to name the controller, after run has
 * released it by returning. Progress and result cross threads as atomics, while recovered_ is a
 * plain member to be read only after the worker has ended. Cancel acts where the worker pauses, so
 * a step without a pause finishes first.
 */
#include "connection/connection_recovery.h"

#include "connection/bus_walk.h"
#include "connection/port_discovery.h"
#include "protocol/baud_code.h"
#include "protocol/command_table.h"
#include "protocol/kt7200_adv.h"
#include "protocol/manual_reset_event.h"
#include "protocol/service_access.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

#include <chrono>

namespace kt::connection {
namespace {

using protocol::Cmd;
using protocol::kServiceAccessCode;

// The extended address as the frames carry it.
constexpr std::uint8_t kAdvHigh = protocol::kDefaultAdvAddress >> 8;
// 0x0200 splits into 0x02 and 0x00, sent in that order.
constexpr std::uint8_t kAdvLow = protocol::kDefaultAdvAddress & 0xFF;
constexpr std::string_view kAdvText = "0200";
static_assert(protocol::kDefaultAdvAddress == 0x0200, "kAdvText spells the extended address");
constexpr std::uint8_t kCommSettingsCode = protocol::Code(Cmd::WriteCommSettings);

std::vector<std::uint8_t> textBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The controller at the recovered settings, identified through a controller object of its
// own on the port, so that what it took is known to have gone to this controller.
std::optional<RecoveredController> identify(const std::string& portPath, std::uint32_t targetBaud) {
    // Converting to the code and back gives the rate that was really sent, the one probeAfterwards
    // used.
    const std::uint32_t speed = protocol::BaudRateOfCode(protocol::BaudCodeOf(targetBaud));
    const DCB lineSettings = RecoveryLineSettings(speed);
    protocol::PortSlot slot = protocol::OpenPortSlot(portPath, speed, true, &lineSettings);
    if (!slot.handle) return std::nullopt;
    protocol::TKT7200Adv device;
    device.SetPortSlots(&slot, nullptr);
    device.SetAddress(kRecoveryAddress, protocol::kDefaultAdvAddress);
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    std::optional<RecoveredController> found;
    if (device.Identify(bus, ch1, ch2))
        found = RecoveredController{device.SerialNumber(), device.deviceInfo, device.firmwareText};
    device.CloseAllPorts();
    return found;
}

bool writeFrame(HANDLE port, const RecoveryFrame& frame) {
    return TxFrame(port, kRecoveryAddress, frame.command, BYTE(frame.data.size()),
                   frame.data.data()) != 0;
}

} // namespace

// The symbolic form quotes the code, so a quote inside it would end it early; Start refuses such
// codes. The binary form is two address bytes, four characters and a zero, 7 bytes in all.
RecoveryFrame AccessFrame(std::string_view accessCode, bool symbolic) {
    if (symbolic) {
        std::string text(kAdvText);
        text += "  \"";
        text += accessCode;
        text += '"';
        return {kServiceAccessCode, textBytes(text)};
    }
    RecoveryFrame frame{kServiceAccessCode, {kAdvHigh, kAdvLow}};
    frame.data.insert(frame.data.end(), accessCode.begin(), accessCode.end());
    frame.data.push_back(0);
    return frame;
}

RecoveryFrame SettingsFrame(std::uint8_t baudCode, bool symbolic) {
    constexpr std::uint8_t kRs232 = 0, kBinary = 0;
    if (symbolic) {
        std::string text(kAdvText);
        text += " 0 0 ";
        // One digit, whatever the code: 115200 has code 4, which gives "0200 0 0 4", or 02 00 00
        // 00 04 in binary.
        text += char('0' + baudCode % 10);
        return {kCommSettingsCode, textBytes(text)};
    }
    return {kCommSettingsCode, {kAdvHigh, kAdvLow, kRs232, kBinary, baudCode}};
}

RecoveryFrame ClosingFrame() {
    return {protocol::Code(Cmd::ResetDevice), {kAdvHigh, kAdvLow}};
}

DCB RecoveryLineSettings(std::uint32_t baud) {
    // Zeroing turns flow control off, since those fields are not set again.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return dcb;
}

COMMTIMEOUTS RecoveryTimeouts() {
    // With both read values at MAXDWORD, a read returns what has arrived or waits up to 100 ms for
    // a first byte. Writes get 1 ms a byte plus 10, so 20 bytes may take 30 ms.
    return {MAXDWORD, MAXDWORD, 100, 1, 10};
}

std::string RecoveryReport(std::uint32_t targetBaud) {
    return "Congratulations. \nNow you can use the following Adjustment connection: "
           "RS232-BIN-" +
           std::to_string(targetBaud);
}

std::string RecoveryNoAnswerReport(std::uint32_t targetBaud) {
    return "Every frame was sent, but no controller answered at RS232-BIN-" +
           std::to_string(targetBaud) +
           " afterwards: check the cable, the port and the controller's power, then try again.";
}

ThreadConnection::ThreadConnection(RecoveryTimings timings)
    : timings_(timings), cancel_(std::make_unique<protocol::ManualResetEvent>()) {}

ThreadConnection::~ThreadConnection() {
    // Without the cancel, Join would wait for the whole run; without Join, destroying a joinable
    // thread ends the program.
    Cancel();
    Join();
}

bool ThreadConnection::Start(std::string portPath, std::uint32_t targetBaud, std::string accessCode,
                             std::function<void(int)> finished) {
    if (running_.load() || !protocol::IsAccessCode(accessCode)) return false;
    Join(); // the previous worker has ended; its thread is collected here
    // Cancel leaves the event set, so it must be cleared or the first pause of the new run would
    // end it.
    cancel_->Reset();
    speed_ = 0;
    probing_ = false;
    wrote_ = false;
    recovered_.reset();
    result_ = kRecoveryRunning;
    // Set before the thread exists, so a second Start is refused at once and the worker's final
    // false cannot be overwritten.
    running_ = true;
    thread_ = std::thread([this, path = std::move(portPath), targetBaud,
                           access = std::move(accessCode), finished = std::move(finished)] {
        const int result = run(path, targetBaud, access);
        // The order matters: recovered_ is written first, then the result, and running_ last, so
        // whoever sees Running() false finds both complete. The callback runs on this thread, so
        // it must not call Start or Join, which would join the thread to itself.
        if (result == kRecoveryDone) recovered_ = identify(path, targetBaud);
        result_ = result;
        running_ = false;
        if (finished) finished(result);
    });
    return true;
}

void ThreadConnection::Cancel() {
    cancel_->Set();
}

void ThreadConnection::Join() {
    if (thread_.joinable()) thread_.join();
}

bool ThreadConnection::pause(int milliseconds) {
    // WaitFor reports whether the event was set, so pause(0) is a plain check for cancellation.
    return !cancel_->WaitFor(std::chrono::milliseconds(milliseconds));
}

int ThreadConnection::run(const std::string& portPath, std::uint32_t targetBaud,
                          const std::string& accessCode) {
    const std::uint8_t baudCode = protocol::BaudCodeOf(targetBaud);
    HANDLE handle = serial::openPort(portPath.c_str());
    if (!handle) return kRecoveryPortNotOpened;
    serial::LineRecords found{};
    serial::getState(handle, found.lineSettings);
    serial::getTimeouts(handle, found.timeouts);
    // Given back with the settings it had, however the worker ends.
    serial::OwnedPort port(handle, found);
    serial::purgePort(port, serial::kPurgeAll);
    serial::setTimeouts(port, RecoveryTimeouts());

    const RecoveryFrame symbolicAccess = AccessFrame(accessCode, true);
    const RecoveryFrame symbolicSettings = SettingsFrame(baudCode, true);
    const RecoveryFrame binaryAccess = AccessFrame(accessCode, false);
    const RecoveryFrame binarySettings = SettingsFrame(baudCode, false);
    const RecoveryFrame closing = ClosingFrame();
    const auto write = [&](const RecoveryFrame& frame) {
        const bool sent = writeFrame(port, frame);
        if (sent) wrote_ = true;
        return sent;
    };
    // No reply is read here, so a settings frame depends only on whether its access frame was
    // sent. With the default timings one speed takes 200 + 3 × 200 + 400 + 200 = 1400 ms of
    // pauses, 7 s for the whole list.
    for (std::uint32_t speed : kRecoverySpeeds) {
        speed_ = speed;
        serial::setState(port, RecoveryLineSettings(speed));
        if (!pause(timings_.afterSpeedMs)) return kRecoveryCancelled;
        const bool symbolicAccessSent = write(symbolicAccess);
        if (!pause(timings_.afterFrameMs)) return kRecoveryCancelled;
        if (symbolicAccessSent) write(symbolicSettings);
        if (!pause(timings_.afterFrameMs)) return kRecoveryCancelled;
        const bool binaryAccessSent = write(binaryAccess);
        if (!pause(timings_.afterFrameMs)) return kRecoveryCancelled;
        const bool binarySettingsSent = binaryAccessSent && write(binarySettings);
        if (!pause(timings_.beforeResetMs)) return kRecoveryCancelled;
        // The reset puts settings in force, so it is skipped if the binary ones did not go out.
        if (binarySettingsSent) write(closing);
        if (!pause(timings_.afterFrameMs)) return kRecoveryCancelled;
    }
    return probeAfterwards(port, targetBaud);
}

int ThreadConnection::probeAfterwards(HANDLE port, std::uint32_t targetBaud) {
    // A rate without a code was sent as 19200's code, so the controller speaks 19200.
    const std::uint32_t speed = protocol::BaudRateOfCode(protocol::BaudCodeOf(targetBaud));
    probing_ = true;
    serial::setState(port, RecoveryLineSettings(speed));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timings_.answerWaitMs);
    // Probes at least once, even with no allowance. The deadline is checked between probes, so one
    // begun just before it may run past it.
    do {
        const auto answer = connection::ProbeAddress(
            port, kRecoveryAddress, protocol::kDefaultAdvAddress, timings_.answerProbeMs);
        if (answer && answer->interfaceName == connection::kInterfaceRs232) return kRecoveryDone;
        if (!pause(0)) return kRecoveryCancelled;
        if (serial::hungUp(port)) return kRecoveryNoAnswer;
        // An answer that is not the one asked for (a refusal, a half-restarted controller)
        // comes at once: a short pause keeps the loop from hammering the line.
        if (answer && !pause(timings_.afterFrameMs)) return kRecoveryCancelled;
    } while (std::chrono::steady_clock::now() < deadline);
    return kRecoveryNoAnswer;
}

} // namespace kt::connection
