// WAKE framing on the line, byte for byte, over a real pseudo-terminal.

#include "pty_peer.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives OpenCOM, TxFrame and RxFrame against the far end of a pseudo-terminal and compares what
// crosses it with literal bytes or with the output of wake::encodeFrame. Each test gets a new peer
// and a port opened on it. Sent frames are read back through the peer; received ones are written
// by the peer and parsed by receive(), which leaves the fields in the fixture's members. Where a
// test feeds input that RxFrame gives up on and then goes on, it purges the port first, so that
// leftover bytes don't reach the next case.
class WakeFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = OpenCOM(peer.portPath().c_str(), 115200, nullptr, nullptr);
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp has failed, so the handle may still be
        // null here.
        if (port) CloseCOM(port);
    }

    // RxFrame with a short per-byte time-out; the frame's fields land in the members.
    bool receive(DWORD timeoutMs = 200) {
        // The 0xEE filling keeps the values of an earlier frame from passing as this one's: a
        // field that RxFrame didn't write still reads 0xEE.
        address = command = length = 0xEE;
        std::fill(std::begin(data), std::end(data), 0xEE);
        return RxFrame(port, timeoutMs, &address, &command, &length, data) == 1;
    }

    testing::PtyPeer peer;
    HANDLE port = nullptr;
    BYTE address = 0, command = 0, length = 0;
    BYTE data[256] = {};
};

struct WorkedFrame {
    BYTE address;
    BYTE command;
    Bytes data;
    Bytes line;
};

TEST_F(WakeFrameTest, SendsTheWorkedFramesByteForByte) {
    // Each line is FEND, the address with bit 7 set, the command, the byte count and the CRC;
    // address 0 is left out altogether. Address 64 becomes 0x40 | 0x80 = 0xC0, the value of FEND,
    // and so goes out as the pair 0xDB 0xDC.
    const WorkedFrame frames[] = {
        {0, 0x03, {}, {0xC0, 0x03, 0x00, 0xEB}},
        {1, 0x03, {}, {0xC0, 0x81, 0x03, 0x00, 0xD3}},
        {0, 0x46, {}, {0xC0, 0x46, 0x00, 0x8F}},
        {64, 0x4A, {}, {0xC0, 0xDB, 0xDC, 0x4A, 0x00, 0x60}},
    };
    for (const auto& frame : frames) {
        ASSERT_EQ(
            TxFrame(port, frame.address, frame.command, BYTE(frame.data.size()), frame.data.data()),
            1);
        EXPECT_EQ(peer.receiveExactly(frame.line.size()), frame.line)
            << "address " << int(frame.address) << " command " << int(frame.command);
    }
}

TEST_F(WakeFrameTest, StuffedAddressesAndDataComeBackUnchanged) {
    for (BYTE sentAddress : {BYTE(0), BYTE(1), BYTE(64), BYTE(91), BYTE(127)}) {
        // The payload mixes the two bytes that need stuffing, 0xC0 and 0xDB, with 0xDC and 0xDD,
        // which have a special meaning only after 0xDB and must otherwise pass as plain data.
        const Bytes payload = {0xC0, 0xDB, 0x00, 0xDC, 0xDD, 0xC0};
        auto line = wake::encodeFrame(sentAddress, 0x21, payload.data(), payload.size());
        peer.send(line);
        ASSERT_TRUE(receive()) << "address " << int(sentAddress);
        EXPECT_EQ(address, sentAddress);
        EXPECT_EQ(command, 0x21);
        ASSERT_EQ(length, payload.size());
        EXPECT_EQ(Bytes(data, data + length), payload);
    }
    // Address 64 and 91 go out as FESC pairs.
    auto a64 = wake::encodeFrame(64, 0x01, nullptr, 0);
    auto a91 = wake::encodeFrame(91, 0x01, nullptr, 0);
    // Index 0 holds FEND, so the stuffed address takes indexes 1 and 2. For 91 it is 0x5B | 0x80 =
    // 0xDB, which is FESC itself.
    EXPECT_EQ(Bytes(a64.begin() + 1, a64.begin() + 3), (Bytes{0xDB, 0xDC}));
    EXPECT_EQ(Bytes(a91.begin() + 1, a91.begin() + 3), (Bytes{0xDB, 0xDD}));
}

TEST_F(WakeFrameTest, CrcBytesThatNeedStuffingAreStuffed) {
    // Find one-byte payloads whose CRC is FEND and FESC and send them through the port.
    for (BYTE wanted : {wake::FEND, wake::FESC}) {
        int found = -1;
        for (int b = 0; b < 256 && found < 0; ++b) {
            // The CRC of FEND, command 0x10, N = 1 and the byte:
            BYTE crc = wake::kCrcStart;
            // The CRC runs over the bytes before stuffing, FEND included. Address 0 puts no byte
            // on the line, so it adds none to the sum.
            for (BYTE folded : {BYTE(0xC0), BYTE(0x10), BYTE(1), BYTE(b)})
                crc = wake::crcFold(crc, folded);
            if (crc == wanted) found = b;
        }
        ASSERT_GE(found, 0);
        const BYTE payload = BYTE(found);
        ASSERT_EQ(TxFrame(port, 0, 0x10, 1, &payload), 1);
        Bytes line = peer.receive();
        ASSERT_GE(line.size(), 2u);
        // The CRC closes the frame, so its two-byte replacement has to be the last two bytes of
        // the line.
        EXPECT_EQ(line[line.size() - 2], wake::FESC);
        EXPECT_EQ(line.back(), wanted == wake::FEND ? wake::TFEND : wake::TFESC);
        peer.send(line);
        ASSERT_TRUE(receive());
        EXPECT_EQ(data[0], payload);
    }
}

