// Backup and restore of the parameter image against the virtual controller.

#include "common/atomic_file.h"
#include "connection/port_discovery.h"
#include "flash/flash_backup.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kt::flash {
namespace {

namespace fs = std::filesystem;
using protocol::kGeneration333;
using protocol::kGeneration334;

// A temporary folder for one test, removed with all its files at the end of the scope. The process
// id and the test name keep parallel runs apart.
struct Folder {
    Folder() {
        path = fs::temp_directory_path() /
               ("kt7200-flash-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// A virtual controller with the given firmware and serial number, together with the device object
// that talks to it. Two of them with the same serial number stand for the same controller,
// whatever their firmware.
struct Controller {
    explicit Controller(std::uint16_t firmware, std::int16_t serial = 1234)
        : sim([&] {
              // The options go into the constructor of the connection, so they are filled in a
              // lambda that runs inside the initialiser list.
              sim::SimOptions options;
              options.firmware = firmware;
              options.serialNumber = serial;
              return options;
          }()) {
        protocol::BusStatus bus;
        protocol::ChannelStatus ch1, ch2;
        // Lets the device object learn the firmware version and serial number of its controller
        // before a test starts a backup or restore.
        EXPECT_TRUE(sim.device.Identify(bus, ch1, ch2));
    }
    // Gives minimum, maximum and time of a channel as one array, so a test can compare them in a
    // single check; the time is converted to float for that.
    std::array<float, 3> limits(std::uint8_t ch) {
        float tmin = 0, tmax = 0;
        std::uint8_t time = 0;
        EXPECT_TRUE(sim.device.ReadTemperatureLimits(ch, tmin, tmax, time));
        return {tmin, tmax, float(time)};
    }
    std::array<float, 3> pid(std::uint8_t ch) {
        float kp = 0, ki = 0, kd = 0;
        EXPECT_TRUE(sim.device.ReadPidCoefficients(ch, kp, ki, kd));
        return {kp, ki, kd};
    }
    testing::SimConnection sim;
};

std::string fileText(const fs::path& path) {
    std::string text, error;
    EXPECT_TRUE(common::ReadWholeFile(path, text, error)) << error;
    return text;
}

// Passed where the identity question must not come up. It fails the test if called, and its "no"
// keeps the restore from going on.
const ConfirmForeignDevice kNeverAsked = [] {
    ADD_FAILURE() << "the identification question came up";
    return false;
};

TEST(FlashBackupTest, ABackupRestoredAfterAChangeGivesBackTheSettings) {
    Folder folder;
    Controller c(334);
    const fs::path file = folder.path / "KT7200.txt";
    // Limits come from channel 0 and PID values from channel 1, so the round trip covers both
    // kinds of setting and both channels.
    const auto limits = c.limits(0);
    const auto pid = c.pid(1);

    const FlashResult backup = BackupFlash(c.sim.device, file);
    ASSERT_TRUE(backup.ok()) << backup.message;
    EXPECT_EQ(backup.message, kBackupDone);
    EXPECT_EQ(fileText(file), backup.dumps.Get(kGeneration334));
    // A generation 334 dump has 552 characters, four more than the 548 of generation 333.
    EXPECT_EQ(fileText(file).size(), 552u);

    ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 260.0f, 330.0f, 3));
    ASSERT_TRUE(c.sim.device.WritePidCoefficients(1, 2.0f, 0.2f, 0.02f));
    // Makes sure the change took effect; otherwise the later comparison would hold even if the
    // restore did nothing.
    ASSERT_NE(c.limits(0), limits);

    const FlashResult restore = RestoreFlash(c.sim.device, file, kNeverAsked);
    ASSERT_TRUE(restore.ok()) << restore.message
                              << (restore.warnings.empty() ? "" : restore.warnings.back());
    EXPECT_EQ(restore.message, kRestoreDone);
    EXPECT_EQ(restore.address, 1);
    EXPECT_EQ(c.limits(0), limits);
    EXPECT_EQ(c.pid(1), pid);
}

TEST(FlashBackupTest, ADumpInLowerCaseIsRestoredAsTheSameController) {
    Folder folder;
    Controller c(334);
    const fs::path file = folder.path / "lower.txt";
    const auto limits = c.limits(0);
    ASSERT_TRUE(BackupFlash(c.sim.device, file).ok());
    std::string text = fileText(file);
    for (char& digit : text)
        digit = char(std::tolower(static_cast<unsigned char>(digit)));
    // Without letters in the dump, lower case would change nothing and the test would prove
    // nothing.
    ASSERT_NE(text, fileText(file)) << "the dump holds letters";
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(file, text, error)) << error;
    ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 260.0f, 330.0f, 3));

    // The identity is compared without regard to case too, or the question would come up here and
    // fail the test.
    const FlashResult restore = RestoreFlash(c.sim.device, file, kNeverAsked);
    EXPECT_TRUE(restore.ok()) << restore.message;
    EXPECT_EQ(restore.message, kRestoreDone);
    EXPECT_EQ(c.limits(0), limits);
}

