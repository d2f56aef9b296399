// Telemetry records by command and from the free-running reader.

#include "protocol/telemetry_taker.h"
#include "pty_peer.h"
#include "scripted_device.h"
#include "serial/port_io.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AnswerWith;
using testing::ScriptedDevice;
using testing::WaitUntil;

// Follows telemetry records on both of their ways into the program. By command, ReadTelemetry
// fetches one binary record, cut up by the mask that SetTelemetryOutput kept. In free-running
// mode, StartFreeRunReader starts a thread that parses text lines from the second port slot, and
// TelemetryTaker objects collect the records, either every one or just the newest. Since that
// thread works on its own, the tests wait for its effects before they check or send more. This
// helper gives fields values that no reply carries, so that untouched ones can be recognised.
TelemetryRecord markedRecord() {
    TelemetryRecord record;
    record.tec1Voltage = record.tec2Current = record.setpoint1 = -7.0f;
    record.status2 = 0xEE;
    return record;
}

TEST(TelemetryTest, CommandRepliesCarryTheMaskedFieldsInWireOrder) {
    struct Case {
        std::uint16_t mask;
        Bytes reply;
        void (*check)(const TelemetryRecord&);
    };
    const Case cases[] = {
        {0x0021,
         {0x00, 0x00, 0x04, 0xD2, 0x41, 0xDC, 0x00, 0x00, 0x43, 0x96, 0x0C, 0xCD},
         [](const TelemetryRecord& r) {
             // The counter takes the first four bytes, 00 00 04 D2 or 1234, without a mask bit.
             // Then 0x0001 gives 41 DC 00 00, which is 27.5, and 0x0020 gives 43 96 0C CD, about
             // 300.1.
             EXPECT_EQ(r.counter, 1234);
             EXPECT_EQ(r.supplyVoltage, 27.5f);
             EXPECT_FLOAT_EQ(r.tec1Temperature, 300.1f);
             // Fields outside the mask keep their markers: a record is filled in, not replaced.
             EXPECT_EQ(r.tec1Voltage, -7.0f);
             EXPECT_EQ(r.setpoint1, -7.0f);
             EXPECT_EQ(r.status2, 0xEE);
         }},
        {0x3300,
         {0x00, 0x00, 0x00, 0x0A, 0x70, 0x10, 0x43, 0x96, 0x00, 0x00, 0x43, 0x91, 0x13, 0x33},
         [](const TelemetryRecord& r) {
             // Mask 0x3300 picks two single status bytes, 70 and 10, and two setpoints of four
             // bytes: 43 96 00 00 is 300.0 and 43 91 13 33 is about 290.15.
             EXPECT_EQ(r.counter, 10);
             EXPECT_EQ(r.status1, 0x70);
             EXPECT_EQ(r.status2, 0x10);
             EXPECT_EQ(r.setpoint1, 300.0f);
             EXPECT_FLOAT_EQ(r.setpoint2, 290.15f);
             EXPECT_EQ(r.tec2Current, -7.0f);
         }},
    };
    for (const Case& c : cases) {
        ScriptedDevice line(AnswerWith(c.reply));
        // Has to come before the read, because a reply does not say which fields it holds; the
        // mask kept here decides how its bytes are cut up.
        ASSERT_TRUE(line.device.SetTelemetryOutput(50, c.mask));
        ManualResetEvent arrived;
        line.device.SetTelemetryReadyEvent(&arrived);
        TelemetryRecord record = markedRecord();
        ASSERT_TRUE(line.device.ReadTelemetry(record)) << std::hex << c.mask;
        c.check(record);
        EXPECT_EQ(record.flags, 0);
        EXPECT_TRUE(arrived.IsSet());
    }
}

TEST(TelemetryTest, NoReadyDataLeavesTheRecordButTheFlagWord) {
    ScriptedDevice line(AnswerWith({}, kStatusNoTelemetry));
    // This request gets the same status as the read, but the mask is kept before sending and so is
    // in place anyway.
    line.device.SetTelemetryOutput(50, 0x3321);
    ManualResetEvent arrived;
    line.device.SetTelemetryReadyEvent(&arrived);
    TelemetryRecord record = markedRecord();
    EXPECT_FALSE(line.device.ReadTelemetry(record));
    EXPECT_EQ(record.flags, kStatusNoTelemetry);
    EXPECT_EQ(record.setpoint1, -7.0f);
    // The event stands for a record that arrived, so a reply without data must not set it.
    EXPECT_FALSE(arrived.IsSet());
}