TEST_F(WakeFrameTest, ControlCharactersPassBothWaysInDataAndCrc) {
    // What a tty left at its defaults would eat or rewrite: ^C, LF, CR, XON, XOFF, DEL, 0xFF.
    const Bytes special = {0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF};
    for (BYTE crcWanted : special) {
        // A last data byte that makes the CRC itself the special byte.
        Bytes payload = special;
        payload.push_back(0);
        Bytes line;
        // The break leaves payload and line at the first match, and both are used below. If no
        // value matches, the assertion after the loop stops the test.
        for (int last = 0; last < 256; ++last) {
            payload.back() = BYTE(last);
            line = wake::encodeFrame(0, 0x4A, payload.data(), payload.size());
            if (line.back() == crcWanted && line[line.size() - 2] != wake::FESC) break;
        }
        ASSERT_EQ(line.back(), crcWanted);

        peer.send(line);
        ASSERT_TRUE(receive()) << "CRC " << int(crcWanted);
        EXPECT_EQ(Bytes(data, data + length), payload);

        ASSERT_EQ(TxFrame(port, 0, 0x4A, BYTE(payload.size()), payload.data()), 1);
        EXPECT_EQ(peer.receiveExactly(line.size()), line) << "CRC " << int(crcWanted);
        // The read before this one asks for the frame's length only, so bytes added behind the
        // frame would show up here.
        EXPECT_TRUE(peer.receive(std::chrono::milliseconds(20)).empty()) << "nothing added";
    }
}

TEST_F(WakeFrameTest, CarriesTheLongestFrameInFull) {
    // 255 is the largest count that the one-byte length field can hold. The values 0 to 254
    // include 0xC0 and 0xDB, so stuffing makes the line longer still.
    Bytes payload(255);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = BYTE(i);
    ASSERT_EQ(TxFrame(port, 5, 0x22, 255, payload.data()), 1);
    Bytes line = peer.receive();
    EXPECT_EQ(line, wake::encodeFrame(5, 0x22, payload.data(), payload.size()));
    peer.send(line);
    ASSERT_TRUE(receive());
    EXPECT_EQ(length, 255);
    EXPECT_EQ(Bytes(data, data + 255), payload);
}

TEST_F(WakeFrameTest, SkipsUpTo511NoiseBytesBeforeTheFrame) {
    auto frame = wake::encodeFrame(1, 0x04, nullptr, 0);
    // 0x55 is not FEND, so no noise byte can be taken for the start of a frame. 511 of them pass
    // and 512 fail, which pins the limit from both sides.
    Bytes line(511, 0x55);
    line.insert(line.end(), frame.begin(), frame.end());
    peer.send(line);
    EXPECT_TRUE(receive());
    EXPECT_EQ(command, 0x04);

    PurgeCOM(port);
    Bytes tooMuch(512, 0x55);
    tooMuch.insert(tooMuch.end(), frame.begin(), frame.end());
    peer.send(tooMuch);
    EXPECT_FALSE(receive());
}

TEST_F(WakeFrameTest, RejectsBrokenFramesKeepingWhatWasRead) {
    const Bytes payload = {0x11, 0x22, 0x33};
    auto good = wake::encodeFrame(0, 0x30, payload.data(), payload.size());

    Bytes badCrc = good;
    // Only the last byte changes, so the count and the data arrive intact and are already stored
    // when RxFrame reports the failure.
    badCrc.back() ^= 0x01;
    peer.send(badCrc);
    EXPECT_FALSE(receive());
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Bytes(data, data + 3), payload);

    PurgeCOM(port);
    peer.send({0xC0, 0x30, 0x01, 0xDB, 0x00, 0x00});
    EXPECT_FALSE(receive()) << "FESC followed by neither TFEND nor TFESC";

    PurgeCOM(port);
    // 0x81 is a valid address byte for address 1; the 0x84 after it has bit 7 set too, where a
    // command must have it clear.
    Bytes highCommand = {0xC0, 0x81, 0x84, 0x00, 0x00};
    peer.send(highCommand);
    EXPECT_FALSE(receive()) << "command with bit 7 set";

    PurgeCOM(port);
    peer.send(Bytes(good.begin(), good.end() - 2));
    EXPECT_FALSE(receive(50)) << "frame cut short";
}

TEST_F(WakeFrameTest, SilenceTimesOutAfterTheByteTimeout) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(receive(100));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bound lies 10 ms below the time-out, so a wait that ends slightly early still passes.
    // How late it may end is not checked.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_EQ(serial::workingRecords().timeouts.ReadTotalTimeoutConstant, 100u)
        << "the per-call time-out stays in the working record";
}

} // namespace
} // namespace kt