TEST(FlashBackupTest, ABackupOverALongerFileLeavesExactlyTheDump) {
    Folder folder;
    Controller c(333);
    const fs::path file = folder.path / "old.flash";
    // The file starts longer than any dump. Overwriting it in place without cutting it would leave
    // 2000 - 548 = 1452 old characters behind the new text.
    std::ofstream(file) << std::string(2000, 'x');
    ASSERT_TRUE(BackupFlash(c.sim.device, file).ok());
    const std::string text = fileText(file);
    EXPECT_EQ(text.size(), 548u);
    EXPECT_EQ(text.substr(0, 4), "0110");
    EXPECT_TRUE(protocol::CheckDump(text, kGeneration333).ok());
}

TEST(FlashBackupTest, ABadFileIsRefusedBeforeTheControllerIsAskedAnything) {
    Folder folder;
    Controller c(334);
    const fs::path good = folder.path / "good.txt";
    ASSERT_TRUE(BackupFlash(c.sim.device, good).ok());
    const std::string dump = fileText(good);
    std::string badChecksum = dump;
    // Picks a digit that is sure to differ from the one there, so the last two characters no
    // longer fit the rest.
    badChecksum[550] = badChecksum[550] == '0' ? '1' : '0';
    // Another controller's file with a broken checksum must not reach the identity question.
    std::string foreignBroken = dump;
    // Changes four characters without adapting the checksum, so the file looks like another
    // controller's and is damaged as well.
    foreignBroken.replace(6, 4, "4142");
    std::string binary(552, '\0');
    // 37 is odd, so the 552 bytes run through all 256 byte values, far beyond the characters a
    // dump is made of.
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37 + 11);

    // In order: an empty file, binary data, a dump short of its last two characters, a 334 dump
    // with the opening of a 333 one, a wrong checksum, and a damaged file that looks foreign.
    for (const std::string& text : {std::string(), binary, dump.substr(0, 550),
                                    "0110" + dump.substr(4), badChecksum, foreignBroken}) {
        const fs::path file = folder.path / "bad.txt";
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomically(file, text, error));
        ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 255.0f, 335.0f, 5));
        // Taken after the write above, which is itself served as frames, so from here on the count
        // may not move at all.
        const std::uint64_t frames = c.sim.server.framesServed();
        const FlashResult result = RestoreFlash(c.sim.device, file, kNeverAsked);
        EXPECT_EQ(result.outcome, FlashOutcome::Rejected) << result.message;
        EXPECT_EQ(result.message, kRestoreWrong);
        // Must come before the limits are read, since that read talks to the controller and raises
        // the count.
        EXPECT_EQ(c.sim.server.framesServed(), frames);
        EXPECT_EQ(c.limits(0), (std::array<float, 3>{255.0f, 335.0f, 5.0f}));
    }
}

