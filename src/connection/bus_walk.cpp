#include "connection/bus_walk.h"

#include "connection/port_discovery.h"
#include "connection/walk_timeout.h"
#include "protocol/command_table.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

namespace kt::connection {
namespace {

using protocol::Cmd;
using protocol::kStatusBytes;

// Frames of other controllers or other requests read past while waiting for a reply, so a
// line that never stops talking cannot hold a probe forever.
constexpr int kForeignFramesPassed = 4;
// A controller that just answered its probe is there: a lost identity reply is asked again.
constexpr int kIdentityAttempts = 3;

struct Reply {
    BYTE length = 0;
    BYTE data[wake::kMaxData + 1] = {};
};

// One request and its reply from `address` with the same command; nothing otherwise.
std::optional<Reply> exchange(HANDLE port, std::uint8_t address, BYTE command,
                              std::uint16_t advAddress, DWORD byteTimeoutMs) {
    const BYTE request[2] = {BYTE(advAddress >> 8), BYTE(advAddress)};
    PurgeCOM(port);
    if (!TxFrame(port, address, command, sizeof request, request)) return std::nullopt;
    // A late reply of another controller may still be on its way: it is passed over, and the
    // wait for this one goes on.
    for (int frame = 0; frame < kForeignFramesPassed + 1; ++frame) {
        Reply reply;
        BYTE replyAddress = 0, replyCommand = 0;
        if (!RxFrame(port, byteTimeoutMs, &replyAddress, &replyCommand, &reply.length, reply.data))
            return std::nullopt;
        if (replyAddress == address && replyCommand == command) return reply;
    }
    return std::nullopt;
}

} // namespace

std::optional<ControllerAnswer> ProbeAddress(HANDLE port, std::uint8_t address,
                                             std::uint16_t advAddress, DWORD byteTimeoutMs) {
    const auto reply =
        exchange(port, address, protocol::Code(Cmd::ReadCommSettings), advAddress, byteTimeoutMs);
    if (!reply) return std::nullopt;
    ControllerAnswer answer;
    answer.address = address;
    // Interface, WAKE mode and baud code before a status word that reports no error.
    const std::size_t fields = protocol::ReplyBytes(Cmd::ReadCommSettings);
    const bool settings = reply->length == fields + kStatusBytes &&
                          protocol::StatusSaysGood(reply->data[fields + kStatusBytes - 1]);
    answer.interfaceName =
        settings ? InterfaceFromSettingsReply(reply->data[0]) : kInterfaceUnknown;
    return answer;
}

std::optional<std::string> ReadIdentityText(HANDLE port, std::uint8_t address,
                                            std::uint16_t advAddress) {
    std::optional<Reply> reply;
    for (int attempt = 0; attempt < kIdentityAttempts && !reply && !serial::hungUp(port); ++attempt)
        reply = exchange(port, address, protocol::Code(Cmd::ReadDeviceInfo), advAddress,
                         wake::kReplyByteTimeoutMs);
    if (!reply || reply->length < kStatusBytes ||
        !protocol::StatusSaysGood(reply->data[reply->length - 1]))
        return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i + kStatusBytes < reply->length && reply->data[i] != 0; ++i)
        text += static_cast<char>(reply->data[i]);
    return text;
}

bool BusWalkResult::Complete() const {
    if (cancelled || lineLost) return false;
    for (const ControllerAnswer& answer : found)
        if (answer.identityFailed) return false;
    return true;
}

BusWalkResult WalkBus(HANDLE port, const BusWalkOptions& options,
                      const std::function<void(std::uint8_t address)>& progress,
                      std::stop_token stop) {
    BusWalkResult result;
    result.byteTimeoutMs = options.byteTimeoutMs;
    if (result.byteTimeoutMs == kWalkTimeoutFromLine) {
        const bool lowLatency = serial::requestLowLatency(port);
        DCB line{};
        result.byteTimeoutMs =
            WalkProbeTimeoutMs(serial::getState(port, line) ? line.BaudRate : 0, lowLatency);
        result.lowLatencyRefused = !lowLatency;
    }
    for (unsigned address = options.from; address <= options.to; ++address) {
        if (stop.stop_requested()) {
            result.cancelled = true;
            break;
        }
        if (progress) progress(static_cast<std::uint8_t>(address));
        result.lastAsked = static_cast<std::uint8_t>(address);
        auto answer = ProbeAddress(port, static_cast<std::uint8_t>(address), options.advAddress,
                                   result.byteTimeoutMs);
        if (answer && options.readIdentity) {
            const auto identity = ReadIdentityText(port, answer->address, options.advAddress);
            answer->identity = identity.value_or("");
            answer->identityFailed = !identity;
        }
        if (answer) result.found.push_back(std::move(*answer));
        // Silence after a hang-up is no answer: nothing further on this line can be heard.
        if (serial::hungUp(port)) {
            result.lineLost = true;
            break;
        }
    }
    return result;
}

} // namespace kt::connection
