// The connection worker on a real pseudo-terminal: what it writes at each speed, and the
// virtual controller it brings back from another speed and WAKE mode.

#include "connection/connection_recovery.h"
#include "protocol/baud_code.h"
#include "serial/serial_port.h"
#include "serial/wake.h"
#include "sim/pty_pair.h"
#include "sim/sim_server.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kt {
namespace {

using connection::ThreadConnection;

// The far end of the worker's port: every chunk that arrives, with the speed the worker
// had set on the line when it arrived.
class SpeedRecordingPeer {
public:
    struct Chunk {
        unsigned baud = 0;
        std::vector<std::uint8_t> bytes;
    };

    SpeedRecordingPeer() : reader_([this] { read(); }) {}
    ~SpeedRecordingPeer() {
        stop_ = true;
        reader_.join();
    }
    const std::string& path() const { return pty_.slavePath(); }
    std::vector<Chunk> chunks() {
        std::lock_guard lock(mutex_);
        return chunks_;
    }

private:
    void read() {
        while (!stop_) {
            pollfd in{pty_.master(), POLLIN, 0};
            if (poll(&in, 1, 10) <= 0 || !(in.revents & POLLIN)) continue;
            std::uint8_t buffer[1024];
            const ssize_t got = ::read(pty_.master(), buffer, sizeof buffer);
            if (got <= 0) continue;
            std::lock_guard lock(mutex_);
            chunks_.push_back({pty_.baudRate(), {buffer, buffer + got}});
        }
    }

    sim::PtyPair pty_;
    std::mutex mutex_;
    std::vector<Chunk> chunks_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

std::vector<std::uint8_t> frame(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    return wake::encodeFrame(1, command, data.data(), data.size());
}

std::vector<std::uint8_t> text(const std::string& value) {
    return {value.begin(), value.end()};
}

// Nobody answers on this line: every frame goes out, and the probes afterwards at the new
// speed find no controller, which is no success.
TEST(ConnectionRecoveryTest, WritesEveryFrameInBothFormsAtEachSpeedInOrderThenProbes) {
    SpeedRecordingPeer peer;
    ThreadConnection worker;
    std::atomic<int> reported{1};
    ASSERT_TRUE(worker.Start(peer.path(), 57600, "K7#2", [&](int result) { reported = result; }));
    EXPECT_FALSE(worker.Start(peer.path(), 57600, "K7#2")) << "one worker at a time";
    worker.Join();
    EXPECT_EQ(worker.Result(), connection::kRecoveryNoAnswer);
    EXPECT_EQ(reported.load(), connection::kRecoveryNoAnswer);

    // 57600 is baud code 3; the frames go to address 1 behind the extended address 0200.
    const std::vector<std::vector<std::uint8_t>> round = {
        frame(0x02, text("0200  \"K7#2\"")),
        frame(0x4B, text("0200 0 0 3")),
        frame(0x02, {0x02, 0x00, 'K', '7', '#', '2', 0x00}),
        frame(0x4B, {0x02, 0x00, 0x00, 0x00, 0x03}),
        frame(0x53, {0x02, 0x00}),
    };
    const std::vector<std::uint8_t> probe = frame(0x4B, {0x02, 0x00});
    ASSERT_TRUE(testing::WaitUntil([&] { return peer.chunks().size() >= 26; }));
    const std::vector<SpeedRecordingPeer::Chunk> chunks = peer.chunks();
    const unsigned speeds[] = {9600, 19200, 38400, 57600, 115200};
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(chunks[i].baud, speeds[i / 5]) << "frame " << i;
        EXPECT_EQ(chunks[i].bytes, round[i % 5]) << "frame " << i;
    }
    for (std::size_t i = 25; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].baud, 57600u) << "probe " << i;
        EXPECT_EQ(chunks[i].bytes, probe) << "probe " << i;
    }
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
    SpeedRecordingPeer peer;
    {
        serial::OwnedPort held =
            serial::openOwnedPort(peer.path().c_str(), 19200, nullptr, nullptr);
        ASSERT_TRUE(held.get());
        ThreadConnection worker;
        ASSERT_TRUE(worker.Start(peer.path(), 19200, "7200"));
        worker.Join();
        EXPECT_EQ(worker.Result(), connection::kRecoveryPortNotOpened);
    }
    ThreadConnection worker;
    EXPECT_FALSE(worker.Start(peer.path(), 19200, "72\"0")) << "a quote cannot be sent";
    EXPECT_FALSE(worker.Start(peer.path(), 19200, "720")) << "four characters";
    ASSERT_TRUE(worker.Start(peer.path(), 19200, "7200"));
    worker.Cancel();
    worker.Join(); // would take seven seconds if a wait ignored the cancel
    EXPECT_EQ(worker.Result(), connection::kRecoveryCancelled);
    EXPECT_TRUE(peer.chunks().empty()) << "cancelled during the first wait";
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
        ThreadConnection worker;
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
