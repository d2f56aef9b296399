/*
 * Sends the reset, then polls the device ID until an answer, a lost port or the deadline ends the
 * loop, and runs the full identification only after an answer. Each ending fills its own message.
 * The calling thread is blocked throughout, sleeping between probes.
 */
#include "connection/device_reset.h"

#include <thread>

namespace kt::connection {

ResetResult ResetAndIdentify(protocol::TKT7200Adv& device, protocol::BusStatus& bus,
                             protocol::ChannelStatus& ch1, protocol::ChannelStatus& ch2,
                             std::chrono::milliseconds waitLimit, std::chrono::milliseconds pause) {
    using Clock = std::chrono::steady_clock;
    ResetResult result;
    // The reply may or may not come before the controller restarts: it tells nothing.
    device.ResetDevice();
    const auto resetAt = Clock::now();
    const auto deadline = resetAt + waitLimit;
    protocol::ReplyBuffer buffer{};
    for (;;) {
        if (device.ReadDeviceId(buffer)) {
            result.answered = true;
            break;
        }
        if (device.PortLost()) {
            result.lost = true;
            break;
        }
        // The limit is checked after a probe, so at least one is made even with a zero waitLimit,
        // and a slow last probe can run past the deadline.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
    }
    // Without an answer this is the time until the wait ended, not until a reply.
    result.silence = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - resetAt);
    if (result.lost) {
        result.message = "The line to the controller was lost after the reset: the port hung up "
                         "(adapter unplugged or the controller went away).";
        return result;
    }
    if (!result.answered) {
        result.message = "The controller did not answer within " +
                         std::to_string(waitLimit.count() / 1000) +
                         " s after the reset: check its power and cable, then open the port again.";
        return result;
    }
    result.identified = device.Identify(bus, ch1, ch2);
    result.message =
        result.identified
            ? "The controller restarted and answers again: " + device.deviceInfo + ", " +
                  device.firmwareText
            : "The controller answers again, but cannot be identified: " + device.lastError;
    return result;
}

} // namespace kt::connection
