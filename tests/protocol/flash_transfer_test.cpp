// The flash dump transfers against the virtual controller, and the announcing frames byte
// for byte against a crafted peer.

#include "protocol/kt7200_adv.h"
#include "pty_peer.h"
#include "serial/port_io.h"
#include "serial/wake.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt::protocol {
namespace {

// Moves whole flash dumps through TKT7200Adv in both directions and checks what each side ends up
// with. The simulated controller serves the round trips: ReadFlashDump delivers the dump text with
// its counts and check, DecodeDump turns it into a FlashImage, and an edited image goes back as a
// dump through WriteFlashDump. The crafted peer is for what a simulation hides, such as exact
// bytes on the wire, a dump that stops early or a line that hangs up. There the test itself plays
// the controller, so the read has to run on a second thread.
TEST(FlashTransferTest, ReadsACompleteDumpOfEitherGeneration) {
    for (std::uint16_t firmware : {333, 334}) {
        sim::SimOptions options;
        options.firmware = firmware;
        testing::SimConnection sim(options);
        const int generation = GenerationOfFirmware(firmware);
        const DumpRead read = sim.device.ReadFlashDump(generation);
        ASSERT_EQ(read.sent, 1) << firmware;
        EXPECT_EQ(read.received, DumpLength(generation));
        EXPECT_TRUE(read.check.ok()) << read.check.Describe();
        EXPECT_EQ(read.dump.substr(0, 4), DumpHeader(generation));
        const FlashImage image = DecodeDump(read.dump, generation).image;
        EXPECT_EQ(image.address, 1);
        // rfind with start position 0 can match only at index 0, so this is a prefix test and the
        // text may go on after the number.
        EXPECT_EQ(image.InfoText().rfind("KT7200 #S1234", 0), 0u);
    }
}

// A controller object on a crafted peer's port, at address 1 with the extended address.
struct PeerLink {
    // The wake mode is set on the slot before SetPortSlots, because that call hands the port over
    // to the device.
    explicit PeerLink(std::uint16_t advAddress, bool symbolic = false) {
        PortSlot slot = OpenPortSlot(peer.portPath(), 115200, false);
        slot.wakeMode = symbolic;
        device.SetPortSlots(&slot, nullptr);
        device.SetAddress(1, advAddress);
    }
    // Closes the port while both members still exist. The device is declared after the peer, so it
    // is also destroyed before it.
    ~PeerLink() { device.CloseAllPorts(); }
    testing::PtyPeer peer;
    TKT7200Adv device;
};

// Builds what PeerLink's device should put on the wire; address 1 matches the SetAddress call
// there.
std::vector<std::uint8_t> frame(std::uint8_t command, std::vector<std::uint8_t> data) {
    return wake::encodeFrame(1, command, data.data(), data.size());
}

// Generation 334 carries the extended address 0x0310 as two bytes, 03 10, or in symbolic mode as
// the four characters "0310". Generation 333 sends 02 00 in either mode, and an address other than
// 0x0200 makes that visible.
TEST(FlashTransferTest, AnnouncingFramesCarryTheExtendedAddressAsTheModeAsks) {
    struct Case {
        int generation;
        bool symbolic;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {kGeneration333, false, {0x02, 0x00}}, // always 02 00
        {kGeneration333, true, {0x02, 0x00}},
        {kGeneration334, false, {0x03, 0x10}},
        {kGeneration334, true, {'0', '3', '1', '0'}},
    };
    for (const Case& c : cases) {
        PeerLink link(0x0310, c.symbolic);
        // The read blocks until the peer answers, so it runs beside the test. A future from
        // std::async waits in its destructor, and being declared after link it does so before the
        // port is closed.
        auto read =
            std::async(std::launch::async, [&] { return link.device.ReadFlashDump(c.generation); });
        const auto announce = frame(0x41, c.data);
        std::vector<std::uint8_t> expected = announce;
        // One '0' character follows the frame on the wire, outside the wake encoding.
        expected.push_back('0');
        EXPECT_EQ(link.peer.receiveExactly(expected.size()), expected) << c.generation;
        // A dump that stops early is kept as it came, and the caller learns so.
        link.peer.send(std::vector<std::uint8_t>(100, '1'));
        // Nothing follows the 100 characters, so this returns once the read has given up waiting.
        const DumpRead got = read.get();
        // The value 1 does not mean a complete dump; completeness shows in received and check.
        EXPECT_EQ(got.sent, 1);
        EXPECT_EQ(got.received, 100u);
        EXPECT_FALSE(got.check.ok());
        EXPECT_EQ(got.dump.substr(0, 100), std::string(100, '1'));
        EXPECT_EQ(got.dump[100], '\0');
    }
}

TEST(FlashTransferTest, AControllerThatVanishesMidDumpEndsTheRead) {
    PeerLink link(0x0200);
    auto read =
        std::async(std::launch::async, [&] { return link.device.ReadFlashDump(kGeneration334); });
    link.peer.receiveExactly(frame(0x41, {0x02, 0x00}).size() + 1);
    link.peer.send(std::vector<std::uint8_t>(40, '2'));
    auto queued = [&] {
        DWORD bytes = 0;
        serial::queuedInput(link.device.GetPortSlot(0).handle, bytes);
        return bytes;
    };
    // An empty queue alone cannot tell bytes that have not arrived from bytes already taken, so
    // the queue is first seen filled and then seen empty. The hang-up comes after that, or the
    // count of 40 would not be certain.
    ASSERT_TRUE(testing::WaitUntil([&] { return queued() > 0; }));
    ASSERT_TRUE(testing::WaitUntil([&] { return queued() == 0; })) << "the read took them";
    link.peer.hangUp();
    ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const DumpRead got = read.get();
    EXPECT_EQ(got.sent, 1);
    EXPECT_EQ(got.received, 40u);
    EXPECT_FALSE(got.check.ok());
    EXPECT_TRUE(link.device.PortLost());
}

// Without a port the reads report -1 but the write reports 0, so a caller cannot use one test for
// both.
TEST(FlashTransferTest, NothingHappensWithoutAnOpenPort) {
    TKT7200Adv device;
    EXPECT_EQ(device.ReadFlashDump(kGeneration334).sent, -1);
    EXPECT_EQ(device.ReadTableBlock(), -1);
    EXPECT_EQ(device.LastTableBlockResult(), -1);
    EXPECT_EQ(device.WriteFlashDump(kGeneration334, BlankDump(kGeneration334)), 0);
}

TEST(FlashTransferTest, TheImageFollowsTheSettingsAndAWrittenImageSetsThem) {
    for (std::uint16_t firmware : {333, 334}) {
        sim::SimOptions options;
        options.firmware = firmware;
        testing::SimConnection sim(options);
        TKT7200Adv& device = sim.device;
        const int generation = GenerationOfFirmware(firmware);
        ASSERT_TRUE(device.WriteTemperatureLimits(1, 250.0f, 340.0f, 7));
        const DumpRead dump = device.ReadFlashDump(generation);
        ASSERT_EQ(dump.sent, 1);
        const FlashImage read = DecodeDump(dump.dump, generation).image;
        EXPECT_EQ(read.limits[1].min, 250.0f) << firmware;
        EXPECT_EQ(read.limits[1].max, 340.0f);
        EXPECT_EQ(read.limits[1].time, 7);

        FlashImage changed = read;
        // The maximum comes first in this initialiser: {360, 260, 4} is read back below as tmin
        // 260 and tmax 360.
        changed.limits[1] = {360.0f, 260.0f, 4};
        // Element 3 is the kp that ReadPidCoefficients returns for channel 1.
        changed.pid[3] = 1.5f;
        std::vector<std::uint8_t> bytes = EncodeImageBytes(changed);
        // The last byte is the checksum and has to be set after every other change, since an image
        // whose checksum does not match is refused.
        bytes.back() = ImageChecksum(bytes);
        // A successful write returns the dump's length, not 1 as a read does in sent.
        EXPECT_EQ(device.WriteFlashDump(generation, DumpOfImageBytes(bytes)),
                  int(DumpLength(generation)));

        float tmin = 0, tmax = 0, kp = 0, ki = 0, kd = 0;
        std::uint8_t time = 0;
        ASSERT_TRUE(device.ReadTemperatureLimits(1, tmin, tmax, time));
        EXPECT_EQ(tmin, 260.0f);
        EXPECT_EQ(tmax, 360.0f);
        EXPECT_EQ(time, 4);
        ASSERT_TRUE(device.ReadPidCoefficients(1, kp, ki, kd));
        EXPECT_EQ(kp, 1.5f);
    }
}

TEST(FlashTransferTest, AWriteTheControllerDoesNotKeepFailsTheReadBack) {
    testing::SimConnection sim;
    const DumpRead read = sim.device.ReadFlashDump(kGeneration334);
    ASSERT_EQ(read.sent, 1);
    std::string dump = read.dump;
    // The replacement differs whatever stood there, and stays a hexadecimal digit: F becomes E,
    // anything else becomes F.
    dump[20] = dump[20] == 'F' ? 'E' : 'F'; // the checksum no longer matches: refused
    DumpRead readBack;
    // The result -3 reports that the dump read back differs from the one written; the last
    // argument receives that dump.
    EXPECT_EQ(sim.device.WriteFlashDump(kGeneration334, dump, &readBack), -3);
    EXPECT_EQ(readBack.dump, read.dump) << "the controller keeps its own image";
}

TEST(FlashTransferTest, TheTableBlockGivesOneValidityFlagPerLine) {
    testing::SimConnection sim;
    ASSERT_EQ(sim.device.ReadTableBlock(), 1);
    EXPECT_EQ(sim.device.LastTableBlockResult(), 1);
    const std::string& block = sim.device.TableBlock();
    ASSERT_EQ(block.size(), kTableBlockBytes);
    for (std::size_t line = 0; line < kTableLines; ++line) {
        const bool marked = block.substr(line * 16 + 14, 2) == "55";
        EXPECT_EQ(sim.device.TableValidFlags()[line], marked) << line;
        // In each group of 16 lines the first 14 are valid: 0 to 13 are marked, 14 and 15 are not,
        // and 16 is marked again.
        EXPECT_EQ(marked, line % 16 < 14) << line;
    }
}

} // namespace
} // namespace kt::protocol