// The controller object reading free-running lines that the test writes.
struct FreeRunLine {
    FreeRunLine() {
        PortSlot slot = OpenPortSlot(peer.portPath(), 115200, false);
        device.SetPortSlots(nullptr, &slot);
        device.SetTelemetryOutput(1, 0x0021); // no command port: only the mask is kept
    }
    // Declared before the device and so destroyed after it: a reader still running ends while the
    // peer's side of the line exists.
    testing::PtyPeer peer;
    TKT7200Adv device;
};

TEST(TelemetryTest, FreeRunningReaderHandsOverEachLine) {
    FreeRunLine line;
    TelemetryTaker every(line.device, RecordRule::Every);
    ASSERT_TRUE(line.device.StartFreeRunReader());
    EXPECT_TRUE(line.device.GetPortSlot(1).open);
    EXPECT_TRUE(line.device.FreeRunMode());
    // The first piece has a semicolon but no line feed before it, so it is not a line, and one
    // record comes out of this text.
    const std::string text = "garbage 1 2;\n1234 27.5 300.10;";
    line.peer.send(Bytes(text.begin(), text.end()));

    TelemetryRecord record = markedRecord();
    ASSERT_TRUE(WaitUntil([&] { return every.Take(record); }));
    EXPECT_EQ(record.counter, 1234);
    EXPECT_EQ(record.supplyVoltage, 27.5f);
    EXPECT_FLOAT_EQ(record.tec1Temperature, 300.10f);
    EXPECT_EQ(record.setpoint1, 0.0f); // the reader's whole record replaces the caller's
    // Taking the only waiting line also resets the event.
    EXPECT_FALSE(line.device.FreeRunDataReady().IsSet());

    // Nothing new: false, and the record stays as it was.
    record.counter = 99;
    EXPECT_FALSE(every.Take(record));
    EXPECT_EQ(record.counter, 99);
}

// Gives the reader the time to take what the peer sent: until the bytes were seen waiting
// and are gone, or a while when they went too fast to be seen.
void LetTheReaderTakeIt(TKT7200Adv& device) {
    bool seen = false;
    WaitUntil(
        [&] {
            DWORD queued = 0;
            serial::queuedInput(device.GetPortSlot(1).handle, queued);
            // Remembers that bytes were once seen waiting, because a queue that is empty before
            // they arrive looks the same as one that has been emptied.
            seen = seen || queued > 0;
            return seen && queued == 0;
        },
        std::chrono::milliseconds(500));
}

TEST(TelemetryTest, StoppingWithoutWaitKeepsTheThreadButDropsWhatArrives) {
    FreeRunLine line;
    ASSERT_TRUE(line.device.StartFreeRunReader());
    line.peer.send(Bytes{'\n', '5', ' ', '1', ';'});
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunDataReady().IsSet(); }));
    // With false the call does not wait for the thread to end. The device still leaves
    // free-running mode at once and clears the ready event.
    line.device.StopFreeRunReader(false);
    EXPECT_FALSE(line.device.FreeRunMode());
    EXPECT_FALSE(line.device.ReaderActive());
    EXPECT_FALSE(line.device.FreeRunDataReady().IsSet()) << "nobody waits for the old lines";

    // The thread still drains the port while telemetry goes by command again, but a line
    // of an output nobody asked for any more is not read into the record.
    const std::string late = "\n55 24.0 290.0;";
    line.peer.send(Bytes(late.begin(), late.end()));
    LetTheReaderTakeIt(line.device);
    line.device.StopFreeRunReader(true); // whatever the thread had read, it has handled
    // Still 5 and not 55: the late line was read from the port but did not reach the record.
    EXPECT_EQ(line.device.FreeRunRecord().counter, 5);
    EXPECT_FALSE(line.device.FreeRunDataReady().IsSet());
}

