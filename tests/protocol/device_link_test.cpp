// The link: request layout, attempts, status word, flags and the reply rule, against crafted
// replies on an in-memory line, and over real pseudo-terminals against a far end that hangs
// up and against the virtual controller.

#include "memory_line.h"
#include "protocol/kt7200_adv.h"
#include "pty_peer.h"
#include "serial/serial_port.h"
#include "serial/wake.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace kt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using protocol::CommandFrame;
using namespace std::chrono_literals;

// Builds both the replies the tests feed in and the requests they expect, so the two sides share
// one encoding.
Bytes frame(std::uint8_t address, std::uint8_t command, const Bytes& data) {
    return wake::encodeFrame(address, command, data.data(), data.size());
}

// A controller object whose command port is a line the test plays the controller on.
template <typename Line> class LinkOn : public ::testing::Test {
protected:
    // Opens the line by its path, as a real port would be opened, so the same fixture serves the
    // in-memory line and the pseudo-terminal. A fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        protocol::PortSlot slot = protocol::OpenPortSlot(peer.portPath(), 115200, false);
        ASSERT_NE(slot.handle, nullptr);
        device.SetPortSlots(&slot, nullptr);
    }

    // Declared before the device, so it is destroyed after it and the line outlives the object
    // that has it open.
    Line peer;
    protocol::TKT7200Adv device;
};

class LinkTest : public LinkOn<testing::MemoryLine> {
protected:
    // Runs `exchange` while the line answers its first request with `reply`; returns what
    // the exchange sent.
    template <typename Exchange> Bytes exchangeWith(const Bytes& reply, Exchange exchange) {
        // std::exchange returns the old value: the first request sees false and gets the reply,
        // and a later one sees true and gets silence.
        bool answered = false;
        peer.setListener([&](const Bytes&) {
            return std::exchange(answered, true) ? std::vector<Bytes>{} : std::vector<Bytes>{reply};
        });
        exchange();
        // The listener refers to locals of this call, so it must be gone before the call returns.
        peer.setListener({});
        return peer.received();
    }
};

using PtyLinkTest = LinkOn<testing::PtyPeer>;

TEST_F(LinkTest, RequestsCarryTheAddressAndTheExtendedAddress) {
    // With address 0 neither address goes out, although an extended one is set: the frame's data
    // is the single byte 0x07.
    device.SetAddress(0, 0x0200);
    CommandFrame plain(0x4A);
    device.BeginRequest(plain);
    plain.writer.put8(0x07);
    Bytes line = exchangeWith(frame(0, 0x4A, {0, 0}), [&] { device.Transact(plain, 1); });
    EXPECT_EQ(line, frame(0, 0x4A, {0x07}));

    device.SetAddress(5, 0x0300);
    // BeginRequest has to come before the parameters, because it puts the extended address in
    // front of them. 0x0300 goes out high byte first, giving 03 00 07 and a length of 3.
    CommandFrame addressed(0x4A);
    device.BeginRequest(addressed);
    addressed.writer.put8(0x07);
    line = exchangeWith(frame(5, 0x4A, {0, 0}), [&] { device.Transact(addressed, 1); });
    EXPECT_EQ(line, frame(5, 0x4A, {0x03, 0x00, 0x07}));
    EXPECT_EQ(addressed.length, 3);
}

// The last two reply bytes are the status word, high byte first. AA 81 00 yields 0x8100 and still
// succeeds because the low byte is zero; AA 00 10 yields 0x0010 and fails, yet its data may be
// read. A reply to another command sets a flag above the status bits and leaves nothing to read.
TEST_F(LinkTest, StatusWordDecidesResultFlagsAndTheReplyRule) {
    struct Case {
        const char* what;
        std::uint8_t replyCommand;
        Bytes replyData;
        bool result;
        std::uint32_t flags;
        bool readable;
    };
    const Case cases[] = {
        {"good reply", 0x34, {0xAA, 0x00, 0x00}, true, 0x0000, true},
        {"status high byte is kept but not judged", 0x34, {0xAA, 0x81, 0x00}, true, 0x8100, true},
        {"bad parameters: failed but decoded", 0x34, {0xAA, 0x00, 0x10}, false, 0x0010, true},
        {"unknown command: nothing decoded", 0x34, {0x00, 0x02}, false, 0x0002, false},
        {"another command answered", 0x35, {0xAA, 0x00, 0x00}, false, 0x00040000, false},
    };
    device.SetAddress(1, 0x0200);
    for (const Case& c : cases) {
        CommandFrame request(0x34);
        device.BeginRequest(request);
        // Starts as true, so that the failing cases prove the exchange really returned false.
        bool result = true;
        exchangeWith(frame(1, c.replyCommand, c.replyData),
                     [&] { result = device.Transact(request, 1); });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(device.GetFlags(), c.flags) << c.what;
        EXPECT_EQ(device.ReplyReadable(request, result), c.readable) << c.what;
        if (c.readable) {
            // The first data byte comes straight after the header: replies do not repeat the
            // extended address that requests carry.
            EXPECT_EQ(request.reader.get8(), 0xAA) << c.what;
        }
    }
}

