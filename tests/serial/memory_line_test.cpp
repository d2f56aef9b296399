// A port on a line that no driver serves, through the serial module's own calls: the
// time-out rules, one owner at a time and a hang-up behave as on a driver's port.

#include "memory_line.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readSome(HANDLE port, DWORD wanted) {
    Bytes buffer(wanted);
    DWORD got = 0;
    EXPECT_TRUE(serial::readPort(port, buffer.data(), wanted, got));
    buffer.resize(got);
    return buffer;
}

TEST(AttachedLineTest, ReadsFollowTheTimeOutRulesBurstByBurst) {
    testing::MemoryLine line;
    serial::OwnedPort port =
        serial::openOwnedPort(line.portPath().c_str(), 19200, nullptr, nullptr);
    ASSERT_TRUE(port);
    EXPECT_EQ(line.baudRate(), 19200u);
    line.send({1, 2, 3});
    line.send({4, 5});
    line.send({6, 7});

    // The first byte to arrive and whatever came with it.
    ASSERT_TRUE(serial::setTimeouts(port, {MAXDWORD, MAXDWORD, 800, 0, 0}));
    EXPECT_EQ(readSome(port, 8), (Bytes{1, 2, 3}));
    // Bytes up to the count asked for, across bursts; fewer once the line has no more, at
    // once instead of after the total time-out.
    ASSERT_TRUE(serial::setTimeouts(port, {0, 0, 800, 0, 0}));
    EXPECT_EQ(readSome(port, 3), (Bytes{4, 5, 6}));
    EXPECT_EQ(readSome(port, 3), (Bytes{7}));
    EXPECT_EQ(readSome(port, 3), Bytes{});

    line.send({8, 9});
    DWORD queued = 0;
    ASSERT_TRUE(serial::queuedInput(port, queued));
    EXPECT_EQ(queued, 2u);
    ASSERT_EQ(PurgeCOM(port), 1);
    ASSERT_TRUE(serial::queuedInput(port, queued));
    EXPECT_EQ(queued, 0u);

    ASSERT_TRUE(port.close());
    EXPECT_FALSE(line.held());
    EXPECT_EQ(line.baudRate(), 9600u) << "given back with the settings it had";
}

TEST(AttachedLineTest, HasOneOwnerAndAHangUpEndsReadsAndWrites) {
    testing::MemoryLine line;
    serial::OwnedPort port =
        serial::openOwnedPort(line.portPath().c_str(), 19200, nullptr, nullptr);
    ASSERT_TRUE(port);
    EXPECT_EQ(serial::openPort(line.portPath().c_str()), nullptr);
    EXPECT_EQ(serial::lastError(), std::uint32_t(EBUSY));

    const std::uint8_t sent[] = {0xC0, 0x11, 0x13};
    DWORD written = 0;
    ASSERT_TRUE(serial::writePort(port, sent, 3, written));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(line.received(), Bytes(sent, sent + 3));

    line.send({1});
    line.hangUp();
    EXPECT_TRUE(serial::hungUp(port));
    std::uint8_t byte = 0;
    DWORD got = 0;
    EXPECT_FALSE(serial::readPort(port, &byte, 1, got));
    EXPECT_EQ(serial::lastError(), std::uint32_t(EIO));
    EXPECT_FALSE(serial::writePort(port, sent, 3, written));
    port.close();
    EXPECT_FALSE(line.held());
}

} // namespace
} // namespace kt
