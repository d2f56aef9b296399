// Several virtual controllers on one RS-485 line: who answers a frame, and their own state.

#include "sim/sim_arguments.h"
#include "sim/sim_bus.h"

#include <gtest/gtest.h>

namespace kt::sim {
namespace {

// An addressed request carries two bytes, 02 00, ahead of its own data: request(5, 0x07, {9})
// holds 02 00 09. With address 0 the data goes out as given.
wake::Frame request(std::uint8_t address, std::uint8_t command, std::vector<std::uint8_t> data) {
    if (address != 0) data.insert(data.begin(), {0x02, 0x00});
    return {address, command, std::move(data)};
}

// The frame the line carries, read back as a receiver would; nothing when it is garbled.
std::optional<wake::Frame> heard(const std::optional<std::vector<std::uint8_t>>& line) {
    // Silence and garble both come back as nothing here, so a test that must tell them apart
    // checks the line's bytes before it calls this.
    if (!line) return std::nullopt;
    wake::FrameParser parser;
    std::optional<wake::Frame> frame;
    // The loop runs to the end of the bytes, so with several complete frames the last one is
    // returned.
    for (std::uint8_t byte : *line)
        if (auto complete = parser.feed(byte)) frame = complete;
    return frame;
}

TEST(SimBusTest, OnlyTheAddressedControllerAnswersAndEachKeepsItsOwnState) {
    SimBus bus({.serialNumber = 40}, {1, 5, 17});
    for (std::uint8_t address : {1, 5, 17}) {
        const auto reply = heard(bus.Answer(request(address, 0x08, {})));
        ASSERT_TRUE(reply) << int(address);
        EXPECT_EQ(reply->address, address);
    }
    // The raw answer is checked, not heard(): the line has to stay silent, and colliding replies
    // would not pass for silence.
    for (std::uint8_t silent : {2, 6, 127})
        EXPECT_FALSE(bus.Answer(request(silent, 0x08, {}))) << int(silent);

    const auto serial5 = heard(bus.Answer(request(5, 0x08, {})));
    const auto serial17 = heard(bus.Answer(request(17, 0x08, {})));
    ASSERT_TRUE(serial5 && serial17);
    EXPECT_NE(serial5->data, serial17->data) << "each controller has its own serial number";

    // The data byte 9 is the new address. The reply to this request still counts as an answer; the
    // next request to 5 meets silence.
    ASSERT_TRUE(heard(bus.Answer(request(5, 0x07, {9})))) << "the change is answered at 5";
    EXPECT_FALSE(bus.Answer(request(5, 0x08, {}))) << "5 moved to 9";
    EXPECT_TRUE(heard(bus.Answer(request(9, 0x08, {}))));
    EXPECT_TRUE(heard(bus.Answer(request(1, 0x08, {})))) << "the others stay where they were";
    EXPECT_TRUE(heard(bus.Answer(request(17, 0x08, {}))));
}

TEST(SimBusTest, AFrameWithoutAddressGetsCollidingRepliesOnALineOfSeveral) {
    SimBus line({}, {1, 5, 17});
    const auto collided = line.Answer(request(0, 0x05, {}));
    ASSERT_TRUE(collided) << "every controller drives the line";
    EXPECT_FALSE(heard(collided)) << "the replies with different serial numbers collide";

    // An empty address list still makes one controller, which is the only sender on its line, so
    // its reply arrives whole.
    SimBus alone({}, {});
    const auto reply = heard(alone.Answer(request(0, 0x05, {})));
    ASSERT_TRUE(reply) << "one controller alone answers a frame without address";
    EXPECT_EQ(reply->address, 0);
}

TEST(SimBusTest, BusAddressesAreDistinctNetworkAddresses) {
    SimArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseSimArguments({"--bus", "1,5,17"}, parsed, error)) << error;
    EXPECT_EQ(parsed.bus, (std::vector<std::uint8_t>{1, 5, 17}));
    // 0 is what a frame without address uses in request(), and 128 lies past the network range.
    // "1,1" has valid numbers but repeats one.
    for (const char* bad : {"", "0", "128", "1,,5", "1,5,", "1,1", "a", "5;6", "-3"}) {
        SimArguments rejected;
        EXPECT_FALSE(ParseSimArguments({"--bus", bad}, rejected, error)) << bad;
        // Nothing is kept from a refused list, not even the valid 1 that "1,1" begins with.
        EXPECT_TRUE(rejected.bus.empty()) << bad;
    }
}

} // namespace
} // namespace kt::sim