TEST(FlashBackupTest, ADumpSavedByATextEditorIsRestored) {
    Folder folder;
    Controller c(334);
    const fs::path file = folder.path / "edited.txt";
    ASSERT_TRUE(BackupFlash(c.sim.device, file).ok());
    const std::string dump = fileText(file);
    const auto limits = c.limits(0);
    // A final newline, a Windows line end, and a UTF-8 byte order mark in front are what editors
    // commonly add; the dump between them is unchanged.
    for (const std::string& text : {dump + "\n", dump + "\r\n", "\xEF\xBB\xBF" + dump + "\r\n"}) {
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomically(file, text, error));
        ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 260.0f, 330.0f, 3));
        const FlashResult restore = RestoreFlash(c.sim.device, file, kNeverAsked);
        EXPECT_TRUE(restore.ok()) << restore.message;
        EXPECT_EQ(c.limits(0), limits);
    }
}

TEST(FlashBackupTest, AFileNoDumpReachesIsRefusedAsTooLargeBeforeItIsRead) {
    Folder folder;
    Controller c(334);
    const fs::path file = folder.path / "huge.txt";
    // 4 << 20 is 4194304 characters, all of them valid digits, so only the size can be the reason
    // for refusing the file.
    std::ofstream(file) << std::string(4 << 20, '0');
    const std::uint64_t frames = c.sim.server.framesServed();
    const FlashResult result = RestoreFlash(c.sim.device, file, kNeverAsked);
    // FileError and not Rejected: the size is checked before the content is judged as a dump.
    EXPECT_EQ(result.outcome, FlashOutcome::FileError);
    EXPECT_NE(result.message.find("too large"), std::string::npos) << result.message;
    EXPECT_EQ(c.sim.server.framesServed(), frames);
}

TEST(FlashBackupTest, AFailedReadOfTheControllersOwnImageIsSaidAsSuch) {
    Folder folder;
    const fs::path file = folder.path / "mine333.txt";
    {
        Controller older(333);
        // The file is a sound generation 333 dump with the same serial number, so the failure
        // further down cannot come from the file.
        ASSERT_TRUE(BackupFlash(older.sim.device, file).ok());
    }
    Controller c(334);
    ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 255.0f, 335.0f, 5));
    // Read as a generation-333 dump, the controller's 552 characters never make a sound one.
    c.sim.device.SetFirmwareVersion(333);
    // A restore also reads the controller's present image. With the device object set to 333 that
    // read fails, and the restore ends before it writes.
    const FlashResult result = RestoreFlash(c.sim.device, file, kNeverAsked);
    EXPECT_EQ(result.outcome, FlashOutcome::BadDump);
    EXPECT_EQ(result.message.rfind("the controller's own image could not be read", 0), 0u)
        << result.message;
    // The real version is set back before the limits are read, which then show that the settings
    // were left alone.
    c.sim.device.SetFirmwareVersion(334);
    EXPECT_EQ(c.limits(0), (std::array<float, 3>{255.0f, 335.0f, 5.0f}));
}

TEST(FlashBackupTest, AnOlderGenerationsFileIsConvertedBeforeItIsWritten) {
    Folder folder;
    const fs::path file = folder.path / "older.txt";
    std::array<float, 3> limits;
    {
        // Both controllers use the default serial number 1234, so the file counts as the new
        // controller's own and no question is asked. The block ends the older one before the newer
        // one starts.
        Controller older(333);
        ASSERT_TRUE(older.sim.device.WriteTemperatureLimits(1, 245.0f, 345.0f, 8));
        limits = older.limits(1);
        ASSERT_TRUE(BackupFlash(older.sim.device, file).ok());
    }
    Controller newer(334);
    const FlashResult result = RestoreFlash(newer.sim.device, file, kNeverAsked);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.generation, kGeneration334);
    EXPECT_EQ(result.dumps.Get(kGeneration334)->size(), 552u);
    EXPECT_EQ(newer.limits(1), limits);
    // Checks the image handed back in the result as well as the controller, so the conversion and
    // the write are both covered.
    EXPECT_EQ(result.dumps.Image(kGeneration334).limits[1].min, 245.0f);
}

