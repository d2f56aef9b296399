// The terminal's send operation: against the virtual controller in both WAKE modes on real
// pseudo-terminals, and byte for byte against a scripted far end on an in-memory line.

#include "terminal/terminal.h"

#include "memory_line.h"
#include "serial/serial_port.h"
#include "serial/wake.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <memory>

namespace kt::terminal {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

TCommands shippedCatalogue() {
    TCommands catalogue;
    catalogue.Load(KT_DATA_DIR "/CmdFormat.ini");
    return catalogue;
}

struct SendCase {
    const char* line;
    // The complete expected result, line by line: first the echo of the request with address and
    // command, then the answer. A failure is appended to the echo or stands on a line of its own.
    Lines log;
};

TEST(TerminalSend, BinaryModeAgainstTheVirtualController) {
    testing::SimConnection connection;
    const TCommands catalogue = shippedCatalogue();
    const TerminalTarget target{connection.device.GetPortSlot(0).handle, "01-0200", false};
    // All cases share one controller and run in this order. The write of 01 00 01 changes its
    // settings, so the same 4B that first answered 0 0 1 answers 1 0 1 afterwards; moving a row
    // can change what others expect.
    const SendCase cases[] = {
        {"4B", {"014B> ", "014B< 0 0 1 00 00"}},
        {"4b", {"014B> ", "014B< 0 0 1 00 00"}},
        {"04", {"0104> ", "0104< \"KT7200 firmware v2.334\" 00 00"}},
        {"4A", {"014A> ", "014A< 11 10 10 00 00"}},
        // A write answers its status only; a new speed would end the conversation.
        {"4B 01 00 01", {"014B> 01 00 01", "014B< 0 0 "}},
        {"4B", {"014B> ", "014B< 1 0 1 00 00"}},
        // No catalogue section: nothing is encoded, not even the extended address, and
        // the controller's answer (bad parameters) prints as nothing.
        {"7F", {"017F> ", "017F< "}},
        {"80", {"0180>  --- CMD failed"}},
        {"4B zz", {"014B> zz --- CMD failed"}},
        {"", {" --- CMD failed"}},
        {"Q1", {" --- CMD failed"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSend(catalogue, target, c.line), c.log) << c.line;
}

TEST(TerminalSend, SymbolicModeAgainstTheVirtualController) {
    sim::SimOptions options;
    // The controller's mode and the target's last field must agree, since they decide how both
    // sides read the frame's data.
    options.wakeMode = 1;
    testing::SimConnection connection(options);
    const TCommands catalogue = shippedCatalogue();
    const TerminalTarget target{connection.device.GetPortSlot(0).handle, "01-0200", true};
    // Here "zz" is passed on as text and the controller itself answers 00 10, whereas binary mode
    // fails on it before sending because it cannot be encoded. Command 80 fails locally in both
    // modes.
    const SendCase cases[] = {
        {"4B", {"014B> ", "014B< 00 01 01 00 00"}},
        {"03", {"0103> ", "0103< 72 00 00 00"}},
        {"4B zz", {"014B> zz", "014B< 00 10"}},
        {"80", {"0180>  --- CMD failed"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSend(catalogue, target, c.line), c.log) << c.line;
}

TEST(TerminalSend, NoPortSendsAndLogsNothing) {
    const TCommands catalogue = shippedCatalogue();
    // A missing port gives an empty log, not a failure line, so callers can tell that nothing was
    // attempted.
    EXPECT_TRUE(TerminalSend(catalogue, TerminalTarget{nullptr, "01-0200", false}, "4B").empty());
}

class TerminalPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = serial::openOwnedPort(peer.portPath().c_str(), 115200, nullptr, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use port
        // without checking it again.
        ASSERT_NE(port, nullptr);
    }

    // Runs the send operation while the far end checks the request frame and answers `reply`.
    Lines exchange(const TerminalTarget& target, const char* line, const Bytes& expectedRequest,
                   const wake::Frame& reply) {
        // The listener refers to this call's arguments, so it serves only requests sent before
        // exchange returns.
        peer.setListener([&](const Bytes& request) {
            EXPECT_EQ(request, expectedRequest) << line;
            return std::vector<Bytes>{wake::encodeFrame(reply.address, reply.command,
                                                        reply.data.data(), reply.data.size())};
        });
        return TerminalSend(catalogue, target, line);
    }

    testing::MemoryLine peer;
    serial::OwnedPort port;
    TCommands catalogue = shippedCatalogue();
};

TEST_F(TerminalPeerTest, SendsTheEncodedFrameAndReportsASilentLine) {
    // With no parameters typed, the data is just the extended address: "01-0200" gives address 1
    // for the frame and the bytes 02 00 here.
    const Bytes data = {0x02, 0x00};
    const Bytes frame = wake::encodeFrame(1, 0x4B, data.data(), data.size());
    // No listener is installed, so nobody answers. The request is echoed as usual and the missing
    // reply gets its own line.
    EXPECT_EQ(TerminalSend(catalogue, TerminalTarget{port, "01-0200", false}, "4B"),
              (Lines{"014B> ", " --- RX failed"}));
    EXPECT_EQ(peer.received(), frame);
}

TEST_F(TerminalPeerTest, SymbolicRequestIsTheTextAndTheReplyIsShownAsText) {
    // The extended address comes first as text, followed by everything typed after the command.
    // Both spaces before the x survive, so the text is not split and joined again.
    const std::string text = "0200 01  x";
    const Bytes frame =
        wake::encodeFrame(5, 0x46, reinterpret_cast<const BYTE*>(text.data()), text.size());
    // The shown text ends at the zero byte; the two letters behind it must not appear in the log.
    const wake::Frame reply{5, 0x46, {'H', 'i', ' ', '!', 0, 'z', 'z'}};
    EXPECT_EQ(exchange(TerminalTarget{port, "05-0200", true}, "46 01  x", frame, reply),
              (Lines{"0546> 01  x", "0546< Hi !"}));
}

TEST_F(TerminalPeerTest, TelemetryToExtendedAddress0300UsesTheFixedReplyFormat) {
    const Bytes request = {0x03, 0x00};
    const Bytes frame = wake::encodeFrame(1, 0x46, request.data(), request.size());
    // The first four bytes are the integer 42, high byte first. Then come four floats in the same
    // order: 3F 80 00 00 is 1.0, 40 00 00 00 is 2.0, 40 40 00 00 is 3.0 and 40 80 00 00 is 4.0.
    // The last two bytes are printed in hex.
    const wake::Frame reply{1, 0x46, {0, 0,    0,    42, 0x3F, 0x80, 0,    0, 0x40, 0,    0,
                                      0, 0x40, 0x40, 0,  0,    0x40, 0x80, 0, 0,    0x00, 0x00}};
    EXPECT_EQ(exchange(TerminalTarget{port, "01-0300", false}, "46", frame, reply),
              (Lines{"0146> ", "0146< 42 1.000000 2.000000 3.000000 4.000000 00 00"}));
}

TEST(TerminalSend, ReportsAFrameThatCannotBeWritten) {
    // The far end hangs up: every write on the port fails from then on.
    auto line = std::make_unique<sim::PtyPair>();
    serial::OwnedPort port =
        serial::openOwnedPort(line->slavePath().c_str(), 115200, nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    // The far end must go only after the port is open: the open needs the slave path, and the
    // write needs the broken line.
    line.reset();
    EXPECT_EQ(TerminalSend(shippedCatalogue(), TerminalTarget{port, "01-0200", false}, "4B 01"),
              (Lines{"014B> 01 --- TX failed"}));
}

TEST(TerminalHint, FindsTheCommandBeingTyped) {
    TCommands catalogue;
    catalogue.LoadText("[4B]\nDESCRIPTION=Settings\nOUT=xx c\nIN=c x x\n");
    // TextAfterKey yields the text as it will be once the key is applied, here "4b", and the
    // lookup ignores case, so the hint is already right while the key is being handled.
    EXPECT_EQ(CommandHint(catalogue, TextAfterKey("4", 'b')),
              "cmd: 4B          Settings          Send(Out): xx c          Response(In): c x x");
    // Backspace leaves "4", which names no section, so the hint is empty instead of showing the
    // nearest command.
    EXPECT_EQ(CommandHint(catalogue, TextAfterKey("4B", '\b')), "");
    EXPECT_EQ(TextAfterKey("", '\b'), "");
}

} // namespace
} // namespace kt::terminal
