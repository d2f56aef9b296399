// The walk of an RS-485 line and the probe of one address, against virtual controllers on
// one line over real pseudo-terminals, and against scripted ones on an in-memory line where
// only the frames count.

#include "connection/bus_walk.h"
#include "connection/walk_timeout.h"
#include "probe_timeouts.h"
#include "scripted_peer.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using connection::ControllerAnswer;

const DWORD kProbeTimeoutAt19200 = connection::WalkProbeTimeoutMs(19200, false);

serial::OwnedPort openAt19200(const std::string& path) {
    return serial::openOwnedPort(path.c_str(), 19200, nullptr, nullptr);
}

std::vector<unsigned> addressesOf(const std::vector<ControllerAnswer>& found) {
    std::vector<unsigned> addresses;
    for (const ControllerAnswer& answer : found)
        addresses.push_back(answer.address);
    return addresses;
}

// Address 2 stays silent between controllers: the walk moves past a gap.
TEST(BusWalkTest, FindsExactlyTheControllersOfTheLineWithTheirIdentities) {
    sim::SimServer line({.interface = 1, .serialNumber = 300}, {}, {1, 3, 4});
    serial::OwnedPort port = openAt19200(line.commandPortPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.to = 4;
    options.byteTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    std::vector<unsigned> tried;
    const connection::BusWalkResult result =
        connection::WalkBus(port, options, [&](std::uint8_t address) { tried.push_back(address); });

    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.Complete());
    ASSERT_EQ(addressesOf(result.found), (std::vector<unsigned>{1, 3, 4}));
    for (const ControllerAnswer& answer : result.found)
        EXPECT_EQ(answer.interfaceName, "RS485 (network)") << int(answer.address);
    EXPECT_NE(result.found[0].identity.find("#S300-"), std::string::npos)
        << result.found[0].identity;
    EXPECT_NE(result.found[1].identity.find("#S301-"), std::string::npos)
        << result.found[1].identity;
    EXPECT_NE(result.found[2].identity.find("#S302-"), std::string::npos)
        << result.found[2].identity;
    EXPECT_EQ(tried, (std::vector<unsigned>{1, 2, 3, 4}))
        << "every address is reported before it is probed";
}