TEST(FlashBackupTest, AFileFromAnotherControllerNeedsTheUsersYes) {
    Folder folder;
    const fs::path file = folder.path / "other.txt";
    {
        // The serial number 999 against the default 1234 makes the file foreign to the controller
        // below.
        Controller other(334, 999);
        ASSERT_TRUE(other.sim.device.WriteTemperatureLimits(0, 240.0f, 350.0f, 6));
        ASSERT_TRUE(BackupFlash(other.sim.device, file).ok());
    }
    Controller c(334);
    const auto limits = c.limits(0);
    int asked = 0;
    // The answer "no" ends the restore as Refused with the limits untouched, and the question is
    // asked exactly once.
    FlashResult result = RestoreFlash(c.sim.device, file, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.outcome, FlashOutcome::Refused);
    EXPECT_EQ(c.limits(0), limits);

    // The same file and controller with the answer "yes" now take over the other controller's
    // limits.
    result = RestoreFlash(c.sim.device, file, [&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(c.limits(0), (std::array<float, 3>{240.0f, 350.0f, 6.0f}));
}

// Asks the controller itself for its serial number, while SerialNumber() gives what the device
// object remembers.
std::int16_t serialOf(Controller& c) {
    std::int16_t serial = 0;
    EXPECT_TRUE(c.sim.device.ReadSerialNumber(serial));
    return serial;
}

TEST(FlashBackupTest, AnotherControllersFileKeepsTheIdentityUnlessTheUserCopiesIt) {
    Folder folder;
    const fs::path file = folder.path / "other.txt";
    {
        Controller other(334, 999);
        ASSERT_TRUE(BackupFlash(other.sim.device, file).ok());
    }
    const auto yes = [] { return true; };
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "kept");
        // A new controller for each round, because a copied identity would make the file its own
        // in the next one.
        Controller c(334);
        int offered = 0;
        // The first callback agrees to the foreign file. The second gets both identities and
        // decides whether the file's replaces the controller's own: true gives serial number 999,
        // false keeps 1234. In both cases the settings are restored.
        const FlashResult result = RestoreFlash(
            c.sim.device, file, yes, [&](const DumpIdentity& fromFile, const DumpIdentity& own) {
                ++offered;
                EXPECT_EQ(fromFile.Describe(), "\"KT7200 #S999\" (S/N 999)");
                EXPECT_EQ(own.Describe(), "\"KT7200 #S1234\" (S/N 1234)");
                return copy;
            });
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(offered, 1);
        const std::int16_t serial = copy ? 999 : 1234;
        EXPECT_EQ(serialOf(c), serial);
        // The info text carries the serial number too, so it must follow the same choice: "KT7200
        // #S999" or "KT7200 #S1234".
        EXPECT_EQ(result.dumps.Image(kGeneration334).InfoText(),
                  "KT7200 #S" + std::to_string(serial));
        // The controller object knows the controller as the image left it.
        EXPECT_TRUE(result.identifiedAgain);
        // After the restore the controller is identified again, so the remembered serial number
        // and info text match the new image without a reconnect.
        EXPECT_EQ(c.sim.device.SerialNumber(), serial);
        EXPECT_NE(c.sim.device.deviceInfo.find("#S" + std::to_string(serial)), std::string::npos)
            << c.sim.device.deviceInfo;
    }
}

