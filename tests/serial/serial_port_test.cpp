// The serial port module against real pseudo-terminals.

#include "pty_peer.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "thread_state.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

namespace kt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Opens ports on pseudo-terminals and checks them from both ends: the module's return values and
// records on one side, the termios state seen through the peer on the other. The record functions
// take no port, so they are read right after the open they are asked about. One fixture keeps a
// port open through a test while the time-outs change from read to read. Where a call must block,
// a second thread lets the byte, the hang-up or the mask change arrive meanwhile.
speed_t outputSpeed(const testing::PtyPeer& peer) {
    termios tio{};
    EXPECT_TRUE(peer.lineSettings(tio));
    return cfgetospeed(&tio);
}

TEST(SerialPortTest, AccessReportsFreeHeldAndMissingPorts) {
    testing::PtyPeer peer;
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 1);
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 1) << "AccessCOM leaves the port closed";

    HANDLE held = OpenCOM(peer.portPath().c_str(), 19200, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 0);
    EXPECT_EQ(OpenCOM(peer.portPath().c_str(), 19200, nullptr, nullptr), nullptr)
        << "a second open of a held port fails";
    CloseCOM(held);
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 1);

    EXPECT_EQ(AccessCOM("/dev/kt7200-no-such-port"), 0);
    EXPECT_EQ(OpenCOM("/dev/kt7200-no-such-port", 19200, nullptr, nullptr), nullptr);
    // This path exists and can be opened, so unlike the missing one above it is turned down for
    // what it is.
    EXPECT_EQ(AccessCOM("/dev/null"), 0) << "not a serial port";
}

TEST(SerialPortTest, OpenWithoutRecordsAppliesTheDefaults) {
    testing::PtyPeer peer;
    HANDLE port = OpenCOM(peer.portPath().c_str(), 57600, nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    const serial::LineRecords working = serial::workingRecords();
    const DCB& dcb = working.lineSettings;
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
    const COMMTIMEOUTS& t = working.timeouts;
    // Under the Win32 rules, interval and multiplier both at the maximum make a read return with
    // the first bytes to arrive, or empty after the constant, here 1000 ms.
    EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0xFFFFFFFFu);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
    // The write limit is multiplier times bytes plus constant, so 1000 ms whatever the length.
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
    EXPECT_EQ(outputSpeed(peer), B57600) << "the settings reached the port";
    CloseCOM(port);
}

TEST(SerialPortTest, GivenRecordsWinButBinaryModeIsForced) {
    testing::PtyPeer peer;
    DCB wanted{};
    wanted.BaudRate = 38400;
    wanted.ByteSize = 7;
    wanted.Parity = EVENPARITY;
    wanted.StopBits = TWOSTOPBITS;
    // The caller does not get to choose these fields: binary mode comes back as 1, the dummy and
    // reserved bits as 0. DCBlength, left at 0 here, is filled in too.
    wanted.fBinary = 0;
    wanted.fDummy2 = 0x1FFFF;
    wanted.wReserved = 7;
    wanted.XonChar = 0x11;
    wanted.XoffChar = 0x13;
    const COMMTIMEOUTS timeouts{10, 20, 30, 40, 50};
    HANDLE port = OpenCOM(peer.portPath().c_str(), 9600, &wanted, &timeouts);
    ASSERT_NE(port, nullptr);
    const serial::LineRecords working = serial::workingRecords();
    EXPECT_EQ(working.lineSettings.BaudRate, 38400u) << "the baud argument is for the default case";
    EXPECT_EQ(working.lineSettings.ByteSize, 7);
    EXPECT_EQ(working.lineSettings.Parity, EVENPARITY);
    EXPECT_EQ(working.lineSettings.StopBits, TWOSTOPBITS);
    EXPECT_EQ(working.lineSettings.fBinary, 1u);
    EXPECT_EQ(working.lineSettings.fDummy2, 0u);
    EXPECT_EQ(working.lineSettings.wReserved, 0u);
    EXPECT_EQ(working.lineSettings.DCBlength, sizeof(DCB));
    EXPECT_EQ(std::memcmp(&working.timeouts, &timeouts, sizeof timeouts), 0);

    termios tio{};
    ASSERT_TRUE(peer.lineSettings(tio));
    // A pseudo-terminal always keeps 8 bits without parity; speed and stop bits reach it.
    EXPECT_EQ(cfgetospeed(&tio), B38400);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    CloseCOM(port);
}

