// "Get All Devices Status": the listing and the status record, against a scripted
// controller that reports exact status bytes.

#include "scripted_peer.h"
#include "settings/main_window_status.h"

#include <gtest/gtest.h>

#include <bit>

namespace kt {
namespace {

using testing::ScriptedReply;

// Feeds ReadAllDevicesStatus exact replies over a scripted line and compares the returned lines
// and the MainWindowStatus record. The fixture's responder answers command 0x4A with three status
// bytes and 0x34 with a setpoint record, and leaves other commands unanswered; floatBytes and
// reply build those answers. The second test swaps in a silent responder after a good read, which
// shows what a failure clears in the record and what it keeps.
std::vector<std::uint8_t> floatBytes(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // The most significant byte goes first: 300.5f has the bits 0x43964000 and becomes 43 96 40
    // 00.
    return {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8),
            std::uint8_t(bits)};
}

ScriptedReply reply(std::vector<std::uint8_t> data) {
    ScriptedReply answer;
    answer.data = std::move(data);
    return answer;
}

class DevicesStatusTest : public ::testing::Test {
protected:
    // Bus byte 0x11, channel 1 absent (0x00), channel 2 present in PID mode, not running
    // (0x70); setpoint replies for channel 2 only.
    DevicesStatusTest()
        : peer([](const wake::Frame& request) -> std::optional<ScriptedReply> {
              // In 0x70 the bit 0x10 means present and the upper three bits are the mode: 0x70 >>
              // 5 = 3.
              if (request.command == 0x4A) return reply({0x11, 0x00, 0x70});
              if (request.command != 0x34) return std::nullopt;
              // The record opens with the channel index, taken from the end of the request. Two
              // floats and two single bytes follow, 11 bytes in all.
              std::vector<std::uint8_t> data = {request.data.back()};
              for (float v : {300.5f, 0.25f}) {
                  auto bytes = floatBytes(v);
                  data.insert(data.end(), bytes.begin(), bytes.end());
              }
              data.push_back(3);
              data.push_back(250);
              return reply(data);
          }) {
        protocol::PortSlot slot = protocol::OpenPortSlot(peer.portPath(), 115200, false);
        device.SetPortSlots(&slot, nullptr);
        device.SetAddress(1, 0x0200);
    }

    testing::ScriptedLine peer;
    // Declared after peer, so it is destroyed first, while the line it talks over still exists.
    protocol::TKT7200Adv device;
};

TEST_F(DevicesStatusTest, ListsTheBusAndBothChannels) {
    settings::MainWindowStatus status;
    const auto lines = settings::ReadAllDevicesStatus(device, status, false);
    const std::vector<std::string> expected = {
        "-------------------------------------------------",
        "Presence of devices on bus I2C:",
        "\t\tisEEPROM \t\t\t= 1",
        "\t\tisPCF8574DataLcd \t\t= 0",
        "\t\tisPCF8574CntrlLcd \t\t= 0",
        "\t\tisRTCDS1307 \t\t\t= 0",
        "\t\tisKT7207 \t\t\t= 1",
        "TEC1 channel status:",
        "\t\tRunning \t\t\t= 0",
        "\t\tTempInRange \t\t\t= 0",
        "\t\tHeating \t\t\t= 0",
        "\t\tChlPresent \t\t\t= 0",
        "\t\tRunPRG \t\t\t= 0",
        "\t\tMode \t\t\t\t= 0",
        "TEC2 channel status:",
        "\t\tRunning \t\t\t= 0",
        "\t\tTempInRange \t\t\t= 0",
        "\t\tHeating \t\t\t= 0",
        "\t\tChlPresent \t\t\t= 1",
        "\t\tRunPRG \t\t\t= 0",
        "\t\tMode \t\t\t\t= 3",
        "ChN:1; TSet:    300.50; dTSet:      0.25; d1:3; d2:250",
    };
    // The setpoint line counts channels from 0, so its ChN:1 is the channel headed TEC2. The
    // absent channel gets no such line.
    EXPECT_EQ(lines, expected);
    EXPECT_FLOAT_EQ(status.lastTSet[1], 300.5f);
    EXPECT_TRUE(status.bus.isKT7207);
}

TEST_F(DevicesStatusTest, QuietModeListsNothingAndAFailedReadClearsTheFlags) {
    settings::MainWindowStatus status;
    EXPECT_TRUE(settings::ReadAllDevicesStatus(device, status, true).empty());
    EXPECT_TRUE(status.channel[1].ChlPresent) << "the record is refreshed all the same";

    // The same status record is used again, so the values of the good read are there to be cleared
    // or kept.
    peer.setResponder([](const wake::Frame&) { return std::nullopt; });
    const auto lines = settings::ReadAllDevicesStatus(device, status, false);
    EXPECT_EQ(lines, std::vector<std::string>{"---------------------ERROR-----------------------"});
    EXPECT_FALSE(status.channel[1].ChlPresent);
    EXPECT_FLOAT_EQ(status.lastTSet[1], 300.5f) << "the setpoint read before is kept";
}

} // namespace
} // namespace kt