TEST_F(LinkTest, SilenceFailsAfterEveryAttemptWithOnlyTheNoReplyFlag) {
    device.SetAddress(1, 0x0200);
    CommandFrame request(0x45); // three attempts
    device.BeginRequest(request);
    EXPECT_FALSE(device.Transact(request, 3));
    // Unlike a reply, the request carries the extended address 0x0200 as its first two data bytes.
    const Bytes one = frame(1, 0x45, {0x02, 0x00});
    Bytes expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), one.begin(), one.end());
    // Each attempt sends the complete frame again, so the line holds three equal copies.
    EXPECT_EQ(peer.received(), expected);
    EXPECT_EQ(device.GetFlags(), protocol::kFlagNoReply);
    EXPECT_FALSE(device.ReplyReadable(request, false));
}

TEST_F(LinkTest, OverlongReplyFailsAndKeepsTheLastStatus) {
    device.SetAddress(0, 0);
    CommandFrame first(0x10);
    device.BeginRequest(first);
    // Leaves a status that is not zero behind, so that the second exchange has something to
    // overwrite.
    exchangeWith(frame(0, 0x10, {0x00, 0x10}), [&] { device.Transact(first, 1); });
    ASSERT_EQ(device.GetLastStatus(), 0x0010);

    CommandFrame second(0x10);
    device.BeginRequest(second);
    bool result = true;
    // The 65 bytes are all zero: had their end been taken as a status word, the last status would
    // now be 0 and not 0x0010.
    exchangeWith(frame(0, 0x10, Bytes(65, 0x00)), [&] { result = device.Transact(second, 1); });
    EXPECT_FALSE(result);
    EXPECT_EQ(device.GetLastStatus(), 0x0010);
    // This failure sets no flag, not even the one for no reply, so the return value is the sign to
    // go by.
    EXPECT_EQ(device.GetFlags(), 0u);
}

TEST_F(LinkTest, AReplyTooShortForAStatusWordIsNoReply) {
    device.SetAddress(0, 0);
    CommandFrame request(0x10);
    device.BeginRequest(request);
    bool result = true;
    // One byte is half a status word. In contrast to the overlong reply, this one is reported as
    // silence.
    exchangeWith(frame(0, 0x10, {0x00}), [&] { result = device.Transact(request, 1); });
    EXPECT_FALSE(result);
    EXPECT_EQ(device.GetFlags(), protocol::kFlagNoReply);
    EXPECT_FALSE(device.ReplyReadable(request, result));
}

TEST_F(LinkTest, ACommandDuringAnotherExchangeFailsAtOnce) {
    device.SetAddress(0, 0);
    // The first exchange stays on the line, holding the link, until the second has tried.
    std::promise<void> onTheLine, secondTried;
    std::shared_future<void> tried = secondTried.get_future().share();
    // The flag lives inside the listener. It keeps a further request from setting the promise a
    // second time, which would throw.
    peer.setListener([&, heard = false](const Bytes&) mutable {
        if (!std::exchange(heard, true)) {
            onTheLine.set_value();
            // Blocks the line in the middle of the first exchange until the second has been
            // refused.
            tried.wait();
        }
        return std::vector<Bytes>{};
    });
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        CommandFrame slow(0x03);
        device.BeginRequest(slow);
        device.Transact(slow, 1);
        firstDone = true;
    });
    // Without this wait the second command could start first and take the free link itself.
    onTheLine.get_future().wait();

    CommandFrame second(0x04);
    device.BeginRequest(second);
    // A marker that shows whether the refused exchange touched the reply buffer.
    second.reply[0] = 0x5A;
    // Must return without waiting: if it queued behind the first exchange, both would hang, since
    // that one is released further down. The checks from here to the join are not fatal ones,
    // because leaving early would destroy a running thread and end the program.
    EXPECT_FALSE(device.Transact(second, 2));
    EXPECT_FALSE(firstDone.load()) << "refused while the first still held the link, not queued";
    EXPECT_FALSE(device.ReplyReadable(second, false)) << "a refused exchange decodes nothing";
    EXPECT_EQ(second.reply[0], 0x5A);
    // Has to come before the join, as the first thread is still waiting for it.
    secondTried.set_value();
    first.join();
    EXPECT_EQ(peer.received(), frame(0, 0x03, {})) << "the refused command sent nothing";
}

TEST(StatusTextTest, ListsEveryBitAndJudgesTheSeriousOnes) {
    struct Case {
        std::uint8_t status;
        const char* text;
        int counted;
        bool fine;
    };
    const Case cases[] = {
        {0x00, "", 0, true},
        {0x16,
         "Unknown command\n\rNo ready data for telemetry\n\rError in parameters or command "
         "format\n\r",
         3, true},
        {0x81, "Error EEPROM\n\rVoltage supply error\n\r", 0, false},
        {0x08, "TEC voltage at Z-metering does not drop for too long\n\r", 0, false},
        {0x60, "Reception RS-232 buffer overfilling\n\rReception RS-485 buffer overfilling\n\r", 2,
         true},
    };
    for (const Case& c : cases) {
        // Starting from one error and some text shows that the call adds to both instead of
        // replacing them. Status 0x16 has three bits set, so the count goes from 1 to 4; the
        // serious bits in 0x81 add their text and turn the result false, but are not counted.
        int errors = 1;
        std::string text = "> ";
        EXPECT_EQ(protocol::CKt7200Device::StatusText(errors, text, c.status), c.fine);
        EXPECT_EQ(text, std::string("> ") + c.text);
        EXPECT_EQ(errors, 1 + c.counted);
    }
}