// Changes the line through a descriptor of its own, apart from the serial module. The speed is a
// termios constant such as B9600, not a plain number; O_NOCTTY keeps the terminal from becoming
// the test's controlling one.
void setSpeed(const std::string& path, speed_t speed) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
}

TEST(SerialPortTest, CloseRestoresWhatTheLastOpenFound) {
    testing::PtyPeer first, second;
    // What some other program left on the ports.
    setSpeed(first.portPath(), B9600);
    setSpeed(second.portPath(), B38400);
    ASSERT_EQ(outputSpeed(first), B9600);
    ASSERT_EQ(outputSpeed(second), B38400);

    HANDLE a = OpenCOM(first.portPath().c_str(), 115200, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(outputSpeed(first), B115200);
    EXPECT_EQ(CloseCOM(a), 1);
    EXPECT_EQ(outputSpeed(first), B9600) << "the port carries its earlier settings again";

    // The saved pair is the process-wide record of the port opened last; each port
    // still gets its own earlier state back, never another port's.
    a = OpenCOM(first.portPath().c_str(), 115200, nullptr, nullptr);
    HANDLE b = OpenCOM(second.portPath().c_str(), 115200, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The second open replaced the saved record. If closing the first port relied on it, that port
    // would get 38400 in place of its own 9600.
    EXPECT_EQ(serial::savedRecords().lineSettings.BaudRate, 38400u);
    EXPECT_EQ(CloseCOM(a), 1);
    EXPECT_EQ(outputSpeed(first), B9600);
    EXPECT_EQ(CloseCOM(b), 1);
    EXPECT_EQ(outputSpeed(second), B38400);
}

// Compares field by field, since termios may hold padding whose bytes mean nothing. The control
// characters count too, as raw mode may alter them.
bool SameLineState(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(SerialPortTest, EveryOpenMakesTheLineRawAndCloseGivesTheWholeStateBack) {
    // A stored record may carry XON/XOFF over from a port's defaults; binary frames
    // cannot travel with it either way.
    DCB leftover{};
    leftover.BaudRate = 19200;
    leftover.ByteSize = 8;
    leftover.fOutX = 1;
    leftover.fInX = 1;
    leftover.XonChar = 0x11;
    leftover.XoffChar = 0x13;
    // The null record takes the defaults and the other asks for XON/XOFF; both must end in the
    // same raw state.
    const DCB* records[] = {nullptr, &leftover};
    for (const DCB* record : records) {
        testing::PtyPeer peer;
        termios before{};
        ASSERT_TRUE(peer.lineSettings(before));
        // Without these flags set beforehand, the raw checks below could pass on an open that
        // changed nothing.
        ASSERT_TRUE(before.c_iflag & IXON) << "the port starts as a new tty does";
        ASSERT_TRUE(before.c_lflag & ICANON);

        HANDLE port = OpenCOM(peer.portPath().c_str(), 19200, record, nullptr);
        ASSERT_NE(port, nullptr);
        termios raw{};
        ASSERT_TRUE(peer.lineSettings(raw));
        // These flags interfere with binary data: ISTRIP turns 0xC0 into 0x40, ICRNL turns 0x0D
        // into 0x0A, and IXON takes 0x11 and 0x13 out of the stream.
        EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u)
            << (record ? "stored record" : "defaults");
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(serial::workingRecords().lineSettings.fOutX, 0u);
        EXPECT_EQ(CloseCOM(port), 1);

        termios after{};
        ASSERT_TRUE(peer.lineSettings(after));
        EXPECT_TRUE(SameLineState(before, after)) << "the port is handed back as it was found";
    }
}

TEST(SerialPortTest, AnOwnedPortMovesAndIsClosedOnceWhereItEnds) {
    testing::PtyPeer peer;
    termios before{};
    ASSERT_TRUE(peer.lineSettings(before));
    serial::OwnedPort first =
        serial::openOwnedPort(peer.portPath().c_str(), 9600, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    serial::OwnedPort second = std::move(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_TRUE(first.close()) << "nothing to close is no failure";
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 0) << "the move closed nothing";

    testing::PtyPeer other;
    // The new port is opened before the assignment lets go of the old one, so both are held for a
    // moment; two terminals keep the effects apart.
    second = serial::openOwnedPort(other.portPath().c_str(), 9600, nullptr, nullptr);
    EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 1) << "the port moved over is closed";
    termios after{};
    ASSERT_TRUE(peer.lineSettings(after));
    EXPECT_TRUE(SameLineState(before, after));
    EXPECT_EQ(AccessCOM(other.portPath().c_str()), 0);
    EXPECT_TRUE(second.close());
    EXPECT_EQ(AccessCOM(other.portPath().c_str()), 1);

    EXPECT_EQ(serial::openOwnedPort("/dev/kt7200-no-such-port", 9600, nullptr, nullptr), nullptr);
}

TEST(SerialPortTest, AHangUpEndsEveryReadAndWriteAtOnceWithAFailure) {
    struct Case {
        const char* scheme;
        COMMTIMEOUTS timeouts;
        bool hangUpFirst; // a read that returns at once can only meet a hang-up already there
    };
    // The 60000 ms limits exceed the 30 s bound on the wait below, so a read that only ran out of
    // time cannot pass. The last two cases set no limit on the first byte, so on a silent line
    // only the hang-up ends them.
    const Case cases[] = {
        {"return at once", {MAXDWORD, 0, 0, 0, 0}, true},
        {"first byte within the constant", {MAXDWORD, MAXDWORD, 60000, 0, 0}, false},
        {"total limit", {0, 0, 60000, 0, 0}, false},
        {"interval limit only", {50, 0, 0, 0, 0}, false},
        {"no limit at all", {0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        testing::PtyPeer peer;
        HANDLE port = OpenCOM(peer.portPath().c_str(), 115200, nullptr, &c.timeouts);
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(serial::hungUp(port));
        if (c.hangUpFirst) peer.hangUp();
        // The read gets its own thread so that the hang-up can come while it waits. Should the
        // hang-up come first, the outcome must be the same.
        auto reading = std::async(std::launch::async, [port] {
            std::uint8_t buffer[8];
            DWORD got = 0;
            return serial::readPort(port, buffer, sizeof buffer, got);
        });
        if (!c.hangUpFirst) peer.hangUp();
        // A bound so that a read that never ends fails the test instead of hanging it.
        ASSERT_EQ(reading.wait_for(30s), std::future_status::ready) << c.scheme;
        EXPECT_FALSE(reading.get()) << c.scheme << ": a hang-up is a failure, not a quiet line";
        EXPECT_TRUE(serial::hungUp(port)) << c.scheme;

        const std::uint8_t frame[] = {0xC0, 0x03, 0x00, 0xEB};
        DWORD written = 0;
        EXPECT_FALSE(serial::writePort(port, frame, sizeof frame, written)) << c.scheme;
        DWORD events = 0;
        // Events are asked for first, because a wait with an empty mask returns 0 anyway and would
        // prove nothing about the hang-up.
        SetMaskCOM(port, EV_RXCHAR);
        EXPECT_EQ(WaitEventCOM(port, &events), 0) << c.scheme;
        CloseCOM(port);
    }
}

class ReadTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = OpenCOM(peer.portPath().c_str(), 115200, nullptr, nullptr);
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override { CloseCOM(port); }

    // Sets the time-outs, reads once and returns how many bytes came. Running out of time counts
    // as success with fewer bytes, not as a failure. The count wanted must not exceed the 64 bytes
    // of the buffer.
    DWORD read(const COMMTIMEOUTS& timeouts, DWORD wanted) {
        EXPECT_TRUE(serial::setTimeouts(port, timeouts));
        std::uint8_t buffer[64];
        DWORD got = 0;
        EXPECT_TRUE(serial::readPort(port, buffer, wanted, got));
        return got;
    }

    testing::PtyPeer peer;
    HANDLE port = nullptr;
};

TEST_F(ReadTimeoutTest, FollowsTheWin32Rules) {
    struct Case {
        const char* rule;
        COMMTIMEOUTS timeouts;
        Bytes queued;
        DWORD wanted;
        DWORD expected;
    };
    // The total limit is multiplier times bytes wanted plus constant: {0, 5, 20} with 8 wanted
    // gives 5 * 8 + 20 = 60 ms, then the 3 queued bytes are returned. The interval case has no
    // total limit; 20 ms of silence after a byte ends it, so it needs queued bytes to end at all.
    const Case cases[] = {
        {"return at once with what is queued", {MAXDWORD, 0, 0, 0, 0}, {1, 2}, 8, 2},
        {"return at once with nothing queued", {MAXDWORD, 0, 0, 0, 0}, {}, 8, 0},
        {"queued bytes come back without waiting",
         {MAXDWORD, MAXDWORD, 1000, 0, 0},
         {1, 2, 3},
         8,
         3},
        {"first byte waited for, up to the constant", {MAXDWORD, MAXDWORD, 30, 0, 0}, {}, 8, 0},
        {"total time-out ends a short read", {0, 5, 20, 0, 0}, {1, 2, 3}, 8, 3},
        {"a full read ends at once", {0, 0, 5000, 0, 0}, {1, 2, 3, 4}, 4, 4},
        {"interval time-out ends a read after the burst", {20, 0, 0, 0, 0}, {9, 9}, 8, 2},
    };
    for (const Case& c : cases) {
        PurgeCOM(port);
        if (!c.queued.empty()) {
            peer.send(c.queued);
            // A read that returns at once would find only part of the burst if it started before
            // all bytes had reached the port.
            ASSERT_TRUE(testing::WaitUntil([&] {
                DWORD queued = 0;
                return serial::queuedInput(port, queued) && queued == c.queued.size();
            }));
        }
        EXPECT_EQ(read(c.timeouts, c.wanted), c.expected) << c.rule;
    }
}

TEST_F(ReadTimeoutTest, FirstByteEndsTheWaitWhenItArrives) {
    // Taken here, on the thread that will do the read; inside the lambda it would name the sender.
    const pid_t reader = testing::CurrentThreadId();
    std::thread late([this, reader] {
        // The byte comes once the read waits for it, not before.
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::ThreadIsBlocked(reader); }));
        peer.send({0x42});
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read({MAXDWORD, MAXDWORD, 5000, 0, 0}, 8), 1u);
    // The limit is 5 s, so an end within 4 s shows that the byte and not the time-out ended the
    // wait, although 8 bytes were asked for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    late.join();
}

TEST_F(ReadTimeoutTest, PurgeDropsQueuedInput) {
    peer.send({1, 2, 3});
    std::uint8_t byte = 0;
    DWORD got = 0;
    ASSERT_TRUE(serial::setTimeouts(port, {MAXDWORD, MAXDWORD, 200, 0, 0}));
    // Waits up to 200 ms for the input and takes one byte, leaving the rest for the purge to drop.
    ASSERT_TRUE(serial::readPort(port, &byte, 1, got));
    ASSERT_EQ(got, 1u) << "the bytes arrived";
    EXPECT_EQ(PurgeCOM(port), 1);
    ASSERT_TRUE(serial::setTimeouts(port, {MAXDWORD, 0, 0, 0, 0}));
    ASSERT_TRUE(serial::readPort(port, &byte, 1, got));
    EXPECT_EQ(got, 0u);
}

TEST_F(ReadTimeoutTest, WaitEventReportsInputAndEndsOnAMaskChange) {
    DWORD mask = 0;
    EXPECT_EQ(WaitEventCOM(port, &mask), 0) << "no events asked for";
    ASSERT_EQ(SetMaskCOM(port, EV_RXCHAR), 1);
    ASSERT_EQ(GetMaskCOM(port, &mask), 1);
    EXPECT_EQ(mask, EV_RXCHAR);

    peer.send({0x55});
    DWORD events = 0;
    ASSERT_EQ(WaitEventCOM(port, &events), 1);
    EXPECT_EQ(events, EV_RXCHAR);

    // The event only reported the byte. It is still queued and would end the next wait at once.
    PurgeCOM(port);
    std::atomic<bool> ended{false};
    // Stays 0 until the thread has given its ID. The test waits for that and for the blocked
    // state, so that the mask change meets a wait in progress.
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
        waiterId = testing::CurrentThreadId();
        // Starts non-zero, so the 0 checked below must have been written by the call.
        DWORD seen = 0xFFFF;
        WaitEventCOM(port, &seen);
        EXPECT_EQ(seen, 0u);
        ended = true;
    });
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return waiterId.load() != 0 && testing::ThreadIsBlocked(waiterId.load()); }));
    EXPECT_FALSE(ended) << "no input, no event: the wait goes on";
    // Setting a mask ends the wait in progress with no events reported, which releases the waiter
    // without any input.
    SetMaskCOM(port, EV_RXCHAR | EV_CTS);
    EXPECT_TRUE(testing::WaitUntil([&] { return ended.load(); }));
    waiter.join();
}

} // namespace
} // namespace kt