TEST(TelemetryTest, ARestartHandsOutNothingOld) {
    FreeRunLine line;
    ASSERT_TRUE(line.device.StartFreeRunReader());
    const std::string old = "\n1 1.0;\n2 2.0;";
    line.peer.send(Bytes(old.begin(), old.end()));
    // Both old lines are parsed but nobody has taken them, so there is something that the restart
    // could wrongly hand out.
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunRecord().counter == 2; }));
    line.device.StopFreeRunReader(false);
    EXPECT_TRUE(line.device.StartFreeRunReader()) << "the running thread is taken again";
    TelemetryTaker every(line.device, RecordRule::Every);
    TelemetryTaker newest(line.device, RecordRule::Newest);
    TelemetryRecord record;
    EXPECT_FALSE(every.Take(record));
    EXPECT_FALSE(newest.Take(record));
    const std::string fresh = "\n56 24.5 291.0;";
    line.peer.send(Bytes(fresh.begin(), fresh.end()));
    ASSERT_TRUE(WaitUntil([&] { return every.Take(record); }));
    EXPECT_EQ(record.counter, 56);
    // The other taker has already had this line, and it is still here for this one: each taker
    // keeps its own place.
    ASSERT_TRUE(newest.Take(record));
    EXPECT_EQ(record.counter, 56);
}

TEST(TelemetryTest, ATakerOfTheNewestLeavesEveryLineToTheTakerOfEveryLine) {
    FreeRunLine line;
    ASSERT_TRUE(line.device.StartFreeRunReader());
    const std::string old = "\n1 1.0;";
    line.peer.send(Bytes(old.begin(), old.end()));
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunRecord().counter == 1; }));
    TelemetryTaker every(line.device, RecordRule::Every);
    TelemetryTaker newest(line.device, RecordRule::Newest);
    newest.SkipParsed(); // line 1 came before this taker started

    TelemetryRecord record;
    EXPECT_FALSE(newest.Take(record));
    const std::string three = "\n2 2.0;\n3 3.0;\n4 4.0;";
    line.peer.send(Bytes(three.begin(), three.end()));
    // Waits until all three lines are parsed; taking earlier could return 2 or 3 as the newest.
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunRecord().counter == 4; }));
    ASSERT_TRUE(newest.Take(record));
    EXPECT_EQ(record.counter, 4);
    EXPECT_FALSE(newest.Take(record)) << "the same line is not handed out twice";
    // The other taker's jump removed nothing: all four lines come in order, each once.
    for (const int counter : {1, 2, 3, 4}) {
        ASSERT_TRUE(every.Take(record)) << counter;
        EXPECT_EQ(record.counter, counter);
    }
    EXPECT_FALSE(every.Take(record));

    // Lines of an output since reconfigured are nobody's.
    const std::string five = "\n5 5.0;";
    line.peer.send(Bytes(five.begin(), five.end()));
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunRecord().counter == 5; }));
    line.device.SetTelemetryOutput(1, 0x0001);
    EXPECT_FALSE(newest.Take(record));
    EXPECT_FALSE(every.Take(record));

    // A taker of the newest may wait for the next line instead of polling.
    auto waited = std::async(std::launch::async, [&] {
        TelemetryRecord next;
        // Blocks until a line comes or 20 seconds have passed. The -1 is no counter sent here, so
        // a timeout shows up as a failed comparison with 7.
        return newest.Take(next, std::chrono::seconds(20)) ? next.counter : -1;
    });
    const std::string seven = "\n7 7.0;";
    // It does not matter whether the other thread is already waiting: a line parsed before its
    // Take counts as new to this taker as well.
    line.peer.send(Bytes(seven.begin(), seven.end()));
    EXPECT_EQ(waited.get(), 7);
}

TEST(TelemetryTest, ClosingThePortsOrDestroyingTheObjectEndsTheReader) {
    FreeRunLine line;
    ASSERT_TRUE(line.device.StartFreeRunReader());
    EXPECT_TRUE(line.device.CloseAllPorts());
    EXPECT_FALSE(line.device.ReaderActive());
    EXPECT_EQ(line.device.GetPortSlot(1).handle, nullptr);
    EXPECT_FALSE(line.device.StartFreeRunReader()); // no port any more

    // An object destroyed with its reader running, lines still arriving.
    testing::PtyPeer peer;
    {
        // Lives in the inner block, so its destructor runs with the reader still active and the
        // peer still open.
        TKT7200Adv device;
        PortSlot slot = OpenPortSlot(peer.portPath(), 115200, false);
        device.SetPortSlots(nullptr, &slot);
        device.SetTelemetryOutput(1, 0x0001);
        ASSERT_TRUE(device.StartFreeRunReader());
        const std::string text = "\n1 2.0;\n2 3.0;";
        peer.send(Bytes(text.begin(), text.end()));
        ASSERT_TRUE(WaitUntil([&] { return device.FreeRunRecord().counter == 2; }));
    }
    // Getting here is the check: a destructor that never got its reader thread to end would not
    // return.
    SUCCEED();
}