TEST(BusWalkTest, TheDefaultRangeAsksEveryNetworkAddress) {
    testing::ScriptedLine silentLine([](const wake::Frame&) { return std::nullopt; });
    serial::OwnedPort port = openAt19200(silentLine.portPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.byteTimeoutMs = testing::kSilentProbeTimeoutMs;
    std::vector<unsigned> tried;
    const connection::BusWalkResult result =
        connection::WalkBus(port, options, [&](std::uint8_t address) { tried.push_back(address); });
    ASSERT_EQ(tried.size(), 127u);
    EXPECT_EQ(tried.front(), 1u);
    EXPECT_EQ(tried.back(), 127u);
    EXPECT_EQ(result.lastAsked, 127);
    EXPECT_TRUE(result.Complete());
    EXPECT_TRUE(result.found.empty());
}

TEST(BusWalkTest, StopsBetweenTwoAddressesWhenCancelled) {
    sim::SimServer line({.interface = 1}, {}, {1, 2, 3});
    serial::OwnedPort port = openAt19200(line.commandPortPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.byteTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    std::stop_source stop;
    unsigned last = 0;
    const connection::BusWalkResult result = connection::WalkBus(
        port, options,
        [&](std::uint8_t address) {
            last = address;
            if (address == 4) stop.request_stop();
        },
        stop.get_token());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(last, 4u) << "no address after the cancel is probed";
    EXPECT_EQ(addressesOf(result.found), (std::vector<unsigned>{1, 2, 3}));
}

// A controller slower than the walk's time-out answers while the next address is probed:
// that reply names its own address and must not be credited to the one asked, nor keep the
// next walk from hearing the controller it asks.
TEST(BusWalkTest, ALateReplyIsNotTakenForTheNextAddress) {
    sim::SimServer line({.interface = 1}, {.delayMs = 150}, {1, 2});
    serial::OwnedPort port = openAt19200(line.commandPortPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.to = 3;
    options.readIdentity = false;
    EXPECT_TRUE(connection::WalkBus(port, options).found.empty());

    options.byteTimeoutMs = 1000;
    EXPECT_EQ(addressesOf(connection::WalkBus(port, options).found), (std::vector<unsigned>{1, 2}))
        << "a time-out long enough for the controller finds both";
}

// The interface is the first data byte of the settings reply, as the port scan judges it; a
// controller that answers without its settings (symbolic WAKE mode refuses binary data)
// still answered.
TEST(BusWalkTest, TheInterfaceComesFromTheReplysFirstDataByte) {
    struct Case {
        sim::SimOptions options;
        const char* interfaceName;
    };
    const Case cases[] = {
        {{.address = 9, .interface = 0}, "RS232"},
        {{.address = 9, .interface = 1}, "RS485 (network)"},
        {{.address = 9, .interface = 1, .wakeMode = 1}, "Unknown"},
    };
    for (const Case& c : cases) {
        sim::SimServer controller(c.options);
        serial::OwnedPort port = openAt19200(controller.commandPortPath());
        ASSERT_TRUE(port);
        const auto answer = connection::ProbeAddress(port, 9, protocol::kDefaultAdvAddress,
                                                     testing::kAnsweringProbeTimeoutMs);
        ASSERT_TRUE(answer) << c.interfaceName;
        EXPECT_EQ(answer->address, 9);
        EXPECT_EQ(answer->interfaceName, c.interfaceName);
        EXPECT_FALSE(
            connection::ProbeAddress(port, 10, protocol::kDefaultAdvAddress, kProbeTimeoutAt19200))
            << "silent at another address";
    }
}

TEST(BusWalkTest, AHangUpEndsTheWalkThereAndMarksItCutShort) {
    auto line = std::make_unique<sim::SimServer>(
        sim::SimOptions{.interface = 1}, sim::FaultOptions{}, std::vector<std::uint8_t>{1, 2, 3});
    serial::OwnedPort port = openAt19200(line->commandPortPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.byteTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    unsigned last = 0;
    const connection::BusWalkResult result =
        connection::WalkBus(port, options, [&](std::uint8_t address) {
            last = address;
            if (address == 4) line.reset(); // unplugged while the walk runs
        });
    EXPECT_TRUE(result.lineLost);
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(last, 4u) << "nothing is asked on a line that hung up";
    EXPECT_EQ(result.lastAsked, 4u);
    EXPECT_EQ(addressesOf(result.found), (std::vector<unsigned>{1, 2, 3}));
}

// A controller that answers its probe but never its identity request is still listed, and
// marked: an empty identity would read as a controller that has none.
TEST(BusWalkTest, AControllerWhoseIdentificationFailedIsMarked) {
    testing::ScriptedLine controller([](const wake::Frame& request) {
        std::optional<testing::ScriptedReply> reply;
        if (request.address == 3 && request.command == 0x4B)
            reply = testing::ScriptedReply{.data = {1, 0, 1}, .status = 0, .command = {}};
        return reply;
    });
    serial::OwnedPort port = openAt19200(controller.portPath());
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.from = 3;
    options.to = 3;
    options.byteTimeoutMs = testing::kAnsweringProbeTimeoutMs;
    const connection::BusWalkResult result = connection::WalkBus(port, options);
    ASSERT_EQ(addressesOf(result.found), (std::vector<unsigned>{3}));
    EXPECT_TRUE(result.found[0].identityFailed);
    EXPECT_EQ(result.found[0].identity, "");
    EXPECT_FALSE(result.lineLost);
    EXPECT_FALSE(result.Complete());
}

// The derived time-out against controllers that take the longest a settings read may take
// to answer, their replies paced at the line's speed: no walk may miss one of them. A
// pseudo-terminal refuses low-latency mode, so the walk allows for an adapter's full
// latency timer, and the refusal fails nothing. The virtual controller is a thread of this
// process: on a loaded machine it can answer later than any real controller would, so a
// walk that missed one is walked again; a time-out short of the bound misses every time.
TEST(BusWalkTest, TheDerivedTimeOutHearsEverySlowButValidController) {
    constexpr std::uint8_t kBaudCode115200 = 4;
    sim::SimServer line({.interface = 1, .baudCode = kBaudCode115200},
                        {.delayMs = connection::kWalkAnswerBoundMs, .wireTime = true}, {1, 5, 17});
    serial::OwnedPort port =
        serial::openOwnedPort(line.commandPortPath().c_str(), 115200, nullptr, nullptr);
    ASSERT_TRUE(port);
    connection::BusWalkOptions options;
    options.to = 17;
    options.readIdentity = false;
    const std::vector<unsigned> everyController{1, 5, 17};
    for (int walk = 0; walk < 100; ++walk) {
        connection::BusWalkResult result = connection::WalkBus(port, options);
        for (int again = 0; again < 2 && addressesOf(result.found) != everyController; ++again)
            result = connection::WalkBus(port, options);
        ASSERT_EQ(addressesOf(result.found), everyController) << "walk " << walk << ", 3 times";
        ASSERT_TRUE(result.Complete()) << "walk " << walk;
        ASSERT_TRUE(result.lowLatencyRefused);
        ASSERT_EQ(result.byteTimeoutMs, connection::WalkProbeTimeoutMs(115200, false));
    }
}

TEST(WalkRangeTest, TheSettingsNarrowTheNetworkOrLeaveItWhole) {
    struct Case {
        const char* first;
        const char* last;
        unsigned from, to;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1, 127}, {"1", "4", 1, 4},           {"3", "3", 3, 3},
        {nullptr, "9", 1, 9},       {"120", nullptr, 120, 127}, {"0", "9", 1, 127},
        {"3", "128", 1, 127},       {"9", "3", 1, 127},         {"x", "9", 1, 127},
        {"2,5", "9", 1, 127},
    };
    for (const Case& c : cases) {
        common::IniFile settings;
        if (c.first) settings.Set("RS485", "WalkFirstAddress", c.first);
        if (c.last) settings.Set("RS485", "WalkLastAddress", c.last);
        const connection::BusWalkOptions walk = connection::ReadWalkRange(settings);
        const std::string range =
            std::string(c.first ? c.first : "-") + ".." + (c.last ? c.last : "-");
        EXPECT_EQ(walk.from, c.from) << range;
        EXPECT_EQ(walk.to, c.to) << range;
    }
}

} // namespace
} // namespace kt