TEST(SimLinkTest, ExchangesWithTheVirtualController) {
    testing::SimConnection sim;
    CommandFrame request(0x04);
    sim.device.BeginRequest(request);
    ASSERT_TRUE(sim.device.Transact(request, 1));
    EXPECT_EQ(request.replyAddress, 1);
    // Reads the reply as a C string, so the comparison relies on a zero byte following the text.
    std::string text(reinterpret_cast<const char*>(request.reply));
    EXPECT_EQ(text, sim.server.firmware().firmwareText());
    EXPECT_TRUE(sim.device.ProbeDevice());

    CommandFrame unknown(0x7F);
    sim.device.BeginRequest(unknown);
    EXPECT_FALSE(sim.device.Transact(unknown, 1));
    EXPECT_EQ(sim.device.GetLastStatus(), 0x0002);
}

TEST(SimLinkTest, SurvivesAnUnreliableLine) {
    struct Case {
        const char* what;
        sim::FaultOptions faults;
        int attempts;
        bool ok;
        std::uint32_t flags;
    };
    // Probabilities of 1.0 make the faults certain, so the outcome does not depend on chance.
    const Case cases[] = {
        {"noise before every reply", {.noiseBytes = 300}, 1, true, 0},
        {"every reply lost", {.dropProbability = 1.0}, 2, false, protocol::kFlagNoReply},
        {"every CRC broken", {.corruptProbability = 1.0}, 2, false, protocol::kFlagNoReply},
        {"late replies within the byte time-out", {.delayMs = 300}, 1, true, 0},
    };
    for (const Case& c : cases) {
        testing::SimConnection sim({}, c.faults);
        CommandFrame request(0x4A);
        sim.device.BeginRequest(request);
        EXPECT_EQ(sim.device.Transact(request, c.attempts), c.ok) << c.what;
        EXPECT_EQ(sim.device.GetFlags(), c.flags) << c.what;
        // Lost and damaged replies count as served too: with two attempts the controller has
        // handled the command twice, although the caller saw no reply.
        EXPECT_EQ(sim.server.framesServed(), c.ok ? 1u : std::uint64_t(c.attempts)) << c.what;
    }
}

TEST(SimLinkTest, WrongAddressIsNotAnsweredAndCloseReleasesThePorts) {
    testing::SimConnection sim({.address = 9});
    // The controller listens on 9, so a request to 8 gets silence and not an error status. Going
    // back to 9 works on the same open port.
    sim.device.SetAddress(8, 0x0200);
    EXPECT_FALSE(sim.device.ProbeDevice());
    EXPECT_EQ(sim.device.GetFlags(), protocol::kFlagNoReply);
    sim.device.SetAddress(9, 0x0200);
    EXPECT_TRUE(sim.device.ProbeDevice());

    EXPECT_TRUE(sim.device.CloseAllPorts());
    EXPECT_FALSE(sim.device.GetPortSlot(0).open);
    EXPECT_EQ(sim.device.GetPortSlot(0).handle, nullptr);
    EXPECT_EQ(AccessCOM(sim.server.commandPortPath().c_str()), 1) << "the port is free again";
}

TEST_F(PtyLinkTest, AHungUpPortEndsTheExchangeAndIsReportedLost) {
    EXPECT_FALSE(device.PortLost());
    // The controller takes the request and vanishes before answering.
    std::thread vanish([this] {
        peer.receiveExactly(4);
        peer.hangUp();
    });
    CommandFrame request(0x03);
    device.BeginRequest(request);
    EXPECT_FALSE(device.Transact(request, 2));
    // Joined before the flags are read, so the hang-up is complete by then.
    vanish.join();
    EXPECT_TRUE(device.GetFlags() & protocol::kFlagPortLost);
    // A lost port sets the no-reply flag as well, so code that tells the two apart has to look at
    // the port flag first.
    EXPECT_TRUE(device.GetFlags() & protocol::kFlagNoReply);
    EXPECT_TRUE(device.PortLost());

    // The loss is lasting: a new request on the same handle reports it again.
    CommandFrame again(0x03);
    device.BeginRequest(again);
    EXPECT_FALSE(device.Transact(again, 2));
    EXPECT_TRUE(device.GetFlags() & protocol::kFlagPortLost);
    EXPECT_FALSE(device.ProbeDevice());
    EXPECT_TRUE(device.CloseAllPorts());
    EXPECT_FALSE(device.PortLost()) << "nothing is open any more";
}

} // namespace
} // namespace kt
