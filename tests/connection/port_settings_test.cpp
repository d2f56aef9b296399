// Per-port settings in the settings file.

#include "common/ini_file.h"
#include "connection/port_settings.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kt {
namespace {

// Covers the settings file at two levels: port records and values going through the settings
// store, and the parsing and saving done by IniFile. Each test starts and ends without its file,
// so leftovers of a broken run cannot count as stored settings. What one store saved is read back
// through a second one on the same path, which shows that it went through the file. Loading tells
// failure by its return value and leaves the caller's records untouched.
class PortSettingsTest : public ::testing::Test {
protected:
    // One file per test: ctest runs the tests of this suite side by side.
    std::string path = ::kt::testing::TempPath(
                           std::string("port-settings-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini")
                           .string();
    void SetUp() override { std::filesystem::remove(path); }
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(PortSettingsTest, RecordsAndValuesRoundTrip) {
    common::IniSettingsStore store(path);
    // The braces zero whatever is not set below, which the byte-for-byte comparison after loading
    // relies on.
    serial::LineRecords records{};
    records.lineSettings.DCBlength = sizeof(DCB);
    records.lineSettings.BaudRate = 57600;
    records.lineSettings.fBinary = 1;
    records.lineSettings.fRtsControl = RTS_CONTROL_TOGGLE;
    // Values at the edges: 0x10001 sets bits 0 and 16, 0xC0 sets the top bit of a char, and
    // 0xFFFFFFFF fills 32 bits. A bit cut off or a sign extended on the way shows up in the
    // comparison.
    records.lineSettings.fDummy2 = 0x10001;
    records.lineSettings.XonChar = static_cast<char>(0xC0);
    records.timeouts = {1, 2, 3, 4, 0xFFFFFFFF};
    std::string error;
    // The four values are address, extended address, WAKE mode and the command interface flag, in
    // that order.
    ASSERT_TRUE(connection::SavePortSettings(store, "COM3", records, {5, 0x0300, 1, 1}, error))
        << error;
    ASSERT_TRUE(connection::SavePortSettings(store, "COM4", records, {0, 0x0200, 0, 0}, error))
        << error;

    common::IniSettingsStore reopened(path);
    serial::LineRecords loaded{};
    ASSERT_TRUE(connection::LoadPortSettings(reopened, "COM3", loaded));
    EXPECT_EQ(std::memcmp(&loaded, &records, sizeof records), 0);
    const connection::PortSettingValues values =
        connection::LoadPortSettingValues(reopened, "COM3");
    EXPECT_EQ(values.devAddress, 5);
    EXPECT_EQ(values.devAdvAddress, 0x0300);
    EXPECT_EQ(values.wakeMode, 1);
    EXPECT_EQ(values.commandInterface, 1);
    EXPECT_EQ(connection::LastCommandPort(reopened), "COM3") << "COM4 was not a command interface";

    EXPECT_FALSE(connection::LoadPortSettings(reopened, "COM9", loaded)) << "never saved";
}

TEST_F(PortSettingsTest, DamagedValuesAreNotLoaded) {
    {
        // The inner block closes the stream, so the text is on disk before the store opens the
        // file.
        std::ofstream out(path);
        // COM1 has valid hex that is too short, two bytes and one byte. COM2 has a dword where hex
        // is expected, and zz, which is no hex at all.
        out << "[SerialPorts/COM1]\ndcb=hex:1C00\ncommtimeouts=hex:00\n"
               "[SerialPorts/COM2]\ndcb=dword:28\ncommtimeouts=hex:zz\n"
               "garbage line\n";
    }
    common::IniSettingsStore store(path);
    serial::LineRecords records{};
    records.lineSettings.BaudRate = 1234;
    EXPECT_FALSE(connection::LoadPortSettings(store, "COM1", records)) << "too short";
    EXPECT_FALSE(connection::LoadPortSettings(store, "COM2", records)) << "wrong type, not hex";
    EXPECT_EQ(records.lineSettings.BaudRate, 1234u) << "a failed load changes nothing";
    // A value missing from the section falls back to its default, here 0x0200.
    EXPECT_EQ(connection::LoadPortSettingValues(store, "COM2").devAdvAddress, 0x0200);
}

TEST_F(PortSettingsTest, IniFileKeepsOrderAndIgnoresCase) {
    common::IniFile ini;
    ini.Parse("[B]\nx=1\n[a]\nY = two words \nz\n[b]\nx=2\nq=\"quoted\"\n");
    // [b] continues [B] instead of opening a third section, and the first spelling is kept.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"B", "a"}));
    EXPECT_EQ(ini.Value("A", "y").value_or(""), "two words");
    EXPECT_EQ(ini.Value("B", "x").value_or(""), "1") << "the first of two counts";
    EXPECT_EQ(ini.Warnings().size(), 1u);
    // Set finds the existing x in spite of the other case and replaces it. The line break becomes
    // a space, since a raw one would make "next" a line of its own in the file.
    ini.Set("b", "X", "3\nnext");
    EXPECT_EQ(ini.Value("B", "x").value_or(""), "3 next") << "a value stays on one line";
    std::string error;
    ASSERT_TRUE(ini.Save(path, error)) << error;
    common::IniFile loaded;
    ASSERT_TRUE(loaded.Load(path, error)) << error;
    EXPECT_EQ(loaded.Text(), ini.Text());
    ini.Set("a", "quoted", "\"kept\"");
    ASSERT_TRUE(ini.Save(path, error));
    ASSERT_TRUE(loaded.Load(path, error));
    EXPECT_EQ(loaded.Value("a", "quoted").value_or(""), "\"kept\"")
        << "quotes survive a round trip";
    // A finished save must leave no .tmp file beside the settings.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    EXPECT_FALSE(ini.Save("/nonexistent-folder/settings.ini", error));
    EXPECT_NE(error.find("/nonexistent-folder/settings.ini"), std::string::npos);
}

} // namespace
} // namespace kt