TEST(TelemetryTest, TheReaderNoticesAHangUpAndTheObjectStillCloses) {
    FreeRunLine line;
    ASSERT_TRUE(line.device.StartFreeRunReader());
    line.peer.send(Bytes{'\n', '7', ' ', '1', ';'});
    ASSERT_TRUE(WaitUntil([&] { return line.device.FreeRunRecord().counter == 7; }));
    // Checked while lines still come through, so that the loss seen below is due to the hang-up.
    EXPECT_FALSE(line.device.PortLost());
    line.peer.hangUp();
    EXPECT_TRUE(WaitUntil([&] { return line.device.PortLost(); }));
    // Closing succeeds on a lost port as well and clears its slot, so a caller can clean up in the
    // usual way.
    EXPECT_TRUE(line.device.CloseAllPorts());
    EXPECT_EQ(line.device.GetPortSlot(1).handle, nullptr);
}

TEST(TelemetryTest, VirtualControllerServesBothInterfaces) {
    sim::SimOptions options;
    options.speed = 5;
    testing::SimConnection sim(options);
    TKT7200Adv& device = sim.device;
    ASSERT_TRUE(device.SetRegulationMode(0, kModePid, 300.0f, 2));

    // Command interface.
    ASSERT_TRUE(device.SetTelemetryOutput(5, 0x3321));
    TelemetryRecord first, second;
    // ReadTelemetry returns false as long as the controller has no new record, so it is repeated
    // until one is there.
    ASSERT_TRUE(WaitUntil([&] { return device.ReadTelemetry(first); }));
    ASSERT_TRUE(WaitUntil([&] { return device.ReadTelemetry(second); }));
    EXPECT_GT(second.counter, first.counter);
    EXPECT_EQ(second.status1 >> kChModeShift, kModePid);
    EXPECT_TRUE(second.status1 & kChPresent);
    // The 300.0 set for channel 0 above arrives as setpoint1, and that channel's state as status1.
    EXPECT_EQ(second.setpoint1, 300.0f);
    EXPECT_GT(second.supplyVoltage, 20.0f);
    EXPECT_GT(second.tec1Temperature, 298.0f);

    // Non-command interface, with the free-running bit in the mask.
    PortSlot slot = OpenPortSlot(sim.server.freeRunPortPath(), 115200, false);
    ASSERT_NE(slot.handle, nullptr);
    // The null first argument leaves the command port in place, and SetTelemetryOutput below still
    // needs it.
    device.SetPortSlots(nullptr, &slot);
    ASSERT_TRUE(device.StartFreeRunReader());
    // The mask is 0xB721: the fields of 0x3321 as before, plus 0x0400 for the flag word, which a
    // text line carries as a token, and 0x8000 for free running.
    ASSERT_TRUE(device.SetTelemetryOutput(2, 0xB700 | 0x0021));
    TelemetryTaker newest(device, RecordRule::Newest);
    TelemetryRecord line;
    // Lines are taken and dropped until one carries the setpoint, so an early line without it does
    // not fail the test.
    ASSERT_TRUE(WaitUntil([&] { return newest.Take(line) && line.setpoint1 == 300.0f; }));
    EXPECT_EQ(line.status1 >> kChModeShift, kModePid);
    // The two temperatures were measured at different moments, hence the wide tolerance.
    EXPECT_NEAR(line.tec1Temperature, second.tec1Temperature, 3.0);
    EXPECT_GT(line.supplyVoltage, 20.0f);
    EXPECT_EQ(line.flags, 0);
    // Goes out over the command port, so the output is set to no fields before the free-running
    // port closes.
    device.SetTelemetryOutput(10, 0);
    device.CloseFreeRunPort();
}

} // namespace
} // namespace kt::protocol