TEST(FlashBackupTest, ABackupOfThisControllerOnTheOtherGenerationKeepsItsIdentity) {
    // Runs the conversion in both directions, since an upgrade and a downgrade of the firmware
    // both have to recognise the file as the controller's own.
    for (const auto& [from, to] : {std::pair(333, 334), std::pair(334, 333)}) {
        SCOPED_TRACE(std::to_string(from) + " into " + std::to_string(to));
        Folder folder;
        const fs::path file = folder.path / "mine.txt";
        {
            Controller before(std::uint16_t(from), 4321);
            ASSERT_TRUE(before.sim.device.WriteTemperatureLimits(1, 245.0f, 345.0f, 8));
            ASSERT_TRUE(BackupFlash(before.sim.device, file).ok());
        }
        Controller after(std::uint16_t(to), 4321);
        // With serial number 4321 on both sides the question must not come up, even though the
        // file is of the other generation.
        const FlashResult result = RestoreFlash(after.sim.device, file, kNeverAsked);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.dumps.Image(to).InfoText(), "KT7200 #S4321");
        // The serial number is read back only from generation 334; for 333 the info text above
        // carries the check.
        if (to == kGeneration334) {
            EXPECT_EQ(serialOf(after), 4321);
        }
        EXPECT_EQ(after.limits(1), (std::array<float, 3>{245.0f, 345.0f, 8.0f}));
    }
}

TEST(FlashBackupTest, LoadingAFileGivesItsDumpsWithoutWriting) {
    Folder folder;
    Controller c(334);
    const fs::path file = folder.path / "view.txt";
    ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 250.0f, 330.0f, 3));
    ASSERT_TRUE(BackupFlash(c.sim.device, file).ok());
    // The controller now differs from the file in all three values, so the checks below can tell
    // which of the two they see.
    ASSERT_TRUE(c.sim.device.WriteTemperatureLimits(0, 260.0f, 320.0f, 4));
    const FlashResult loaded = LoadFlashFile(c.sim.device, file, kNeverAsked);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    EXPECT_EQ(loaded.dumps.Image(kGeneration334).limits[0].min, 250.0f);
    // Loading uses the connection but leaves the controller's settings as they were.
    EXPECT_EQ(c.limits(0), (std::array<float, 3>{260.0f, 320.0f, 4.0f}));
}

TEST(FlashBackupTest, AMissingFileEndsBeforeTheController) {
    Controller c(334);
    const std::uint64_t frames = c.sim.server.framesServed();
    const FlashResult result = RestoreFlash(c.sim.device, "/nonexistent/dump.txt", kNeverAsked);
    EXPECT_EQ(result.outcome, FlashOutcome::FileError);
    // The unchanged frame count shows that the file is opened before anything is sent.
    EXPECT_EQ(c.sim.server.framesServed(), frames);
}

TEST(FlashBackupTest, TheRestoredAddressReachesEveryPortOfTheGroup) {
    // Builds a port as discovery would report it. Ports with the same container belong to the same
    // group, here two channels of one converter.
    auto port = [](const std::string& name, const std::string& container,
                   const std::string& location) {
        connection::SSerInfo info;
        info.portName = name;
        info.devicePath = "/dev/" + name;
        info.container = info.container2 = container;
        info.description = location;
        info.interfaceName = "RS232";
        info.foundAtAddress = true;
        return info;
    };
    connection::TPortTable table;
    // A1 and A2 share /dev/a while B1 is alone on /dev/b. The table is built with A2, so row 0
    // shows that the address also reaches the other port of the group, and row 2 that it stops
    // there.
    table.Rebuild({port("A1", "/dev/a", "USB Serial Converter A"),
                   port("A2", "/dev/a", "USB Serial Converter B"), port("B1", "/dev/b", "")},
                  "A2");
    SetGroupAddress(table, 0x22);
    EXPECT_EQ(table.rows()[0].DevAddress, 0x22);
    EXPECT_EQ(table.rows()[1].DevAddress, 0x22);
    EXPECT_NE(table.rows()[2].DevAddress, 0x22);
}

} // namespace
} // namespace kt::flash
