// The connection worker: what it writes at each speed, on an in-memory line, and the virtual
// controller it brings back from another speed and WAKE mode, over a real pseudo-terminal.

#include "connection/connection_recovery.h"
#include "memory_line.h"
#include "protocol/baud_code.h"
#include "pty_peer.h"
#include "serial/serial_port.h"
#include "serial/wake.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace kt {
namespace {

using connection::ThreadConnection;
using Bytes = std::vector<std::uint8_t>;

// Nothing waits on an in-memory line: the frames follow each other at once, and the one
// probe afterwards ends the worker.
constexpr connection::RecoveryTimings kNoPauses{
    .afterSpeedMs = 0, .afterFrameMs = 0, .beforeResetMs = 0, .answerWaitMs = 0};
// The virtual controller takes a frame at once; the pause after each frame still leaves a
// loaded machine time to let it hear a round's last frame before the speed changes.
constexpr connection::RecoveryTimings kVirtualControllerPauses{
    .afterSpeedMs = 10, .afterFrameMs = 100, .beforeResetMs = 10};

Bytes frame(std::uint8_t command, const Bytes& data) {
    return wake::encodeFrame(1, command, data.data(), data.size());
}

Bytes text(const std::string& value) {
    return {value.begin(), value.end()};
}

// Nobody answers on this line: every frame goes out at the speed of its round, and the
// probe afterwards at the new speed finds no controller, which is no success. The line is
// in memory, so each frame is seen with the speed it was written at, whatever the load.
TEST(ConnectionRecoveryTest, WritesEveryFrameInBothFormsAtEachSpeedInOrderThenProbes) {
    testing::MemoryLine line;
    std::promise<void> secondStartTried;
    std::shared_future<void> tried = secondStartTried.get_future().share();
    std::vector<std::pair<DWORD, Bytes>> written; // read once the worker has ended
    line.setListener([&](const Bytes& bytes) {
        if (written.empty()) tried.wait(); // the worker runs until the test has tried
        written.emplace_back(line.baudRate(), bytes);
        return std::vector<Bytes>{};
    });
    ThreadConnection worker(kNoPauses);
    std::atomic<int> reported{1};
    ASSERT_TRUE(
        worker.Start(line.portPath(), 57600, "K7#2", [&](int result) { reported = result; }));
    EXPECT_FALSE(worker.Start(line.portPath(), 57600, "K7#2")) << "one worker at a time";
    secondStartTried.set_value();
    worker.Join();
    EXPECT_EQ(worker.Result(), connection::kRecoveryNoAnswer);
    EXPECT_EQ(reported.load(), connection::kRecoveryNoAnswer);
    EXPECT_FALSE(line.held()) << "the port is given back";

    // 57600 is baud code 3; the frames go to address 1 behind the extended address 0200.
    const std::vector<Bytes> round = {
        frame(0x02, text("0200  \"K7#2\"")),
        frame(0x4B, text("0200 0 0 3")),
        frame(0x02, {0x02, 0x00, 'K', '7', '#', '2', 0x00}),
        frame(0x4B, {0x02, 0x00, 0x00, 0x00, 0x03}),
        frame(0x53, {0x02, 0x00}),
    };
    ASSERT_EQ(written.size(), 26u) << "five rounds of five frames and one probe";
    const DWORD speeds[] = {9600, 19200, 38400, 57600, 115200};
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(written[i].first, speeds[i / 5]) << "frame " << i;
        EXPECT_EQ(written[i].second, round[i % 5]) << "frame " << i;
    }
    EXPECT_EQ(written[25].first, 57600u);
    EXPECT_EQ(written[25].second, frame(0x4B, {0x02, 0x00})) << "the communication settings";
    EXPECT_EQ(connection::RecoveryReport(57600),
              "Congratulations. \nNow you can use the following Adjustment connection: "
              "RS232-BIN-57600");
}

TEST(BaudCodeTest, EveryRateWithoutACodeCountsAs19200) {
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {9600, 0}, {19200, 1}, {38400, 2}, {57600, 3}, {115200, 4}, {4800, 1}, {230400, 1}};
    for (auto [baud, code] : cases)
        EXPECT_EQ(protocol::BaudCodeOf(baud), code) << baud;
}

TEST(ConnectionRecoveryTest, PortHeldElsewhereEndsWithoutWritingAndCancelEndsAtOnce) {
    testing::PtyPeer peer;
    {
        serial::OwnedPort held =
            serial::openOwnedPort(peer.portPath().c_str(), 19200, nullptr, nullptr);
        ASSERT_TRUE(held.get());
        ThreadConnection worker;
        ASSERT_TRUE(worker.Start(peer.portPath(), 19200, "7200"));
        worker.Join();
        EXPECT_EQ(worker.Result(), connection::kRecoveryPortNotOpened);
    }
    ThreadConnection worker;
    EXPECT_FALSE(worker.Start(peer.portPath(), 19200, "72\"0")) << "a quote cannot be sent";
    EXPECT_FALSE(worker.Start(peer.portPath(), 19200, "720")) << "four characters";
    ASSERT_TRUE(worker.Start(peer.portPath(), 19200, "7200"));
    worker.Cancel();
    worker.Join(); // would take seven seconds if a wait ignored the cancel
    EXPECT_EQ(worker.Result(), connection::kRecoveryCancelled);
    EXPECT_TRUE(peer.receive(std::chrono::milliseconds(1)).empty())
        << "cancelled during the first wait";
}

TEST(ConnectionRecoveryTest, BringsAControllerAtAnotherSpeedAndWakeModeBackToTheChosenOne) {
    struct Case {
        std::uint8_t baudCode, wakeMode;
        std::uint32_t target;
    };
    const Case cases[] = {{3, 1, 19200}, {0, 0, 115200}};
    for (const Case& c : cases) {
        sim::SimOptions options;
        options.baudCode = c.baudCode;
        options.wakeMode = c.wakeMode;
        options.interface = 1;
        options.speed = 0;
        options.restartSeconds = 0;
        sim::SimServer server(options);
        ThreadConnection worker(kVirtualControllerPauses);
        ASSERT_TRUE(worker.Start(server.commandPortPath(), c.target, "7200"));
        worker.Join();
        ASSERT_EQ(worker.Result(), connection::kRecoveryDone);
        const sim::SimOptions now = server.firmware().options();
        EXPECT_EQ(now.interface, 0);
        EXPECT_EQ(now.wakeMode, 0);
        EXPECT_EQ(now.baudCode, protocol::BaudCodeOf(c.target));
    }
}

} // namespace
} // namespace kt
