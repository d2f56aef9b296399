// Wire time: the virtual controller sends at the pace of the baud rate the client set,
// replies, raw dump transfers and free-running lines alike. The tests drive the pacing
// with their own clock, so they see how long the line was busy without waiting for it.

#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "sim/wire_time.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <mutex>

namespace kt::sim {
namespace {

using namespace std::chrono_literals;

// Time moves only when the pacing waits, and then exactly to the deadline it asked for.
class SteppedWireClock : public WireClock {
public:
    TimePoint Now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void WaitUntil(TimePoint deadline) override {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, deadline);
    }

private:
    std::mutex mutex_;
    TimePoint now_{};
};

TEST(WireTimeTest, EachByteLeavesTenBitTimesAfterTheOneBefore) {
    SteppedWireClock clock;
    const WireClock::TimePoint start = clock.Now();
    std::vector<std::uint8_t> dump(552);
    for (std::size_t i = 0; i < dump.size(); ++i)
        dump[i] = std::uint8_t(i);
    std::vector<std::uint8_t> sent;
    bool early = false;
    ASSERT_TRUE(SendAtWireTime(dump, 9600, clock, [&](std::span<const std::uint8_t> bytes) {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        early = early || clock.Now() - start < ByteTime(9600) * std::int64_t(sent.size());
    }));
    EXPECT_EQ(sent, dump);
    EXPECT_FALSE(early) << "a byte was handed on before its last bit was sent";
    // A 552-character dump at 9600 baud keeps the line busy for 0.575 s.
    EXPECT_EQ(clock.Now() - start, ByteTime(9600) * 552);
    EXPECT_NEAR(std::chrono::duration<double>(clock.Now() - start).count(), 0.575, 1e-3);

    int calls = 0;
    EXPECT_TRUE(SendAtWireTime(dump, 0, clock, [&](std::span<const std::uint8_t> bytes) {
        ++calls;
        EXPECT_EQ(bytes.size(), dump.size());
    }));
    EXPECT_EQ(calls, 1) << "an unknown baud rate sends at once";

    sent.clear();
    EXPECT_FALSE(SendAtWireTime(
        dump, 9600, clock,
        [&](std::span<const std::uint8_t> bytes) {
            sent.insert(sent.end(), bytes.begin(), bytes.end());
        },
        [&] { return sent.size() >= 10; }));
    EXPECT_EQ(sent.size(), 10u) << "a stop ends the sending between two bytes";
}

TEST(WireTimeTest, RepliesDumpsAndFreeRunningLinesTakeTheirTimeOnTheWire) {
    constexpr unsigned kBaud = 9600;
    SteppedWireClock clock;
    SimOptions options;
    options.speed = 0;
    options.baudCode = 0; // 9600, the client's speed
    FaultOptions faults;
    faults.wireTime = true;
    faults.wireClock = &clock;
    testing::SimConnection sim(options, faults, kBaud);
    protocol::TKT7200Adv& device = sim.device;
    HANDLE port = device.GetPortSlot(0).handle;

    // A reply frame.
    const std::vector<std::uint8_t> request = {0x02, 0x00};
    auto before = clock.Now();
    ASSERT_TRUE(TxFrame(port, 1, 0x04, BYTE(request.size()), request.data()));
    BYTE address = 0, command = 0, length = 0;
    BYTE reply[wake::kMaxData + 1] = {};
    ASSERT_TRUE(RxFrame(port, 2000, &address, &command, &length, reply));
    const std::size_t frameBytes = wake::encodeFrame(address, command, reply, length).size();
    EXPECT_EQ(clock.Now() - before, ByteTime(kBaud) * std::int64_t(frameBytes));

    // The raw dump of the parameter image.
    before = clock.Now();
    const protocol::DumpRead read = device.ReadFlashDump(protocol::kGeneration334);
    ASSERT_EQ(read.sent, 1);
    EXPECT_TRUE(read.check.ok()) << read.check.Describe();
    EXPECT_EQ(clock.Now() - before, ByteTime(kBaud) * 552);

    // One free-running line.
    serial::OwnedPort freeRun =
        serial::openOwnedPort(sim.server.freeRunPortPath().c_str(), kBaud, nullptr, nullptr);
    ASSERT_NE(freeRun, nullptr);
    ASSERT_TRUE(device.SetTelemetryOutput(10, 0x0021));
    before = clock.Now();
    sim.server.firmware().Advance(0.1);
    std::string line;
    ASSERT_TRUE(testing::WaitUntil([&] {
        char buffer[128];
        DWORD got = 0;
        if (serial::readPort(freeRun, buffer, sizeof buffer, got)) line.append(buffer, got);
        return line.find(';') != std::string::npos;
    })) << line;
    EXPECT_EQ(clock.Now() - before, ByteTime(kBaud) * std::int64_t(line.size())) << line;
    device.SetTelemetryOutput(10, 0);
}

} // namespace
} // namespace kt::sim
