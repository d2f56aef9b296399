// The virtual controller at another speed than its client: garbage both ways, as on a
// real line; and the service access command.

#include "sim/line_speed.h"
#include "sim/sim_server.h"
#include "sim_controller.h"

#include "protocol/device_link.h"
#include "serial/wake.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using sim::HeardAtSpeed;

// The frames a stream of bytes decodes to.
std::size_t framesIn(const std::vector<std::uint8_t>& bytes) {
    wake::FrameParser parser;
    std::size_t frames = 0;
    for (std::uint8_t byte : bytes)
        if (parser.feed(byte)) ++frames;
    return frames;
}

TEST(LineSpeedTest, OnlyTheSameSpeedHearsAFrameAsItWasSent) {
    const std::uint8_t data[] = {0x02, 0x00};
    const std::vector<std::uint8_t> request = wake::encodeFrame(1, 0x4B, data, sizeof data);
    const unsigned speeds[] = {9600, 19200, 38400, 57600, 115200};
    for (unsigned sent : speeds)
        for (unsigned heard : speeds) {
            const std::vector<std::uint8_t> got = HeardAtSpeed(request, sent, heard);
            if (sent == heard) {
                EXPECT_EQ(got, request);
                continue;
            }
            EXPECT_NE(got, request) << sent << " heard at " << heard;
            EXPECT_EQ(framesIn(got), 0u) << sent << " heard at " << heard;
            EXPECT_EQ(got, HeardAtSpeed(request, sent, heard)) << "deterministic";
        }
    EXPECT_TRUE(HeardAtSpeed(request, 0, 19200).empty()) << "an unknown speed hears nothing";
}

TEST(LineSpeedTest, BytesBreakUpOrRunTogetherAsAUartSamplesThem) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        Bytes sent;
        unsigned sentBaud, heardBaud;
        Bytes heard;
    };
    const Case cases[] = {
        // Nine low bit times: a zero, then a stop bit that samples low: framing error.
        {{0x00}, 9600, 19200, {}},
        // A start bit half a bit time long is a glitch.
        {{0xFF}, 19200, 9600, {}},
        // The low half of 0x0F is a second start bit at twice the speed.
        {{0x0F}, 9600, 19200, {0xFE, 0x80}},
        // Two bytes at twice the speed make one.
        {{0x0F, 0x0F}, 19200, 9600, {0xCC}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeardAtSpeed(c.sent, c.sentBaud, c.heardBaud), c.heard)
            << c.sentBaud << " heard at " << c.heardBaud;
}

TEST(LineSpeedTest, AClientAtTheWrongSpeedGetsNoAnswer) {
    sim::SimOptions options;
    options.baudCode = 3; // 57600
    options.speed = 0;
    {
        testing::SimConnection sim(options, {}, 19200);
        std::uint8_t interface = 9, wake = 9, baud = 9;
        EXPECT_FALSE(sim.device.ReadCommSettings(interface, wake, baud));
        EXPECT_EQ(sim.server.framesServed(), 0u) << "nothing it heard was a frame";
    }
    testing::SimConnection sim(options);
    std::uint8_t interface = 9, wake = 9, baud = 9;
    ASSERT_TRUE(sim.device.ReadCommSettings(interface, wake, baud));
    EXPECT_EQ(baud, 3);
}

TEST(ServiceAccessTest, OnlyTheControllersCodeOpensServiceAccessInEitherWakeMode) {
    struct Case {
        std::uint8_t wakeMode;
        std::vector<std::uint8_t> data; // after the extended address
        bool opens;
    };
    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    const Case cases[] = {
        {0, {'Q', '1', 'x', '9', 0}, true},
        {0, {'Q', '1', 'x', '8', 0}, false},
        {0, {'Q', '1', 'x', '9'}, false},    // no terminating zero
        {0, {'Q', '1', 'x', '9', 1}, false}, // not a zero
        {1, text("  \"Q1x9\""), true},
        {1, text("  \"Q1x0\""), false},
        {1, text("  \"Q1x9"), false}, // quote not closed
    };
    for (const Case& c : cases) {
        sim::SimOptions options;
        options.accessCode = "Q1x9";
        options.wakeMode = c.wakeMode;
        options.speed = 0;
        wake::Frame request{1, 0x02, c.wakeMode ? text("0200") : std::vector<std::uint8_t>{2, 0}};
        request.data.insert(request.data.end(), c.data.begin(), c.data.end());
        testing::SimConnection sim(options);
        HANDLE port = sim.device.GetPortSlot(0).handle;
        ASSERT_TRUE(TxFrame(port, 1, 0x02, BYTE(request.data.size()), request.data.data()));
        BYTE address = 0, command = 0, length = 0, reply[wake::kMaxData + 1] = {};
        ASSERT_TRUE(RxFrame(port, 2000, &address, &command, &length, reply));
        const std::string status =
            c.wakeMode ? std::string(reinterpret_cast<char*>(reply), length)
                       : std::to_string(length == 2 ? reply[1] : -1);
        const std::string refused = c.wakeMode ? "00 10" : "16";
        const std::string accepted = c.wakeMode ? "00 00" : "0";
        EXPECT_EQ(status, c.opens ? accepted : refused) << int(c.wakeMode) << " case";
        std::lock_guard lock(sim.server.firmware().stateLock());
        EXPECT_EQ(sim.server.firmware().device().serviceAccess, c.opens);
    }
}

} // namespace
} // namespace kt
